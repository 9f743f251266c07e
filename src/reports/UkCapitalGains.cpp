#include "UkCapitalGains.h"
#include "SpreadsheetExports.h"
#include "store/Cursor.h"
#include "store/DataModule.h"
#include "base/NumberFormat.h"
#include <QHash>
#include <algorithm>

using namespace ExportDetail;

namespace {

// Quantities keep five decimals; differences below this are rounding.
constexpr double KQuantityEpsilon = 0.000005;

double RoundQuantity(double AQuantity)
{
    return RoundToScale(AQuantity, 5);
}

// AQuantity of AWhole, priced pro rata; the whole when nothing would be left.
TMoney ShareOf(TMoney AAmount, double AQuantity, double AWhole)
{
    if (AQuantity >= AWhole - KQuantityEpsilon || AWhole <= 0)
        return AAmount;
    return TMoney::FromDouble(AAmount.ToDouble() * AQuantity / AWhole);
}

// One day of one holding: the day's acquisitions and disposals each count as one.
struct TDay
{
    QDate Date;
    double Acquired = 0;
    TMoney AcquiredCost;
    double Disposed = 0;
    TMoney Proceeds;
    TMoney DisposalCosts;
    double PoolAdded = 0;
    TMoney PoolAddedCost;
    TMoney CostReduction;

    // Acquisitions not yet identified with a disposal, and their cost.
    double AcquiredLeft = 0;
    TMoney AcquiredCostLeft;
    // Disposals not yet identified.
    double DisposedLeft = 0;
    QVector<TDisposalMatch> Matches;

    // Takes AQuantity of the day's unidentified acquisitions; returns their cost.
    TMoney TakeAcquired(double AQuantity)
    {
        const TMoney cost = ShareOf(AcquiredCostLeft, AQuantity, AcquiredLeft);
        AcquiredLeft = RoundQuantity(AcquiredLeft - AQuantity);
        AcquiredCostLeft -= cost;
        return cost;
    }
    void Identify(TIdentificationRule ARule, double AQuantity, const QDate &AAcquired, TMoney ACost)
    {
        TDisposalMatch m;
        m.Rule = ARule;
        m.Quantity = AQuantity;
        m.Acquired = AAcquired;
        m.AllowableCost = ACost;
        Matches.append(m);
        DisposedLeft = RoundQuantity(DisposedLeft - AQuantity);
    }
};

QVector<TDay> DaysOf(const QVector<TShareEvent> &AEvents)
{
    QVector<TDay> days;
    for (const TShareEvent &e : AEvents) {
        if (e.Kind == TShareEventKind::None)
            continue;
        if (days.isEmpty() || days.last().Date != e.Date) {
            days.append(TDay());
            days.last().Date = e.Date;
        }
        TDay &d = days.last();
        switch (e.Kind) {
        case TShareEventKind::Acquisition:
            d.Acquired = RoundQuantity(d.Acquired + e.Quantity);
            d.AcquiredCost += e.Amount;
            break;
        case TShareEventKind::Disposal:
            d.Disposed = RoundQuantity(d.Disposed + e.Quantity);
            d.Proceeds += e.Amount;
            d.DisposalCosts += e.Costs;
            break;
        case TShareEventKind::PoolAddition:
            d.PoolAdded = RoundQuantity(d.PoolAdded + e.Quantity);
            d.PoolAddedCost += e.Amount;
            break;
        case TShareEventKind::CostReduction:
            d.CostReduction += e.Amount;
            break;
        case TShareEventKind::None:
            break;
        }
    }
    for (TDay &d : days) {
        d.AcquiredLeft = d.Acquired;
        d.AcquiredCostLeft = d.AcquiredCost;
        d.DisposedLeft = d.Disposed;
    }
    return days;
}

// Shares the day's proceeds and costs of disposal out over its matches (the last takes what is
// left, so the parts add up) and sums the disposal.
TUkDisposal FinishDisposal(TDay &ADay)
{
    TUkDisposal d;
    d.Date = ADay.Date;
    d.Quantity = ADay.Disposed;
    d.Proceeds = ADay.Proceeds;
    d.DisposalCosts = ADay.DisposalCosts;
    TMoney proceedsLeft = ADay.Proceeds, costsLeft = ADay.DisposalCosts;
    double quantityLeft = ADay.Disposed;
    for (TDisposalMatch &m : ADay.Matches) {
        const TMoney proceeds = ShareOf(proceedsLeft, m.Quantity, quantityLeft);
        const TMoney costs = ShareOf(costsLeft, m.Quantity, quantityLeft);
        proceedsLeft -= proceeds;
        costsLeft -= costs;
        quantityLeft = RoundQuantity(quantityLeft - m.Quantity);
        m.Proceeds = proceeds;
        m.AllowableCost += costs;
        m.Gain = m.Proceeds - m.AllowableCost;
        d.AllowableCost += m.AllowableCost;
    }
    d.Gain = d.Proceeds - d.AllowableCost;
    d.Matches = ADay.Matches;
    return d;
}

QString MoneyCell(TMoney AValue, const QLocale &ALocale)
{
    return FloatToStr(AValue.ToDouble(), 2, ALocale);
}

} // namespace

