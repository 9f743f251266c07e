#include "PortfolioTotals.h"
#include "PortfolioSnapshots.h"
#include "store/DataModule.h"
#include "store/Helpers.h"
#include "base/NumberFormat.h"
#include "options/ViewFilter.h"

namespace {

// Brings the cursors back the way the user left them, whatever happened in the pass.
class TTotalsGuard
{
public:
    TTotalsGuard(TDataModulePortfolo &AModule, int AViewFilter) : FModule(AModule), FViewFilter(AViewFilter)
    {
        TTableCursor &portfolios = *FModule.FDTablePORTFOLIOS;
        TTableCursor &positions = *FModule.FDTablePOSITIONS;
        if (!portfolios.IsEmpty())
            FPortfolioId = portfolios.FieldByName(QStringLiteral("ID")).Value();
        if (positions.Active() && !positions.IsEmpty())
            FSymbol = positions.FieldByName(QStringLiteral("SYMBOL_")).AsString();
        positions.CheckBrowseMode();
    }
    ~TTotalsGuard()
    {
        TTableCursor &portfolios = *FModule.FDTablePORTFOLIOS;
        TTableCursor &positions = *FModule.FDTablePOSITIONS;
        try {
            portfolios.CheckBrowseMode();
        } catch (...) {
            portfolios.Cancel();
        }
        try {
            SetPositionFilter(FViewFilter);
            if (FPortfolioId.isValid())
                portfolios.Locate(QStringLiteral("ID"), FPortfolioId);
            if (!FSymbol.isEmpty() && positions.Active())
                positions.Locate(QStringLiteral("SYMBOL_"), FSymbol);
        } catch (...) {
            // The pass's own error, if any, is the one the user needs to see.
        }
        if (FControlsDisabled) {
            positions.EnableControls();
            portfolios.EnableControls();
        }
    }
    void DisableControls()
    {
        FModule.FDTablePORTFOLIOS->DisableControls();
        FModule.FDTablePOSITIONS->DisableControls();
        FControlsDisabled = true;
    }

private:
    TDataModulePortfolo &FModule;
    int FViewFilter;
    QVariant FPortfolioId;
    QString FSymbol;
    bool FControlsDisabled = false;
};

} // namespace

TPortfolioTotals UpdatePortfolioTotals(TDataModulePortfolo &AModule, const TToLocalCurrency &AToLocal, int AViewFilter,
                                       const QString &ALocalCurrencyCode, const QDate &ASnapshotDay)
{
    TTotalsGuard guard(AModule, AViewFilter);
    SetPositionFilter(0);   // sold positions count too
    guard.DisableControls();

    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    TTableCursor &positions = *AModule.FDTablePOSITIONS;
    TPortfolioTotals totals;
    // Amounts go to money at four decimals before conversion, as the columns hold them.
    auto convert = [&](const QString &ACode, double AAmount) { return AToLocal(ACode, TMoney::FromDouble(AAmount)); };

    for (portfolios.First(); !portfolios.Eof(); portfolios.Next()) {
        double purchases = 0, gain = 0, marketValue = 0, realisedGain = 0;
        for (positions.First(); !positions.Eof(); positions.Next()) {
            marketValue += FloatOrZero(positions.FieldByName(QStringLiteral("MARKET_VALUE")));
            realisedGain += FloatOrZero(positions.FieldByName(QStringLiteral("REALISED_GAIN")));
            purchases += FloatOrZero(positions.FieldByName(QStringLiteral("PURCHASES")));
            gain += FloatOrZero(positions.FieldByName(QStringLiteral("GAIN")));
        }
        const QString currency = portfolios.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString();
        portfolios.Edit();
        portfolios.FieldByName(QStringLiteral("COST")).SetAsFloat(purchases);
        portfolios.FieldByName(QStringLiteral("GAIN")).SetAsFloat(gain);
        portfolios.FieldByName(QStringLiteral("MARKET_VALUE")).SetAsFloat(marketValue);
        portfolios.FieldByName(QStringLiteral("REALISED_GAIN")).SetAsFloat(realisedGain);
        const double cash = FloatOrZero(portfolios.FieldByName(QStringLiteral("CASH")));

        const TMoney localCost = convert(currency, purchases);
        const TMoney localGain = convert(currency, gain);
        const TMoney localValue = convert(currency, marketValue);
        const TMoney localRealised = convert(currency, realisedGain);
        const TMoney localCash = convert(currency, cash);

        portfolios.FieldByName(QStringLiteral("LOCAL_COST")).SetAsFloat(localCost.ToDouble());
        portfolios.FieldByName(QStringLiteral("LOCAL_GAIN")).SetAsFloat(localGain.ToDouble());
        portfolios.FieldByName(QStringLiteral("LOCAL_MKT_VALUE")).SetAsFloat(localValue.ToDouble());
        portfolios.FieldByName(QStringLiteral("LOCAL_REALISED_GAIN")).SetAsFloat(localRealised.ToDouble());
        portfolios.FieldByName(QStringLiteral("LOCAL_CASH")).SetAsFloat(localCash.ToDouble());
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
