#include "ValueHistory.h"
#include "marketdata/PriceHistory.h"
#include "store/Connection.h"
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace {

// Today's conversion factor of each currency into the local one, asked once per currency.
class TLocalFactors
{
public:
    explicit TLocalFactors(const TToLocalCurrency &AToLocal) : FToLocal(AToLocal) {}

    double Factor(const QString &ACurrencyCode)
    {
        if (ACurrencyCode.isEmpty() || !FToLocal)
            return 1.0;
        auto it = FFactors.constFind(ACurrencyCode);
        if (it == FFactors.constEnd()) {
            // A large round amount keeps the factor's precision far beyond the chart's.
            const double unit = 1000000.0;
            it = FFactors.insert(ACurrencyCode, FToLocal(ACurrencyCode, TMoney::FromDouble(unit)).ToDouble() / unit);
        }
        return it.value();
    }
    TMoney ToLocal(const QString &ACurrencyCode, double AAmount) { return TMoney::FromDouble(AAmount * Factor(ACurrencyCode)); }

private:
    TToLocalCurrency FToLocal;
    QHash<QString, double> FFactors;
};

struct THolding
{
    QDate Date;
    QString Symbol;   // as the quote service knows it
    double Quantity = 0;
};

struct TClose
{
    QDate Date;
    double Close = 0;
    QString CurrencyCode;
};

struct TPortfolioData
{
    QString CurrencyCode;
    QString DefaultExchange;
    QVector<THolding> Holdings;              // transactions in date order
    QHash<QString, QString> TradingCurrency; // service symbol -> the position's trading currency
    TDatedSeries Snapshots;
};

QSqlQuery Select(TConnection &AConnection, const QString &ASql, int APortfolioId)
{
    QSqlQuery q(AConnection.Db());
    q.setForwardOnly(true);
    q.prepare(ASql);
    q.addBindValue(APortfolioId);
    q.addBindValue(APortfolioId);
    if (!q.exec())
        RaiseSqlError(QStringLiteral("Cannot read the value history"), q.lastError());
    return q;
}

double NumberOf(const QSqlQuery &AQuery, int AColumn)
{
    return AQuery.isNull(AColumn) ? 0.0 : AQuery.value(AColumn).toDouble();
}

// Running sums of dated changes.
TDatedSeries Accumulate(const QMap<QDate, TMoney> &AChanges)
{
    TDatedSeries series;
    series.reserve(AChanges.size());
    TMoney running;
    for (auto it = AChanges.constBegin(); it != AChanges.constEnd(); ++it) {
        running += it.value();
        series.append({ it.key(), running });
    }
    return series;
}

// The sum of several series, each holding its last value until its next point (0 before its first).
TDatedSeries SumCarried(const QVector<TDatedSeries> &ASeries)
{
    if (ASeries.size() == 1)
        return ASeries.first();
    QVector<QDate> dates;
    for (const TDatedSeries &s : ASeries)
        for (const TDatedAmount &p : s)
            dates.append(p.Date);
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    QVector<int> next(ASeries.size(), 0);
    QVector<TMoney> current(ASeries.size());
    TDatedSeries sum;
    sum.reserve(dates.size());
    for (const QDate &date : dates) {
        TMoney total;
        for (int i = 0; i < ASeries.size(); ++i) {
            const TDatedSeries &s = ASeries[i];
            while (next[i] < s.size() && s[next[i]].Date <= date)
                current[i] = s[next[i]++].Value;
            total += current[i];
        }
        sum.append({ date, total });
    }
    return sum;
}

// Values of a portfolio before ACutoff from its holdings and the stored closes: a day counts when
// every symbol held that day has a close on or before it.
TDatedSeries ValuesFromCloses(const TPortfolioData &APortfolio, const QHash<QString, QVector<TClose>> &ACloses,
                              const QDate &ACutoff, TLocalFactors &AFactors)
{
    if (APortfolio.Holdings.isEmpty())
        return {};
    struct TEvent
    {
        const QString *Symbol;
        const TClose *Close;
    };
    QVector<TEvent> events;
    QSet<QString> symbols;
    for (const THolding &h : APortfolio.Holdings)
        symbols.insert(h.Symbol);
    for (const QString &symbol : symbols) {
        const auto it = ACloses.constFind(symbol);
        if (it == ACloses.constEnd())
            continue;
        for (const TClose &c : it.value())
            if (c.Date < ACutoff)
                events.append({ &it.key(), &c });
    }
    std::stable_sort(events.begin(), events.end(), [](const TEvent &A, const TEvent &B) { return A.Close->Date < B.Close->Date; });

    const QDate first = APortfolio.Holdings.first().Date;
    QHash<QString, double> quantity;
    QHash<QString, const TClose *> lastClose;
    TDatedSeries values;
    int h = 0;
    for (int e = 0; e < events.size();) {
        const QDate day = events[e].Close->Date;
        for (; e < events.size() && events[e].Close->Date == day; ++e)
            lastClose.insert(*events[e].Symbol, events[e].Close);
        if (day < first)
            continue;
        for (; h < APortfolio.Holdings.size() && APortfolio.Holdings[h].Date <= day; ++h)
            quantity[APortfolio.Holdings[h].Symbol] += APortfolio.Holdings[h].Quantity;
        double value = 0;
        bool complete = true;
        for (auto q = quantity.constBegin(); q != quantity.constEnd() && complete; ++q) {
            if (qAbs(q.value()) < 1e-9)
                continue;
            const TClose *close = lastClose.value(q.key());
            if (!close) {
                complete = false;
                break;
            }
            QString currency = close->CurrencyCode;
            if (currency.isEmpty())
                currency = APortfolio.TradingCurrency.value(q.key());
            if (currency.isEmpty())
                currency = APortfolio.CurrencyCode;
            value += q.value() * close->Close * AFactors.Factor(currency);
        }
        if (complete)
            values.append({ day, TMoney::FromDouble(value) });
    }
    return values;
}

} // namespace

