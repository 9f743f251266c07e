#include "NumberFormat.h"
#include "Errors.h"
#include <cmath>

QString FormatFloat(const QString &APattern, double AValue, const QLocale &ALocale)
{
    const int point = APattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? APattern : APattern.left(point);
    const QString fracPart = point < 0 ? QString() : APattern.mid(point + 1);
    // Only '0' and '#' are digit places: "#,.00" gives minInt 0, grouping on, minDec 2 and maxDec
    // 2.
    const int minInt = intPart.count(QLatin1Char('0'));
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minDec = fracPart.count(QLatin1Char('0'));
    const int maxDec = minDec + fracPart.count(QLatin1Char('#'));

    QString digits = QString::number(std::fabs(AValue), 'f', maxDec);
    QString whole = digits;
    QString frac;
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        whole = digits.left(dot);
        frac = digits.mid(dot + 1);
    }
    // Zeros beyond the forced ones are dropped. With "0.0##", 1.5 is first "1.500" and then "1.5".
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // With no forced whole digit, a zero whole part vanishes: 0.25 with "#,.00" gives ".25".
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));
    if (grouping && whole.size() > 3) {
        const QString sep = ALocale.groupSeparator();
        // Separators go in from the right every three digits: "1234567" becomes "1,234,567" in an
        // English locale.
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, sep);
    }
    QString result = whole;
    if (!frac.isEmpty())
        result += ALocale.decimalPoint() + frac;
    // The sign is tested on the rounded digits, so -0.001 with "#,.00" prints ".00" and not
    // "-.00".
    bool allZero = true;
    for (const QChar c : std::as_const(digits))
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    if (AValue < 0 && !allZero)
        result.prepend(ALocale.negativeSign());
    if (result.isEmpty())
        result = QStringLiteral("0");
    return result;
}

QString FormatMoney(double AValue, const QLocale &ALocale)
{
    return FormatFloat(QStringLiteral("#,.00"), AValue, ALocale);
}

bool TryStrToFloat(const QString &AText, double &AValue, const QLocale &ALocale)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    QLocale loc = ALocale;
    // Clearing RejectGroupSeparator lets "1,234.5" parse in an English locale even when the
    // caller's locale rejects separators.
    loc.setNumberOptions(loc.numberOptions() & ~QLocale::RejectGroupSeparator);
    double v = loc.toDouble(text, &ok);
    if (!ok) {
        // A leading or trailing decimal mark (".5", "5.") is a number to a user.
        QString t = text;
        const QString dp = ALocale.decimalPoint();
        // The zero goes just before the first decimal mark: ".5" becomes "0.5" and "-.5" becomes
        // "-0.5".
        if (t.startsWith(dp) || t.startsWith(ALocale.negativeSign() + dp))
            t.insert(t.indexOf(dp), QLatin1Char('0'));
        if (t.endsWith(dp))
            t += QLatin1Char('0');
        v = loc.toDouble(t, &ok);
    }
    if (!ok || !std::isfinite(v))
        return false;
    AValue = v;
    return true;
}

double StrToFloat(const QString &AText, const QLocale &ALocale)
{
    double v = 0;
    if (!TryStrToFloat(AText, v, ALocale))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AText));
    return v;
}

int StrToInt(const QString &AText)
{
    bool ok = false;
    const int v = AText.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
    return v;
}

QString FloatToStr(double AValue, int ADecimals, const QLocale &ALocale)
{
    QLocale loc = ALocale;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    if (ADecimals < 0)
        return loc.toString(AValue, 'g', 15);
    return loc.toString(AValue, 'f', ADecimals);
}
