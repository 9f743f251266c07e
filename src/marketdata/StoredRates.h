#pragma once
#include <QDate>
#include <QJsonObject>
#include <QString>

// The last rates fetched for each base currency, kept in the table EXCHANGE_RATES with the date the
// service gave them, so that conversions go on when the rate service cannot be reached. Both do
// nothing while the data module's database is not open.
namespace StoredRates {
// Replaces the stored rates of ABase by ARates (three-letter codes with positive rates only).
void Save(const QString &ABase, const QJsonObject &ARates, const QDate &ADate);
// The stored rates of ABase and their date; false when none were ever stored.
bool Load(const QString &ABase, QJsonObject &ARates, QDate &ADate);
} // namespace StoredRates
