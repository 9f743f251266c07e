#include "PortfolioTotals.h"
#include "PortfolioSnapshots.h"
#include "store/DataModule.h"
#include "store/Helpers.h"
#include "base/NumberFormat.h"
#include "options/ViewFilter.h"
#include <QScopeGuard>

TPortfolioTotals UpdatePortfolioTotals(TDataModulePortfolo &AModule, const TToLocalCurrency &AToLocal, int AViewFilter,
                                       const QString &ALocalCurrencyCode, const QDate &ASnapshotDay)
{
    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    TTableCursor &positions = *AModule.FDTablePOSITIONS;
    // The cursors come back the way the user left them, whatever happens in the pass: a
    // half-written portfolio row dropped, the view filter on again, the current rows kept; then the
    // grids refresh.
    TControlsDisabled quiet{ &portfolios, &positions };
    TCurrentRowKept position(positions, ColumnNames::SYMBOL_);
    TCurrentRowKept portfolio(portfolios, ColumnNames::ID);
    positions.CheckBrowseMode();
    TAllPositionsGuard allPositions(AViewFilter);   // sold positions count too
    const auto portfolioRow = qScopeGuard([&portfolios] {
        try {
            portfolios.CheckBrowseMode();
        } catch (...) {
            portfolios.Cancel();
        }
    });
    TPortfolioTotals totals;
    // Amounts go to money at four decimals before conversion, as the columns hold them.
    auto convert = [&](const QString &ACode, double AAmount) { return AToLocal(ACode, TMoney::FromDouble(AAmount)); };

    for (portfolios.First(); !portfolios.Eof(); portfolios.Next()) {
        double purchases = 0, gain = 0, marketValue = 0, realisedGain = 0;
        for (positions.First(); !positions.Eof(); positions.Next()) {
            marketValue += FloatOrZero(positions.FieldByName(ColumnNames::MARKET_VALUE));
            realisedGain += FloatOrZero(positions.FieldByName(ColumnNames::REALISED_GAIN));
            purchases += FloatOrZero(positions.FieldByName(ColumnNames::PURCHASES));
            gain += FloatOrZero(positions.FieldByName(ColumnNames::GAIN));
        }
        const QString currency = portfolios.FieldByName(ColumnNames::CURRENCY_CODE).AsString();
        portfolios.Edit();
        portfolios.FieldByName(ColumnNames::COST).SetAsFloat(purchases);
        portfolios.FieldByName(ColumnNames::GAIN).SetAsFloat(gain);
        portfolios.FieldByName(ColumnNames::MARKET_VALUE).SetAsFloat(marketValue);
        portfolios.FieldByName(ColumnNames::REALISED_GAIN).SetAsFloat(realisedGain);
        const double cash = FloatOrZero(portfolios.FieldByName(ColumnNames::CASH));

        const TMoney localCost = convert(currency, purchases);
        const TMoney localGain = convert(currency, gain);
        const TMoney localValue = convert(currency, marketValue);
        const TMoney localRealised = convert(currency, realisedGain);
        const TMoney localCash = convert(currency, cash);

        portfolios.FieldByName(ColumnNames::LOCAL_COST).SetAsFloat(localCost.ToDouble());
        portfolios.FieldByName(ColumnNames::LOCAL_GAIN).SetAsFloat(localGain.ToDouble());
        portfolios.FieldByName(ColumnNames::LOCAL_MKT_VALUE).SetAsFloat(localValue.ToDouble());
        portfolios.FieldByName(ColumnNames::LOCAL_REALISED_GAIN).SetAsFloat(localRealised.ToDouble());
        portfolios.FieldByName(ColumnNames::LOCAL_CASH).SetAsFloat(localCash.ToDouble());
        portfolios.Post();

        totals.Cost += localCost;
        totals.Gain += localGain;
        totals.MarketValue += localValue;
        totals.RealisedGain += localRealised;
        totals.Cash += localCash;
    }
    WritePortfolioSnapshots(*AModule.FDConnection1, ASnapshotDay, ALocalCurrencyCode);
    return totals;
}

TFooterAmount FooterAmount(double AValue)
{
    return { FormatMoney(AValue), AValue < 0 };
}
