/*
 * Keeps the last price update time of each symbol of one named list, in a map backed by
 * PRICE_UPDATES. SetList chooses the list and Load fills the map; Store writes through to both.
 */
#include "PriceTimes.h"
#include "store/Connection.h"
#include <QSqlQuery>

void TPriceTimes::SetList(TConnection *AConnection, const QString &AListName)
{
    FConnection = AConnection;
    FListName = AListName;
    // The map is emptied here; it stays empty until Load runs.
    FTimes.clear();
}

void TPriceTimes::Load()
{
    FTimes.clear();
    if (!FConnection || !FConnection->Connected() || FListName.isEmpty())
        return;
    QSqlQuery q(FConnection->Db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT SYMBOL_, UPDATED_AT FROM PRICE_UPDATES WHERE LIST_NAME = ?"));
    q.addBindValue(FListName);
    if (!q.exec())
        RaiseSqlError(QStringLiteral("PRICE_UPDATES"), q.lastError());
    while (q.next()) {
        const QDateTime stored = q.value(1).toDateTime();
        // The stored wall time is marked UTC, matching how Store writes it.
        FTimes.insert(q.value(0).toString(), QDateTime(stored.date(), stored.time(), Qt::UTC));
    }
}

void TPriceTimes::Store(const QString &ASymbol, const QDateTime &ATime)
{
    // Unchanged times skip the write, and without a connection nothing is stored or cached.
    if (!ATime.isValid() || ASymbol.isEmpty() || FTimes.value(ASymbol) == ATime)
        return;
    if (!FConnection || !FConnection->Connected() || FListName.isEmpty())
        return;
    const QDateTime utc = ATime.toUTC();
    QSqlQuery q(FConnection->Db());
    q.prepare(QStringLiteral("UPDATE OR INSERT INTO PRICE_UPDATES (LIST_NAME, SYMBOL_, UPDATED_AT) VALUES (?, ?, ?) "
                             "MATCHING (LIST_NAME, SYMBOL_)"));
    q.addBindValue(FListName);
    q.addBindValue(ASymbol);
    // Stored as the UTC wall time: the column has no time zone.
    q.addBindValue(QDateTime(utc.date(), utc.time()));
    if (!q.exec())
        RaiseSqlError(QStringLiteral("PRICE_UPDATES"), q.lastError());
    // The map changes only after the write succeeded.
    FTimes.insert(ASymbol, utc);
}

bool TPriceTimes::IsStale(const QDateTime &ATime, const QDateTime &ANow, int ADays)
{
    // An invalid time or ADays of 0 or less is never stale.
    return ATime.isValid() && ADays > 0 && ATime.addDays(ADays) < ANow;
}
