#include "CsvFile.h"
#include "base/Errors.h"
#include "base/MessageService.h"
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace {

const QLatin1Char KQuote('"');
const QLatin1Char KComma(',');

constexpr qint64 KPowers[] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000 };

// A decimal column's value, already rounded to its scale, as a count of its smallest unit: exact and
// quicker than general number formatting, which matters for large exports.
QString DecimalText(double AValue, int AScale, const QLocale &ALocale)
{
    const double scaled = AScale >= 0 && AScale <= 9 ? std::nearbyint(AValue * double(KPowers[AScale])) : 0;
    if (AScale < 0 || AScale > 9 || !(std::fabs(scaled) < 9e18))
        return CsvNumberText(AValue, ALocale);
    const qint64 units = qint64(std::fabs(scaled));
    QString text;
    if (scaled < 0)
        text = ALocale.negativeSign();
    text += QString::number(units / KPowers[AScale]);
    qint64 fraction = units % KPowers[AScale];
    if (fraction != 0) {
        int digits = AScale;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        text += ALocale.decimalPoint() + QStringLiteral("%1").arg(fraction, digits, 10, QLatin1Char('0'));
    }
    return text;
}

} // namespace

void TCsvLines::AddQuotedTitle(const QString &AColumnName)
{
    FCurrLine += KQuote + CsvColumnTitle(AColumnName) + KQuote + KComma;
}

void TCsvLines::AddQuotedValue(const QString &AText)
{
    if (!AText.contains(KQuote)) {
        FCurrLine += KQuote + AText + KQuote + KComma;
        return;
    }
    QString text = AText;
    text.replace(KQuote, QStringLiteral("\"\""));
    FCurrLine += KQuote + text + KQuote + KComma;
}

void TCsvLines::AddValue(const QString &AText)
{
    FCurrLine += AText + KComma;
}

void TCsvLines::AddEmpty(int ACount)
{
    FCurrLine += QString(ACount, KComma);
}

void TCsvLines::EndLine()
{
    FText += FCurrLine;
    FText += QLatin1String("\r\n");
    FCurrLine.clear();
    ++FLineCount;
}

QString CsvColumnTitle(const QString &AColumnName)
{
    QString title = AColumnName.toLower();
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    bool start = true;
    for (QChar &c : title) {
        if (start)
            c = c.toUpper();
        start = c == QLatin1Char(' ');
    }
    return title;
}

QString CsvNumberText(double AValue, const QLocale &ALocale)
{
    QLocale locale = ALocale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (AValue == 0)
        AValue = 0;   // no "-0"
    return locale.toString(AValue, 'f', QLocale::FloatingPointShortest);
}

QString CsvFieldText(const QVariant &AValue, const TFieldDef &AField, const QLocale &ALocale)
{
    if (AValue.isNull())
        return QString();
    switch (AField.Kind) {
    case TFieldKind::Integer:
    case TFieldKind::BigInt:
        return QString::number(AValue.toLongLong());
    case TFieldKind::Decimal:
        return DecimalText(AValue.toDouble(), AField.Scale, ALocale);
    case TFieldKind::Float:
        return CsvNumberText(AValue.toDouble(), ALocale);
    case TFieldKind::Date:
        return ALocale.toString(AValue.toDate(), QLocale::ShortFormat);
    case TFieldKind::String:
    case TFieldKind::FixedChar:
        break;
    }
    return AValue.toString();
}

void WriteCsvFile(const QString &AFileName, const TCsvLines &ALines)
{
    QSaveFile file(AFileName);
    const QByteArray content = ALines.Content();
    const auto fail = [&] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(AFileName), reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(content) != content.size())
        fail();
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(AFileName), file.errorString()));
}

QString OverwriteQuestionText()
{
    return QStringLiteral("File already exists: Overwrite?");
}

QString SaveCsv(const QString &AProposedName, const TCsvLines &ALines,
                const std::function<bool(QString &AFileName)> &AChooseFile)
{
    QString fileName = AProposedName;
    for (;;) {
        if (!AChooseFile(fileName) || fileName.isEmpty())
            return QString();
        if (!QFileInfo::exists(fileName))
            break;
        if (Messages().MessageDlg(OverwriteQuestionText(), TMsgDlgType::Information, mbYes | mbNo) == mrYes)
            break;
    }
    WriteCsvFile(fileName, ALines);
    return fileName;
}
