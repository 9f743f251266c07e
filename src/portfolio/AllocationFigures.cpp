#include "AllocationFigures.h"
#include "marketdata/CurrencyConverter.h"
#include "store/Connection.h"
#include "options/ViewFilter.h"
#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

namespace {

TMoney MoneyOf(const QSqlQuery &AQuery, int AColumn)
{
    return AQuery.isNull(AColumn) ? TMoney() : TMoney::FromDouble(AQuery.value(AColumn).toDouble());
}

struct TPortfolioRow
{
    QString Name;
    QString CurrencyCode;
    TMoney LocalMarketValue;
};

// Floor of ANumerator / ADenominator for a positive denominator.
__int128 FloorDiv(__int128 ANumerator, __int128 ADenominator)
{
    __int128 q = ANumerator / ADenominator;
    if (ANumerator % ADenominator != 0 && ANumerator < 0)
        --q;
    return q;
}

} // namespace

QVector<TMoney> SplitInProportion(TMoney ATotal, const QVector<TMoney> &AWeights)
{
    QVector<TMoney> parts(AWeights.size());
    __int128 sum = 0;
    for (const TMoney w : AWeights)
        sum += w.Raw();
    if (sum == 0)
        return parts;
    const int sign = sum < 0 ? -1 : 1;
    const __int128 denominator = sum * sign;
    const __int128 total = ATotal.Raw();
    std::vector<std::pair<__int128, int>> remainders;   // (remainder, index); below the denominator
    remainders.reserve(size_t(AWeights.size()));
    __int128 assigned = 0;
    for (int i = 0; i < AWeights.size(); ++i) {
        const __int128 numerator = total * AWeights[i].Raw() * sign;
        const __int128 q = FloorDiv(numerator, denominator);
        parts[i] = TMoney::FromRaw(qint64(q));
        assigned += q;
        remainders.emplace_back(numerator - q * denominator, i);
    }
    // The floors fall short of the total by fewer than one unit per part.
    __int128 left = total - assigned;
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto &A, const auto &B) { return A.first > B.first; });
    for (size_t k = 0; k < remainders.size() && left > 0; ++k, --left)
        parts[remainders[k].second] += TMoney::FromRaw(1);
    return parts;
}

QString InvestmentTypeCaption(TInvestmentType AType)
{
    switch (AType) {
    case itManual: return QStringLiteral("Priced by hand");
    case itEquity: return QStringLiteral("Shares");
    case itETF: return QStringLiteral("Exchange-traded funds");
    case itRetailBond: return QStringLiteral("Retail bonds");
    case itMutualFund: return QStringLiteral("Mutual funds");
    case itCoveredWarrant: return QStringLiteral("Covered warrants");
    case itDebt: return QStringLiteral("Debt securities");
    case itFuture: return QStringLiteral("Futures");
    case itUnknown: break;
    }
    return QStringLiteral("Not classified");
}

TMoney TAllocation::Total() const
{
    TMoney total;
    for (const TAllocationPosition &p : Positions)
        total += p.LocalValue;
    return total;
}

QVector<TAllocationSlice> TAllocation::Slices(TAllocationKind AKind) const
{
    QVector<TAllocationSlice> slices;
    QHash<QString, int> byKey;
    for (int i = 0; i < Positions.size(); ++i) {
        const TAllocationPosition &p = Positions[i];
        QString key;
        switch (AKind) {
        case TAllocationKind::Portfolio: key = p.PortfolioName; break;
        case TAllocationKind::Currency: key = p.CurrencyCode; break;
        case TAllocationKind::Sector: key = p.Sector.isEmpty() ? QStringLiteral("No sector") : p.Sector; break;
        case TAllocationKind::InvestmentType: key = InvestmentTypeCaption(p.InvestmentType); break;
        }
        // Two portfolios may share a name; their slices stay apart.
        const QString hashKey = AKind == TAllocationKind::Portfolio ? QString::number(p.PortfolioId) : key;
        auto it = byKey.constFind(hashKey);
        if (it == byKey.constEnd()) {
            it = byKey.insert(hashKey, slices.size());
            slices.append({ key, TMoney(), {} });
        }
        TAllocationSlice &slice = slices[it.value()];
        slice.Value += p.LocalValue;
        slice.Positions.append(i);
    }
    for (TAllocationSlice &slice : slices)
        std::stable_sort(slice.Positions.begin(), slice.Positions.end(),
                         [this](int A, int B) { return Positions[A].LocalValue > Positions[B].LocalValue; });
    std::stable_sort(slices.begin(), slices.end(), [](const TAllocationSlice &A, const TAllocationSlice &B) {
        return A.Value != B.Value ? A.Value > B.Value : A.Name < B.Name;
    });
    return slices;
}

