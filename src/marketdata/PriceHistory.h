#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <functional>

class TConnection;
class THttpClient;

// Daily closes of one symbol from the quote service's chart endpoint ("Services"/"QuoteHost" +
// /v8/finance/chart/SYMBOL?range=5y&interval=1d), kept in PRICE_HISTORY so that the value history
// reaches back before the first daily snapshot.

struct TDailyClose
{
    QDate Date;
    double Close = 0;
};

// What a chart reply holds: the closes in date order (one per day, the day's last), the currency
// the service quotes them in, or why there are none.
struct TPriceHistoryReply
{
    QString Error;   // empty when the reply holds closes
    QString CurrencyCode;
    QVector<TDailyClose> Closes;
    bool Ok() const { return Error.isEmpty(); }
};

TPriceHistoryReply ReadPriceHistoryReply(const QByteArray &ABody);

QUrl PriceHistoryAddress(const QString &AHost, const QString &AServiceSymbol);

// The symbol as the quote service knows it: a symbol without a dot gets the suffix of its
// portfolio's default exchange (the text before the first space of DEFAULT_EXCHANGE).
QString ServiceSymbolOf(const QString &APortfolioSymbol, const QString &ADefaultExchange);

// Service symbols worth a history: positions not priced by hand that are held now or had a
// transaction since ASince; of one portfolio, or of all when APortfolioId is negative.
QStringList PriceHistorySymbols(TConnection &AConnection, int APortfolioId, const QDate &ASince);

// Stores the closes of a reply in one transaction; a day already stored takes the new close.
void StorePriceHistory(TConnection &AConnection, const QString &AServiceSymbol, const TPriceHistoryReply &AReply);

enum class TPriceHistoryStatus {
    Stored,    // closes stored
    NoData,    // the service answered but has no history for the symbol
    Refused,   // the service could not be reached or refused the request
};

struct TPriceHistoryFetch
{
    TPriceHistoryStatus Status = TPriceHistoryStatus::Refused;
    int Count = 0;    // closes stored
    QString Error;
};

TPriceHistoryFetch FetchPriceHistory(THttpClient &AClient, TConnection &AConnection, const QString &AServiceSymbol);

// A fetch over several symbols. It ends at the first refusal: the service is down or refuses us,
// and asking again for every other symbol would only repeat that.
struct TPriceHistoryRun
{
    int Symbols = 0;
    int Stored = 0;
    QStringList NoData;
    QString Refusal;      // why the service refused, when it did
    bool Stopped = false;

    // One line for the status bar.
    QString StatusText() const;
};

// Called before each symbol with the number done so far; returning false stops the run.
using TPriceHistoryProgress = std::function<bool(int ADone, int ACount, const QString &ASymbol)>;

TPriceHistoryRun RunPriceHistoryFetch(THttpClient &AClient, TConnection &AConnection, const QStringList &ASymbols,
                                      const TPriceHistoryProgress &AProgress = {});