TMoney StepValueAt(const TDatedSeries &ASeries, const QDate &ADate)
{
    const auto it = std::upper_bound(ASeries.cbegin(), ASeries.cend(), ADate,
                                     [](const QDate &D, const TDatedAmount &P) { return D < P.Date; });
    return it == ASeries.cbegin() ? TMoney() : (it - 1)->Value;
}

QDate TValueHistory::FirstDate() const
{
    QDate first;
    for (const TDatedSeries *s : { &MarketValue, &Cash, &Invested })
        if (!s->isEmpty() && (!first.isValid() || s->first().Date < first))
            first = s->first().Date;
    return first;
}

TValueHistory TValueHistory::From(const QDate &AFrom) const
{
    if (!AFrom.isValid())
        return *this;
    auto steps = [&](const TDatedSeries &ASeries) {
        TDatedSeries part;
        if (!ASeries.isEmpty() && ASeries.first().Date < AFrom)
            part.append({ AFrom, StepValueAt(ASeries, AFrom) });
        for (const TDatedAmount &p : ASeries)
            if (p.Date > AFrom || (p.Date == AFrom && part.isEmpty()))
                part.append(p);
        return part;
    };
    TValueHistory part;
    part.Cash = steps(Cash);
    part.Invested = steps(Invested);
    for (int i = 0; i < MarketValue.size(); ++i)
        if (MarketValue[i].Date >= AFrom || (i + 1 < MarketValue.size() && MarketValue[i + 1].Date > AFrom))
            part.MarketValue.append(MarketValue[i]);
    return part;
}

QDate RangeStart(TChartRange ARange, const QDate &AToday)
{
    switch (ARange) {
    case TChartRange::OneMonth: return AToday.addMonths(-1);
    case TChartRange::SixMonths: return AToday.addMonths(-6);
    case TChartRange::OneYear: return AToday.addYears(-1);
    case TChartRange::FiveYears: return AToday.addYears(-5);
    case TChartRange::All: break;
    }
    return QDate();
}

