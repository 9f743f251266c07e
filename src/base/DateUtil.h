#pragma once
#include <QDate>
#include <QDateTime>

// Date-times are doubles counting days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

TDateTime DateToDateTime(const QDate &ADate);
TDateTime QDateTimeToDateTime(const QDateTime &AValue);
QDate DateTimeToDate(TDateTime AValue);
QDateTime DateTimeToQDateTime(TDateTime AValue);
TDateTime Now();
TDateTime Today();

// A date typed or stored in the user's short date format. Days and months may have one or two
// digits and years two or four; ISO dates (2024-05-01) are accepted too. Invalid when unreadable.
QDate StrToDateOrInvalid(const QString &AText);
