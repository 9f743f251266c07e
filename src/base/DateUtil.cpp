#include "DateUtil.h"
#include <cmath>

namespace {
const QDate KEpoch(1899, 12, 30);
}

TDateTime DateToDateTime(const QDate &ADate)
{
    return ADate.isValid() ? double(KEpoch.daysTo(ADate)) : 0.0;
}

TDateTime QDateTimeToDateTime(const QDateTime &AValue)
{
    const QTime t = AValue.time();
    return DateToDateTime(AValue.date()) + t.msecsSinceStartOfDay() / 86400000.0;
}

QDate DateTimeToDate(TDateTime AValue)
{
    return KEpoch.addDays(qint64(std::floor(AValue)));
}

QDateTime DateTimeToQDateTime(TDateTime AValue)
{
    const double day = std::floor(AValue);
    const int ms = int(std::llround((AValue - day) * 86400000.0));
    return QDateTime(KEpoch.addDays(qint64(day)), QTime(0, 0).addMSecs(ms));
}

TDateTime Now() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }
TDateTime Today() { return DateToDateTime(QDate::currentDate()); }

QDate StrToDateOrInvalid(const QString &AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return QDate();
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Single letters parse one or two digits.
    format.replace(QStringLiteral("dd"), QStringLiteral("d")).replace(QStringLiteral("MM"), QStringLiteral("M"));
    QString longYear = format;
    if (!longYear.contains(QStringLiteral("yyyy")))
        longYear.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    QDate d = QLocale().toDate(text, longYear);
    if (!d.isValid() && format != longYear) {
        d = QLocale().toDate(text, format);
        if (d.isValid() && d.year() < 1950)
            d = d.addYears(100);   // Qt reads two-digit years as 19xx; take 1950..2049
    }
    if (!d.isValid())
        d = QDate::fromString(text, Qt::ISODate);
    return d;
}