QVector<TAllocationSlice> TAllocation::JoinSmallSlices(QVector<TAllocationSlice> ASlices, int AMaxSlices,
                                                       const QString &AOtherName)
{
    if (AMaxSlices < 1 || ASlices.size() <= AMaxSlices)
        return ASlices;
    TAllocationSlice other{ AOtherName, TMoney(), {} };
    for (int i = AMaxSlices - 1; i < ASlices.size(); ++i) {
        other.Value += ASlices[i].Value;
        other.Positions += ASlices[i].Positions;
    }
    ASlices.resize(AMaxSlices - 1);
    ASlices.append(other);
    return ASlices;
}

TAllocation ReadAllocation(TConnection &AConnection, int AViewFilter)
{
    QHash<int, TPortfolioRow> portfolios;
    QSqlQuery q(AConnection.Db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID, PORTFOLIO_NAME, CURRENCY_CODE, LOCAL_MKT_VALUE FROM PORTFOLIOS")))
        RaiseSqlError(QStringLiteral("Cannot read the portfolios"), q.lastError());
    while (q.next())
        portfolios.insert(q.value(0).toInt(), { q.value(1).toString(), q.value(2).toString().trimmed(), MoneyOf(q, 3) });

    // The filter is one of the fixed view filter texts; it only chooses which positions are shown.
    const QString filter = PositionFilterText(AViewFilter);
    const QString shown = filter.isEmpty() ? QStringLiteral("1") : QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(filter);
    if (!q.exec(QStringLiteral("SELECT PORTFOLIO_ID, SYMBOL_, STOCK_NAME, CURRENCY_CODE, SECTOR, INVESTMENT_TYPE, "
                               "MARKET_VALUE, %1 FROM POSITIONS ORDER BY PORTFOLIO_ID, SYMBOL_").arg(shown)))
        RaiseSqlError(QStringLiteral("Cannot read the positions"), q.lastError());

    TAllocation allocation;
    // Each portfolio's local value is split over all its positions, shown or not, so that the
    // local figures agree with the totals pass; the view filter then picks the positions.
    struct TRead
    {
        TAllocationPosition Position;
        TMoney Value;
        bool Shown;
    };
    QVector<TRead> rows;
    auto flush = [&] {
        if (rows.isEmpty())
            return;
        const auto it = portfolios.constFind(rows.first().Position.PortfolioId);
        const TMoney local = it == portfolios.constEnd() ? TMoney() : it->LocalMarketValue;
        QVector<TMoney> weights;
        for (const TRead &r : rows)
            weights.append(r.Value);
        const QVector<TMoney> parts = SplitInProportion(local, weights);
        for (int i = 0; i < rows.size(); ++i) {
            if (!rows[i].Shown || parts[i].IsZero())
                continue;
            rows[i].Position.LocalValue = parts[i];
            allocation.Positions.append(rows[i].Position);
        }
        rows.clear();
    };
    while (q.next()) {
        const int portfolioId = q.value(0).toInt();
        const auto portfolio = portfolios.constFind(portfolioId);
        if (portfolio == portfolios.constEnd())
            continue;   // a position whose portfolio is gone counts nowhere
        if (!rows.isEmpty() && rows.first().Position.PortfolioId != portfolioId)
            flush();
        TRead r;
        r.Position.PortfolioId = portfolioId;
        r.Position.PortfolioName = portfolio->Name;
        r.Position.Symbol = q.value(1).toString();
        r.Position.Name = q.value(2).toString();
        const QString currency = q.value(3).toString().trimmed();
        r.Position.CurrencyCode = TCurrencyConverter::MainUnitCode(currency.isEmpty() ? portfolio->CurrencyCode : currency);
        r.Position.Sector = q.value(4).toString().trimmed();
        r.Position.InvestmentType = InvestmentTypeOfCode(q.value(5).toInt());
        r.Value = MoneyOf(q, 6);
        r.Shown = q.value(7).toInt() == 1;
        rows.append(r);
    }
    flush();
    return allocation;
}