QDate UkTaxYearFirstDay(int AStartYear) { return QDate(AStartYear, 4, 6); }
QDate UkTaxYearLastDay(int AStartYear) { return QDate(AStartYear + 1, 4, 5); }

int UkTaxYearOf(const QDate &ADate)
{
    return ADate < UkTaxYearFirstDay(ADate.year()) ? ADate.year() - 1 : ADate.year();
}

QString UkTaxYearCaption(int AStartYear)
{
    return QStringLiteral("%1-%2").arg(AStartYear).arg((AStartYear + 1) % 100, 2, 10, QLatin1Char('0'));
}

QString UkTaxYearFileName(int AStartYear)
{
    return QStringLiteral("CapitalGains%1.csv").arg(UkTaxYearCaption(AStartYear));
}

TShareEvent ShareEventOf(const QDate &ADate, const QString &AActivity, double AQuantity, TMoney ACost, TMoney AProceeds,
                         TMoney ACommission, TMoney ATax)
{
    TShareEvent e;
    e.Date = ADate;
    const QString activity = AActivity.trimmed();
    if (AQuantity < 0) {
        e.Kind = TShareEventKind::Disposal;
        e.Quantity = -AQuantity;
        e.Costs = ACommission + ATax;
        e.Amount = AProceeds + e.Costs;
    } else if (activity.startsWith(QLatin1String("Split"), Qt::CaseInsensitive)) {
        // Split rows restate the holding's earlier rows; only cash for fractions is left to count.
        if (!AProceeds.IsZero()) {
            e.Kind = TShareEventKind::CostReduction;
            e.Amount = AProceeds;
        }
    } else if (activity.startsWith(QLatin1String("Return of Capit"), Qt::CaseInsensitive)) {
        e.Kind = TShareEventKind::CostReduction;
        e.Amount = -ACost;
    } else if (AQuantity > 0) {
        e.Kind = activity.startsWith(QLatin1String("Rights"), Qt::CaseInsensitive) ? TShareEventKind::PoolAddition
                                                                                     : TShareEventKind::Acquisition;
        e.Quantity = AQuantity;
        e.Amount = ACost;
    }
    return e;
}

QString IdentificationRuleText(TIdentificationRule ARule)
{
    switch (ARule) {
    case TIdentificationRule::SameDay: return QStringLiteral("Same day");
    case TIdentificationRule::ThirtyDays: return QStringLiteral("Following 30 days");
    case TIdentificationRule::Section104: return QStringLiteral("Section 104 holding");
    case TIdentificationRule::Unmatched: return QStringLiteral("No acquisition found");
    }
    return QString();
}

QVector<TUkDisposal> IdentifyDisposals(const QVector<TShareEvent> &AEvents)
{
    QVector<TDay> days = DaysOf(AEvents);

    // 1. Acquisitions of the same day.
    for (TDay &d : days)
        if (d.DisposedLeft > KQuantityEpsilon && d.AcquiredLeft > KQuantityEpsilon) {
            const double q = std::min(d.DisposedLeft, d.AcquiredLeft);
            d.Identify(TIdentificationRule::SameDay, q, d.Date, d.TakeAcquired(q));
        }

    // 2. Acquisitions of the following 30 days, the earliest first, for earlier disposals first.
    for (int i = 0; i < days.size(); ++i) {
        TDay &d = days[i];
        const QDate end = d.Date.addDays(30);
        for (int j = i + 1; j < days.size() && days[j].Date <= end && d.DisposedLeft > KQuantityEpsilon; ++j) {
            TDay &a = days[j];
            if (a.AcquiredLeft <= KQuantityEpsilon)
                continue;
            const double q = std::min(d.DisposedLeft, a.AcquiredLeft);
            d.Identify(TIdentificationRule::ThirtyDays, q, a.Date, a.TakeAcquired(q));
        }
    }

    // 3. The section 104 holding, day by day: what is left of each disposal leaves it at the
    // holding's average cost; what is left of each acquisition joins it.
    double poolQuantity = 0;
    TMoney poolCost;
    QVector<TUkDisposal> disposals;
    for (TDay &d : days) {
        poolQuantity = RoundQuantity(poolQuantity + d.PoolAdded);
        poolCost += d.PoolAddedCost;
        poolCost = std::max(TMoney(), poolCost - d.CostReduction);
        if (d.DisposedLeft > KQuantityEpsilon && poolQuantity > KQuantityEpsilon) {
            const double q = std::min(d.DisposedLeft, poolQuantity);
            const TMoney cost = ShareOf(poolCost, q, poolQuantity);
            poolQuantity = RoundQuantity(poolQuantity - q);
            poolCost -= cost;
            d.Identify(TIdentificationRule::Section104, q, QDate(), cost);
            d.Matches.last().PoolQuantity = poolQuantity;
            d.Matches.last().PoolCost = poolCost;
        }
        if (d.DisposedLeft > KQuantityEpsilon)
            d.Identify(TIdentificationRule::Unmatched, d.DisposedLeft, QDate(), TMoney());
        poolQuantity = RoundQuantity(poolQuantity + d.AcquiredLeft);
        poolCost += d.AcquiredCostLeft;
        if (d.Disposed > 0)
            disposals.append(FinishDisposal(d));
    }
    return disposals;
}

