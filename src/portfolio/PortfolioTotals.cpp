#include "PortfolioTotals.h"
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

namespace {

TPortfolioTotals TotalsPass(TDataModulePortfolo &AModule, const TToLocalCurrency &AToLocal, int AViewFilter)
{
    TTotalsGuard guard(AModule, AViewFilter);
    guard.DisableControls();

    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    TTableCursor &positions = *AModule.FDTablePOSITIONS;
    TPortfolioTotals totals;
    // Amounts go to money at four decimals before conversion, as the columns hold them.
    auto convert = [&](const QString &ACode, double AAmount) { return AToLocal(ACode, TMoney::FromDouble(AAmount)); };
    // Every position counts, whatever the view filter (sold ones carry realised gains): the engine
    // adds them up in one statement instead of a walk over every position of every portfolio.
    const QHash<qint64, QVector<double>> sums = positions.SumsByLink(
        { QStringLiteral("MARKET_VALUE"), QStringLiteral("REALISED_GAIN"), QStringLiteral("PURCHASES"), QStringLiteral("GAIN") });

    for (portfolios.First(); !portfolios.Eof(); portfolios.Next()) {
        const QVector<double> own = sums.value(portfolios.FieldByName(QStringLiteral("ID")).AsLargeInt(), QVector<double>(4, 0.0));
        const double marketValue = own[0], realisedGain = own[1], purchases = own[2], gain = own[3];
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
    return totals;
}

} // namespace

TPortfolioTotals UpdatePortfolioTotals(TDataModulePortfolo &AModule, const TToLocalCurrency &AToLocal, int AViewFilter)
{
    // The pass and the re-reading after it share one transaction: every statement outside one
    // would commit on its own, each commit a synchronous write to disk. What was written before a
    // failure is committed all the same.
    TTransactionGuard transaction(AModule.FDConnection1);
    TPortfolioTotals totals;
    try {
        totals = TotalsPass(AModule, AToLocal, AViewFilter);
    } catch (...) {
        transaction.Commit();
        throw;
    }
    transaction.Commit();
    return totals;
}

TFooterAmount FooterAmount(double AValue)
{
    return { FormatMoney(AValue), AValue < 0 };
}
