/*
 * Keeps one stored set of exchange rates per base currency in EXCHANGE_RATES. Save replaces that
 * set inside one transaction, and Load reads it back with its rate date. Both go through
 * OpenConnection and do nothing when it finds no connected database. Every query runs through
 * Exec, which passes SQL failures to RaiseSqlError.
 */
#include "StoredRates.h"
#include "JsonValues.h"
#include "store/Connection.h"
#include "store/DataModule.h"
#include <QDateTime>
#include <QSqlQuery>
#include <cmath>

namespace {

// The data module's connection, or null when the module does not exist or is not connected.
TConnection *OpenConnection()
{
    TConnection *connection = DataModulePortfolo ? DataModulePortfolo->FDConnection1 : nullptr;
    return connection && connection->Connected() ? connection : nullptr;
}

// Exactly three letters A to Z: "USD" passes, while "usd" and "EURO" do not.
bool IsCurrencyCode(const QString &ACode)
{
    if (ACode.size() != 3)
        return false;
    for (const QChar c : ACode)
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    return true;
}

void Exec(QSqlQuery &AQuery)
{
    if (!AQuery.exec())
        RaiseSqlError(QStringLiteral("EXCHANGE_RATES"), AQuery.lastError());
}

} // namespace

void StoredRates::Save(const QString &ABase, const QJsonObject &ARates, const QDate &ADate)
{
    TConnection *connection = OpenConnection();
    if (!connection || !IsCurrencyCode(ABase))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    TTransactionGuard transaction(connection);
    QSqlQuery drop(connection->Db());
    drop.prepare(QStringLiteral("DELETE FROM EXCHANGE_RATES WHERE BASE_CODE = ?"));
    drop.addBindValue(ABase);
    Exec(drop);
    QSqlQuery insert(connection->Db());
    insert.prepare(QStringLiteral("INSERT INTO EXCHANGE_RATES (BASE_CODE, CURRENCY_CODE, RATE, RATE_DATE, FETCHED_AT) "
                                  "VALUES (?, ?, ?, ?, ?)"));
    for (auto it = ARates.constBegin(); it != ARates.constEnd(); ++it) {
        const double rate = JsonNumber(it.value());
        // Bad entries are skipped one by one. With {"EUR": 0.92, "eur": 1, "GBP": 0}, only EUR is
        // stored. The test !(rate > 0) also rejects NaN, since NaN compares false.
        if (!IsCurrencyCode(it.key()) || !(rate > 0) || !std::isfinite(rate))
            continue;
        insert.bindValue(0, ABase);
        insert.bindValue(1, it.key());
        insert.bindValue(2, rate);
        insert.bindValue(3, ADate);
        // The UTC date and time without their time spec, the same for every row of this save.
        insert.bindValue(4, QDateTime(now.date(), now.time()));
        Exec(insert);
    }
    transaction.Commit();
}

bool StoredRates::Load(const QString &ABase, QJsonObject &ARates, QDate &ADate)
{
    TConnection *connection = OpenConnection();
    if (!connection)
        return false;
    QSqlQuery q(connection->Db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CURRENCY_CODE, RATE, RATE_DATE FROM EXCHANGE_RATES WHERE BASE_CODE = ?"));
    q.addBindValue(ABase);
    Exec(q);
    ARates = QJsonObject();
    while (q.next()) {
        ARates.insert(q.value(0).toString(), q.value(1).toDouble());
        // Every row of one save has the same date, so the last row's date stands for all. With no
        // rows, ADate stays as passed and the result is false.
        ADate = q.value(2).toDate();
    }
    return !ARates.isEmpty();
}