TUkTaxYearReport UkTaxYearReport(TDataModulePortfolo &AModule, int AStartYear, bool AAllPortfolios,
                                 TExportProgress *AProgress)
{
    PostPendingEdits(AModule);
    TUkTaxYearReport report;
    report.StartYear = AStartYear;
    const QDate first = UkTaxYearFirstDay(AStartYear), last = UkTaxYearLastDay(AStartYear);
    const QVector<TPortfolioRef> portfolios = SelectedPortfolios(AModule, AAllPortfolios);
    const QString filter = PortfolioFilter(portfolios, AAllPortfolios);
    const TReader cells(AModule, QStringLiteral("TRANSACTIONS"),
                        { "PORTFOLIO_ID", "SYMBOL_", "DATE_", "ACTIVITY", "QUANTITY", "COST", "PROCEEDS", "COMMISSION", "TAX" },
                        QStringLiteral("PORTFOLIO_ID;SYMBOL_;DATE_;ID"), filter);
    const TReader positions(AModule, QStringLiteral("POSITIONS"), { "PORTFOLIO_ID", "SYMBOL_", "STOCK_NAME" },
                            QStringLiteral("PORTFOLIO_ID;SYMBOL_"), filter);
    QHash<QPair<int, QString>, QString> names;
    for (int r = 0; r < positions.RowCount(); ++r)
        names.insert({ positions.Value(r, 0).toInt(), positions.Value(r, 1).toString() }, positions.Value(r, 2).toString());
    QHash<int, int> portfolioOrder;
    for (int i = 0; i < portfolios.size(); ++i)
        portfolioOrder.insert(portfolios[i].Id, i);

    const auto money = [&](int ARow, int AColumn) { return TMoney::FromDouble(cells.Value(ARow, AColumn).toDouble()); };
    const int n = cells.RowCount();
    int start = 0;
    while (start < n) {
        // One holding: the rows of one symbol in one portfolio.
        const int portfolioId = cells.Value(start, 0).toInt();
        const QString symbol = cells.Value(start, 1).toString();
        int end = start;
        bool disposalInYear = false;
        QVector<TShareEvent> events;
        for (; end < n && cells.Value(end, 0).toInt() == portfolioId && cells.Value(end, 1).toString() == symbol; ++end) {
            const TShareEvent e = ShareEventOf(cells.Value(end, 2).toDate(), cells.Value(end, 3).toString(),
                                               cells.Value(end, 4).toDouble(), money(end, 5), money(end, 6),
                                               money(end, 7), money(end, 8));
            disposalInYear = disposalInYear || (e.Kind == TShareEventKind::Disposal && e.Date >= first && e.Date <= last);
            events.append(e);
        }
        if (disposalInYear && portfolioOrder.contains(portfolioId)) {
            const TPortfolioRef &p = portfolios[portfolioOrder.value(portfolioId)];
            for (TUkDisposal &d : IdentifyDisposals(events)) {
                if (d.Date < first || d.Date > last)
                    continue;
                d.PortfolioName = p.Name;
                d.CurrencyCode = p.CurrencyCode;
                d.Symbol = symbol;
                d.StockName = names.value({ portfolioId, symbol });
                report.Disposals.append(d);
            }
        }
        if (AProgress)
            AProgress->Progress(end, n);
        start = end;
    }

    std::stable_sort(report.Disposals.begin(), report.Disposals.end(), [&](const TUkDisposal &A, const TUkDisposal &B) {
        return A.Date < B.Date;   // the walk went by portfolio and symbol already
    });
    for (const TUkDisposal &d : std::as_const(report.Disposals)) {
        auto totals = std::find_if(report.Totals.begin(), report.Totals.end(),
                                   [&](const TUkTotals &T) { return T.CurrencyCode == d.CurrencyCode; });
        if (totals == report.Totals.end()) {
            report.Totals.append(TUkTotals());
            report.Totals.last().CurrencyCode = d.CurrencyCode;
            totals = report.Totals.end() - 1;
        }
        ++totals->Disposals;
        totals->Proceeds += d.Proceeds;
        totals->AllowableCosts += d.AllowableCost;
        if (d.Gain < TMoney())
            totals->Losses -= d.Gain;
        else
            totals->Gains += d.Gain;
    }
    return report;
}

