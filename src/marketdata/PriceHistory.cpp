/*
 * Turns the quote service's chart replies into daily closes kept in PRICE_HISTORY.
 * PriceHistorySymbols picks the service symbols, and RunPriceHistoryFetch calls FetchPriceHistory
 * for each of them. FetchPriceHistory sends one GET, reads the body with ReadChartReply and passes
 * a usable reply to StorePriceHistory. A run ends at the first refusal or when the progress
 * callback returns false.
 */
#include "PriceHistory.h"
#include "HttpClient.h"
#include "store/Connection.h"
#include "store/CursorGuards.h"
#include "base/Money.h"
#include "store/Settings.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace {

// The reply as read: whether it is a chart reply at all (a page of another kind means the service
// is not answering as it should), and what it holds.
struct TChartReply
{
    // True once the body parsed with a "chart" object, even if that object reports an error or
    // holds no closes; this tells the service's own "no data" answer apart from a page of another
    // kind.
    bool IsChart = false;
    TPriceHistoryReply Reply;
};

TChartReply ReadChartReply(const QByteArray &ABody)
{
    TChartReply read;
    TPriceHistoryReply &reply = read.Reply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(ABody, &parseError);
    const QJsonValue chart = document.isObject() ? document.object().value(QStringLiteral("chart")) : QJsonValue();
    if (parseError.error != QJsonParseError::NoError || !chart.isObject()) {
        reply.Error = QStringLiteral("the reply is not a price history");
        return read;
    }
    read.IsChart = true;
    const QJsonObject chartObject = chart.toObject();
    const QJsonValue error = chartObject.value(QStringLiteral("error"));
    // An error object wins over any data. Its description, else its code, else a fixed text,
    // becomes the error while IsChart stays true; a numeric code reads as empty through toString.
    if (error.isObject()) {
        const QJsonObject e = error.toObject();
        reply.Error = e.value(QStringLiteral("description")).toString();
        if (reply.Error.isEmpty())
            reply.Error = e.value(QStringLiteral("code")).toString();
        if (reply.Error.isEmpty())
            reply.Error = QStringLiteral("the service reports an error");
        return read;
    }
    const QJsonArray results = chartObject.value(QStringLiteral("result")).toArray();
    if (results.isEmpty() || !results.at(0).isObject()) {
        reply.Error = QStringLiteral("no price history");
        return read;
    }
    const QJsonObject result = results.at(0).toObject();
    const QJsonObject meta = result.value(QStringLiteral("meta")).toObject();
    reply.CurrencyCode = meta.value(QStringLiteral("currency")).toString().left(3);
    // Times are the market's opening in UTC; the exchange's offset gives its own calendar day.
    const qint64 offset = qint64(meta.value(QStringLiteral("gmtoffset")).toDouble());
    const QJsonArray stamps = result.value(QStringLiteral("timestamp")).toArray();
    const QJsonArray quotes = result.value(QStringLiteral("indicators")).toObject().value(QStringLiteral("quote")).toArray();
    const QJsonArray closes = quotes.isEmpty() ? QJsonArray() : quotes.at(0).toObject().value(QStringLiteral("close")).toArray();
    // Stamps and closes are paired by index, and whatever lies beyond the shorter array is
    // dropped.
    const int count = int(qMin(stamps.size(), closes.size()));
    reply.Closes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QJsonValue stamp = stamps.at(i);
        const QJsonValue close = closes.at(i);
        // Days without trading come as nulls.
        if (!stamp.isDouble() || !close.isDouble() || !std::isfinite(close.toDouble()) || close.toDouble() <= 0)
            continue;
        // Example: a stamp of 23:00 UTC with a gmtoffset of 32400 becomes 08:00 of the next day,
        // so the close lands on the exchange's date; a missing offset reads as 0.
        const QDate day = QDateTime::fromSecsSinceEpoch(qint64(stamp.toDouble()) + offset, Qt::UTC).date();
        if (day.isValid())
            reply.Closes.append({ day, close.toDouble() });
    }
    // The day's last close wins (a reply during trading repeats today as a live point).
    std::stable_sort(reply.Closes.begin(), reply.Closes.end(),
                     [](const TDailyClose &A, const TDailyClose &B) { return A.Date < B.Date; });
    // The stable sort keeps one day's points in reply order, so overwriting the last kept entry
    // leaves the later point: closes of 10.0 and then 10.4 for one day keep 10.4.
    QVector<TDailyClose> daily;
    daily.reserve(reply.Closes.size());
    for (const TDailyClose &c : reply.Closes) {
        if (!daily.isEmpty() && daily.last().Date == c.Date)
            daily.last() = c;
        else
            daily.append(c);
    }
    reply.Closes = daily;
    // Still a chart reply, so FetchPriceHistory counts this as NoData, not a refusal.
    if (reply.Closes.isEmpty())
        reply.Error = QStringLiteral("no closing prices in the reply");
    return read;
}

} // namespace

