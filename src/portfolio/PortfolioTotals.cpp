#include "PortfolioTotals.h"
#include "PortfolioSnapshots.h"
#include "store/DataModule.h"
#include "store/Helpers.h"
#include "base/NumberFormat.h"
#include "options/ViewFilter.h"
#include <QScopeGuard>
#include <exception>

namespace {

// One portfolio's sums in its own currency and, once converted, in the local currency.
struct TPortfolioFigures
{
    double Purchases = 0, Gain = 0, MarketValue = 0, RealisedGain = 0;
    bool Converted = false;
    TMoney LocalCost, LocalGain, LocalValue, LocalRealised, LocalCash;
};

void WriteFigures(TTableCursor &APortfolios, const TPortfolioFigures &AFigures)
{
    APortfolios.Edit();
    APortfolios.FieldByName(ColumnNames::COST).SetAsFloat(AFigures.Purchases);
    APortfolios.FieldByName(ColumnNames::GAIN).SetAsFloat(AFigures.Gain);
    APortfolios.FieldByName(ColumnNames::MARKET_VALUE).SetAsFloat(AFigures.MarketValue);
    APortfolios.FieldByName(ColumnNames::REALISED_GAIN).SetAsFloat(AFigures.RealisedGain);
    if (AFigures.Converted) {
        APortfolios.FieldByName(ColumnNames::LOCAL_COST).SetAsFloat(AFigures.LocalCost.ToDouble());
        APortfolios.FieldByName(ColumnNames::LOCAL_GAIN).SetAsFloat(AFigures.LocalGain.ToDouble());
        APortfolios.FieldByName(ColumnNames::LOCAL_MKT_VALUE).SetAsFloat(AFigures.LocalValue.ToDouble());
        APortfolios.FieldByName(ColumnNames::LOCAL_REALISED_GAIN).SetAsFloat(AFigures.LocalRealised.ToDouble());
        APortfolios.FieldByName(ColumnNames::LOCAL_CASH).SetAsFloat(AFigures.LocalCash.ToDouble());
    }
    APortfolios.Post();
}

} // namespace

TPortfolioTotals UpdatePortfolioTotals(TDataModulePortfolo &AModule, const TToLocalCurrency &AToLocal, int AViewFilter,
                                       const QString &ALocalCurrencyCode, const QDate &ASnapshotDay)
{
    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    TTableCursor &positions = *AModule.FDTablePOSITIONS;
    // A position being edited counts as the user left it.
    positions.CheckBrowseMode();

    // Every position counts, whatever the view filter (sold ones carry realised gains): the engine
    // adds them up in one statement instead of a walk over every position of every portfolio.
    const QHash<qint64, QVector<double>> sums = positions.SumsByLink(
        { ColumnNames::MARKET_VALUE, ColumnNames::REALISED_GAIN, ColumnNames::PURCHASES, ColumnNames::GAIN });

    // Every portfolio's figures, in cursor order, are converted before anything is written: a rate
    // request may wait on the network, and no transaction is to stay open meanwhile. A failed
    // conversion ends the figures there; the portfolios before it, and the own-currency sums of
    // the one that failed, are written all the same.
    QHash<qint64, TPortfolioFigures> figures;
    std::exception_ptr failure;
    const int idField = portfolios.FieldIndex(ColumnNames::ID);
    const int currencyField = portfolios.FieldIndex(ColumnNames::CURRENCY_CODE);
    const int cashField = portfolios.FieldIndex(ColumnNames::CASH);
    for (int row = 0; row < portfolios.RecordCount() && !failure; ++row) {
        const qint64 id = portfolios.RowValue(row, idField).toLongLong();
        const QVector<double> own = sums.value(id, QVector<double>(4, 0.0));
        TPortfolioFigures &f = figures[id];
        f.MarketValue = own[0];
        f.RealisedGain = own[1];
        f.Purchases = own[2];
        f.Gain = own[3];
        const QString currency = portfolios.RowValue(row, currencyField).toString();
        // Amounts go to money at four decimals before conversion, as the columns hold them.
        auto convert = [&](double AAmount) { return AToLocal(currency, TMoney::FromDouble(AAmount)); };
        try {
            f.LocalCost = convert(f.Purchases);
            f.LocalGain = convert(f.Gain);
            f.LocalValue = convert(f.MarketValue);
            f.LocalRealised = convert(f.RealisedGain);
            f.LocalCash = convert(portfolios.RowValue(row, cashField).toDouble());
            f.Converted = true;
        } catch (...) {
            failure = std::current_exception();
        }
    }

    TPortfolioTotals totals;
    {
        // The writing and the re-reading after it share one transaction: outside one every
        // statement commits on its own, each commit a synchronous write to disk. It is committed
        // also when a write failed.
        TTransactionGuard transaction(AModule.FDConnection1);
        const TAtScopeEnd commit([&transaction] { transaction.Commit(); });
        // The cursors come back the way the user left them, whatever happens in the pass: a
        // half-written portfolio row dropped, the view filter applied, the current rows kept; then
        // the grids refresh.
        TControlsDisabled quiet{ &portfolios, &positions };
        TCurrentRowKept position(positions, ColumnNames::SYMBOL_);
        TCurrentRowKept portfolio(portfolios, ColumnNames::ID);
        const TAtScopeEnd viewFilter([AViewFilter] { SetPositionFilter(AViewFilter); });
        const auto portfolioRow = qScopeGuard([&portfolios] {
            try {
                portfolios.CheckBrowseMode();
            } catch (...) {
                portfolios.Cancel();
            }
        });
        for (portfolios.First(); !portfolios.Eof(); portfolios.Next()) {
            const auto it = figures.constFind(portfolios.FieldByName(ColumnNames::ID).AsLargeInt());
            if (it == figures.constEnd())
                continue;
            WriteFigures(portfolios, it.value());
            if (!it->Converted)
                continue;
            totals.Cost += it->LocalCost;
            totals.Gain += it->LocalGain;
            totals.MarketValue += it->LocalValue;
            totals.RealisedGain += it->LocalRealised;
            totals.Cash += it->LocalCash;
        }
        if (!failure)
            WritePortfolioSnapshots(*AModule.FDConnection1, ASnapshotDay, ALocalCurrencyCode);
    }
    if (failure)
        std::rethrow_exception(failure);
    return totals;
}

TFooterAmount FooterAmount(double AValue)
{
    return { FormatMoney(AValue), AValue < 0 };
}
