#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>

class TConnection;

// When each symbol's price was last fetched, for one list (the table a quote book is bound to:
// POSITIONS or WATCH_LIST). Kept in the table PRICE_UPDATES and in memory, so that the grids can
// show a price's age for every row as they paint. Times are UTC.
class TPriceTimes
{
public:
    void SetList(TConnection *AConnection, const QString &AListName);
    QString ListName() const { return FListName; }

    // Reads the list's times from the database again (after loading the book, or after a failed
    // write-back rolled back what was stored).
    void Load();
    // The time of ASymbol's last fetched price; invalid when none is known.
    QDateTime Time(const QString &ASymbol) const { return FTimes.value(ASymbol); }
    // Records ATime for ASymbol, inside the connection's transaction when one is open.
    void Store(const QString &ASymbol, const QDateTime &ATime);

    // A price fetched at ATime is stale at ANow once more than ADays days have passed.
    static bool IsStale(const QDateTime &ATime, const QDateTime &ANow, int ADays);

private:
    TConnection *FConnection = nullptr;
    QString FListName;
    QHash<QString, QDateTime> FTimes;
};