TPriceHistoryReply ReadPriceHistoryReply(const QByteArray &ABody)
{
    return ReadChartReply(ABody).Reply;
}

// Only '^' and '=' are left unencoded; '/' or a space is encoded, so the symbol stays one path
// segment. AHost is joined as text before the path.
QUrl PriceHistoryAddress(const QString &AHost, const QString &AServiceSymbol)
{
    // The symbol is one path segment, as in the quote requests.
    return QUrl(AHost + QStringLiteral("/v8/finance/chart/") + QString::fromLatin1(QUrl::toPercentEncoding(AServiceSymbol, "^="))
                + QStringLiteral("?range=5y&interval=1d"));
}

QString ServiceSymbolOf(const QString &APortfolioSymbol, const QString &ADefaultExchange)
{
    // Example: "SAP" with DEFAULT_EXCHANGE "DE Xetra" gives "SAP.DE". "VOD.L" already has a dot
    // and stays as it is, and a blank exchange leaves the symbol unchanged.
    const QString suffix = ADefaultExchange.section(QLatin1Char(' '), 0, 0).trimmed();
    if (APortfolioSymbol.contains(QLatin1Char('.')) || suffix.isEmpty())
        return APortfolioSymbol;
    return APortfolioSymbol + QLatin1Char('.') + suffix;
}

QStringList PriceHistorySymbols(TConnection &AConnection, int APortfolioId, const QDate &ASince)
{
    QSqlQuery q(AConnection.Db());
    q.setForwardOnly(true);
    // Type 1 is left out, with NULL counting as 0. The id is bound twice so that a negative one
    // passes every row. A position with no quantity still counts when it had a transaction on or
    // after ASince.
    q.prepare(QStringLiteral(
        "SELECT p.SYMBOL_, f.DEFAULT_EXCHANGE FROM POSITIONS p JOIN PORTFOLIOS f ON f.ID = p.PORTFOLIO_ID "
        "WHERE COALESCE(p.INVESTMENT_TYPE, 0) <> 1 AND (p.PORTFOLIO_ID = ? OR ? < 0) "
        "AND (p.QUANTITY <> 0 OR EXISTS (SELECT 1 FROM TRANSACTIONS t WHERE t.PORTFOLIO_ID = p.PORTFOLIO_ID "
        "AND t.SYMBOL_ = p.SYMBOL_ AND t.DATE_ >= ?)) ORDER BY p.SYMBOL_"));
    q.addBindValue(APortfolioId);
    q.addBindValue(APortfolioId);
    q.addBindValue(ASince);
    if (!q.exec())
        RaiseSqlError(QStringLiteral("Cannot read the held symbols"), q.lastError());
    QStringList symbols;
    while (q.next()) {
        const QString symbol = ServiceSymbolOf(q.value(0).toString().trimmed(), q.value(1).toString());
        // A symbol held in several portfolios is asked for once.
        if (!symbol.isEmpty() && !symbols.contains(symbol))
            symbols << symbol;
    }
    return symbols;
}

void StorePriceHistory(TConnection &AConnection, const QString &AServiceSymbol, const TPriceHistoryReply &AReply)
{
    // Commit runs only after every close has been written.
    TTransactionGuard transaction(&AConnection);
    QSqlQuery q(AConnection.Db());
    q.prepare(QStringLiteral("UPDATE OR INSERT INTO PRICE_HISTORY (SYMBOL_, DATE_, CLOSE_PRICE, CURRENCY_CODE) "
                             "VALUES (?, ?, ?, ?) MATCHING (SYMBOL_, DATE_)"));
    for (const TDailyClose &close : AReply.Closes) {
        q.bindValue(0, AServiceSymbol);
        q.bindValue(1, close.Date);
        q.bindValue(2, RoundToScale(close.Close, 4));
        q.bindValue(3, AReply.CurrencyCode);
        if (!q.exec())
            RaiseSqlError(QStringLiteral("Cannot store the price history of %1").arg(AServiceSymbol), q.lastError());
    }
    transaction.Commit();
}