QVector<QPair<int, QString>> ChartPortfolios(TConnection &AConnection)
{
    QVector<QPair<int, QString>> portfolios;
    QSqlQuery q(AConnection.Db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID, PORTFOLIO_NAME FROM PORTFOLIOS ORDER BY ID")))
        RaiseSqlError(QStringLiteral("Cannot read the portfolios"), q.lastError());
    while (q.next())
        portfolios.append({ q.value(0).toInt(), q.value(1).toString() });
    return portfolios;
}

TValueHistory ReadValueHistory(TConnection &AConnection, const TValueHistoryRequest &ARequest)
{
    const int id = ARequest.PortfolioId;
    TLocalFactors factors(ARequest.ToLocal);
    QMap<int, TPortfolioData> portfolios;
    QSqlQuery q = Select(AConnection, QStringLiteral("SELECT ID, CURRENCY_CODE, DEFAULT_EXCHANGE FROM PORTFOLIOS "
                                                     "WHERE ID = ? OR ? < 0"), id);
    while (q.next())
        portfolios[q.value(0).toInt()] = { q.value(1).toString().trimmed(), q.value(2).toString(), {}, {}, {} };

    q = Select(AConnection, QStringLiteral("SELECT PORTFOLIO_ID, SYMBOL_, CURRENCY_CODE FROM POSITIONS "
                                           "WHERE PORTFOLIO_ID = ? OR ? < 0"), id);
    while (q.next()) {
        const auto p = portfolios.find(q.value(0).toInt());
        if (p != portfolios.end())
            p->TradingCurrency.insert(ServiceSymbolOf(q.value(1).toString().trimmed(), p->DefaultExchange),
                                      q.value(2).toString().trimmed());
    }

    // Capital invested: a purchase adds its cost; a sale (or the sold fraction of a split) takes off
    // its proceeds, a return of capital its (negative) cost.
    QMap<QDate, TMoney> invested;
    q = Select(AConnection, QStringLiteral("SELECT PORTFOLIO_ID, SYMBOL_, DATE_, QUANTITY, COST, PROCEEDS FROM TRANSACTIONS "
                                           "WHERE DATE_ IS NOT NULL AND (PORTFOLIO_ID = ? OR ? < 0) ORDER BY DATE_, ID"), id);
    while (q.next()) {
        const auto p = portfolios.find(q.value(0).toInt());
        if (p == portfolios.end())
            continue;
        const QDate date = q.value(2).toDate();
        const double change = q.isNull(5) ? NumberOf(q, 4) : -NumberOf(q, 5);
        invested[date] += factors.ToLocal(p->CurrencyCode, change);
        p->Holdings.append({ date, ServiceSymbolOf(q.value(1).toString().trimmed(), p->DefaultExchange), NumberOf(q, 3) });
    }

    QMap<QDate, TMoney> cash;
    q = Select(AConnection, QStringLiteral("SELECT PORTFOLIO_ID, DATE_, RECEIPT, PAYMENT FROM CASH "
                                           "WHERE DATE_ IS NOT NULL AND (PORTFOLIO_ID = ? OR ? < 0)"), id);
    while (q.next()) {
        const auto p = portfolios.constFind(q.value(0).toInt());
        if (p != portfolios.constEnd())
            cash[q.value(1).toDate()] += factors.ToLocal(p->CurrencyCode, NumberOf(q, 2) - NumberOf(q, 3));
    }

    if (!AConnection.TableColumns(QStringLiteral("PORTFOLIO_SNAPSHOTS")).isEmpty()) {
        q = Select(AConnection, QStringLiteral("SELECT PORTFOLIO_ID, DATE_, CURRENCY_CODE, MARKET_VALUE, LOCAL_CURRENCY_CODE, "
                                               "LOCAL_MKT_VALUE FROM PORTFOLIO_SNAPSHOTS "
                                               "WHERE PORTFOLIO_ID = ? OR ? < 0 ORDER BY DATE_"), id);
        while (q.next()) {
            const auto p = portfolios.find(q.value(0).toInt());
            if (p == portfolios.end())
                continue;
            const bool sameLocal = q.value(4).toString().trimmed() == ARequest.LocalCurrencyCode && !q.isNull(5);
            const TMoney value = sameLocal ? TMoney::FromDouble(NumberOf(q, 5))
                                           : factors.ToLocal(q.value(2).toString().trimmed(), NumberOf(q, 3));
            p->Snapshots.append({ q.value(1).toDate(), value });
        }
    }

    // Closes matter only before a portfolio's first snapshot.
    QDate lastCutoff;
    for (const TPortfolioData &p : portfolios) {
        const QDate cutoff = p.Snapshots.isEmpty() ? ARequest.Today.addDays(1) : p.Snapshots.first().Date;
        if (!p.Holdings.isEmpty() && (!lastCutoff.isValid() || cutoff > lastCutoff))
            lastCutoff = cutoff;
    }
    QHash<QString, QVector<TClose>> closes;
    if (lastCutoff.isValid() && !AConnection.TableColumns(QStringLiteral("PRICE_HISTORY")).isEmpty()) {
        QSqlQuery c(AConnection.Db());
        c.setForwardOnly(true);
        c.prepare(QStringLiteral("SELECT SYMBOL_, DATE_, CLOSE_PRICE, CURRENCY_CODE FROM PRICE_HISTORY "
                                 "WHERE DATE_ < ? AND CLOSE_PRICE > 0 ORDER BY SYMBOL_, DATE_"));
        c.addBindValue(lastCutoff);
        if (!c.exec())
            RaiseSqlError(QStringLiteral("Cannot read the price history"), c.lastError());
        while (c.next())
            closes[c.value(0).toString()].append({ c.value(1).toDate(), c.value(2).toDouble(), c.value(3).toString().trimmed() });
    }

    QVector<TDatedSeries> values;
    for (const TPortfolioData &p : portfolios) {
        const QDate cutoff = p.Snapshots.isEmpty() ? ARequest.Today.addDays(1) : p.Snapshots.first().Date;
        TDatedSeries series = closes.isEmpty() ? TDatedSeries() : ValuesFromCloses(p, closes, cutoff, factors);
        series += p.Snapshots;
        if (!series.isEmpty())
            values.append(series);
    }

    TValueHistory history;
    if (!values.isEmpty())
        history.MarketValue = SumCarried(values);
    history.Cash = Accumulate(cash);
    history.Invested = Accumulate(invested);
    return history;
}