TCsvLines UkTaxYearCsv(const TUkTaxYearReport &AReport)
{
    const QLocale locale;
    const int year = AReport.StartYear;
    TCsvLines lines;
    lines.AddQuotedValue(QStringLiteral("UK capital gains, tax year %1 (6 April %2 to 5 April %3)")
                             .arg(UkTaxYearCaption(year)).arg(year).arg(year + 1));
    lines.EndLine();
    lines.AddQuotedValue(QStringLiteral("Disposals identified with acquisitions of the same day, then of the following "
                                        "30 days, then with the section 104 holding. Each portfolio is a holding of its "
                                        "own; amounts are in the portfolio's currency."));
    lines.EndLine();
    for (const char *title : { "Date", "Portfolio", "Symbol", "Stock Name", "Currency", "Quantity", "Proceeds",
                               "Costs Of Disposal", "Allowable Cost", "Gain Or Loss", "Rule", "Matched Quantity",
                               "Acquired", "Matched Proceeds", "Matched Allowable Cost", "Matched Gain Or Loss",
                               "Pool Quantity", "Pool Cost" })
        lines.AddQuotedValue(QLatin1String(title));
    lines.EndLine();
    const auto dateText = [&](const QDate &ADate) { return locale.toString(ADate, QLocale::ShortFormat); };
    for (const TUkDisposal &d : AReport.Disposals) {
        for (const QString &text : { dateText(d.Date), d.PortfolioName, d.Symbol, d.StockName, d.CurrencyCode })
            lines.AddQuotedValue(text);
        lines.AddValue(CsvNumberText(d.Quantity, locale));
        for (TMoney m : { d.Proceeds, d.DisposalCosts, d.AllowableCost, d.Gain })
            lines.AddValue(MoneyCell(m, locale));
        lines.EndLine();
        for (const TDisposalMatch &m : d.Matches) {
            lines.AddEmpty(10);
            lines.AddQuotedValue(IdentificationRuleText(m.Rule));
            lines.AddValue(CsvNumberText(m.Quantity, locale));
            lines.AddQuotedValue(m.Acquired.isValid() ? dateText(m.Acquired) : QString());
            for (TMoney v : { m.Proceeds, m.AllowableCost, m.Gain })
                lines.AddValue(MoneyCell(v, locale));
            if (m.Rule == TIdentificationRule::Section104) {
                lines.AddValue(CsvNumberText(m.PoolQuantity, locale));
                lines.AddValue(MoneyCell(m.PoolCost, locale));
            }
            lines.EndLine();
        }
    }
    lines.EndLine();
    if (AReport.Totals.isEmpty()) {
        lines.AddQuotedValue(QStringLiteral("No disposals in this tax year"));
        lines.EndLine();
    }
    for (const TUkTotals &t : AReport.Totals) {
        lines.AddQuotedValue(QStringLiteral("Totals"));
        lines.AddQuotedValue(t.CurrencyCode);
        lines.EndLine();
        lines.AddQuotedValue(QStringLiteral("Number of disposals"));
        lines.AddValue(QString::number(t.Disposals));
        lines.EndLine();
        const QPair<const char *, TMoney> rows[] = { { "Disposal proceeds", t.Proceeds },
                                                     { "Allowable costs", t.AllowableCosts },
                                                     { "Gains in the year, before losses", t.Gains },
                                                     { "Losses in the year", t.Losses } };
        for (const auto &row : rows) {
            lines.AddQuotedValue(QLatin1String(row.first));
            lines.AddValue(MoneyCell(row.second, locale));
            lines.EndLine();
        }
    }
    return lines;
}