TPriceHistoryFetch FetchPriceHistory(THttpClient &AClient, TConnection &AConnection, const QString &AServiceSymbol)
{
    TPriceHistoryFetch fetch;
    THttpRequest request(PriceHistoryAddress(ServiceAddress(SettingNames::QuoteHost), AServiceSymbol));
    request.Accept = QByteArrayLiteral("application/json");
    const THttpResult result = AClient.Get(request);
    // These mean the service was not reached, so the status stays the default Refused. HttpError
    // and Cancelled go on to the body.
    if (result.Status == THttpStatus::NetworkError || result.Status == THttpStatus::Timeout) {
        fetch.Error = HttpErrorText(result);
        return fetch;
    }
    const TChartReply read = ReadChartReply(result.Body);
    // A refusal: a body that is no chart reply, or a non-2xx whose body still reads as a full
    // history, which is then not stored.
    if (!read.IsChart || (result.Status != THttpStatus::Ok && read.Reply.Ok())) {
        fetch.Error = result.Ok() ? request.Url.toDisplayString() + QStringLiteral(": ") + read.Reply.Error : HttpErrorText(result);
        return fetch;
    }
    // The service answers an unknown symbol with an error object (and a 404 status).
    if (!read.Reply.Ok()) {
        fetch.Status = TPriceHistoryStatus::NoData;
        fetch.Error = read.Reply.Error;
        return fetch;
    }
    StorePriceHistory(AConnection, AServiceSymbol, read.Reply);
    fetch.Status = TPriceHistoryStatus::Stored;
    fetch.Count = read.Reply.Closes.size();
    return fetch;
}

TPriceHistoryRun RunPriceHistoryFetch(THttpClient &AClient, TConnection &AConnection, const QStringList &ASymbols,
                                      const TPriceHistoryProgress &AProgress)
{
    TPriceHistoryRun run;
    run.Symbols = ASymbols.size();
    for (int i = 0; i < ASymbols.size(); ++i) {
        // i counts the symbols done, so the callback sees 0 of N first; false sets Stopped.
        if (AProgress && !AProgress(i, ASymbols.size(), ASymbols[i])) {
            run.Stopped = true;
            break;
        }
        const TPriceHistoryFetch fetch = FetchPriceHistory(AClient, AConnection, ASymbols[i]);
        switch (fetch.Status) {
        case TPriceHistoryStatus::Stored: ++run.Stored; break;
        case TPriceHistoryStatus::NoData: run.NoData << ASymbols[i]; break;
        // This returns without setting Stopped; the symbols after it are neither stored nor
        // NoData.
        case TPriceHistoryStatus::Refused: run.Refusal = fetch.Error; return run;
        }
    }
    return run;
}

QString TPriceHistoryRun::StatusText() const
{
    if (!Refusal.isEmpty())
        return QStringLiteral("Price history unavailable: ") + Refusal;
    if (Symbols == 0)
        return QStringLiteral("No held symbols to fetch a price history for");
    // Example: a stop with 8 stored and 3 without data of 20 reads "stopped after 11 of 20
    // symbols".
    const int done = Stored + NoData.size();
    if (Stopped)
        return QStringLiteral("Price history stopped after %1 of %2 symbols").arg(done).arg(Symbols);
    QString text = QStringLiteral("Price history fetched for %1 of %2 symbols").arg(Stored).arg(Symbols);
    if (!NoData.isEmpty()) {
        // Example: seven NoData symbols show the first five, then " and 2 more".
        const int shown = 5;
        text += QStringLiteral("; none for ") + QStringList(NoData.mid(0, shown)).join(QStringLiteral(", "));
        if (NoData.size() > shown)
            text += QStringLiteral(" and %1 more").arg(NoData.size() - shown);
    }
    return text;
}
