#include "PriceWriteBack.h"
#include "QuoteGrabberBase.h"
#include "store/DataModule.h"
#include "options/ViewFilter.h"
#include <QScopeGuard>

namespace {
int CurrentViewFilter(const TTableCursor &APositions)
{
    for (int filter = 0; filter <= 3; ++filter)
        if (APositions.Filter() == PositionFilterText(filter))
            return filter;
    return 0;
}
void WriteRow(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly, TPriceWriteObserver *AObserver)
{
    TTableCursor &row = *AQuoteGrabber.DataSet();
    if (AObserver)
        AObserver->BeforeWrite(row);
    AQuoteGrabber.WritePositionPrice(PricesOnly);
    if (AObserver)
        AObserver->AfterWrite(row);
}
} // namespace

void WriteQuotesToPositions(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly, TPriceWriteObserver *AObserver)
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    TTableCursor &portfolios = *m.FDTablePORTFOLIOS;
    TTableCursor &positions = *m.FDTablePOSITIONS;

    // Whatever happens in the walk, what was written is committed, then the grids refresh, the
    // view filter comes back and the current portfolio and position with it.
    const auto slower = qScopeGuard([&AQuoteGrabber] {
        if (AQuoteGrabber.AfterPageLoadInterval() > 1000)
            AQuoteGrabber.SetAfterPageLoadInterval(AQuoteGrabber.AfterPageLoadInterval() - 500);
    });
    TCurrentRowKept position(positions, ColumnNames::SYMBOL_);
    TCurrentRowKept portfolio(portfolios, ColumnNames::ID);
    TAllPositionsGuard allPositions(CurrentViewFilter(positions));
    TControlsDisabled quiet{ &portfolios, &positions };
    TTransactionGuard transaction(m.FDConnection1);
    const TAtScopeEnd commit([&transaction] { transaction.Commit(); });
    if (portfolios.State() == TDataSetState::Edit || portfolios.State() == TDataSetState::Insert)
        portfolios.Post();
    for (portfolios.First(); !portfolios.Eof(); portfolios.Next())
        for (positions.First(); !positions.Eof(); positions.Next())
            WriteRow(AQuoteGrabber, PricesOnly, AObserver);
}

void WriteQuotesToWatchList(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly, TPriceWriteObserver *AObserver)
{
    TTableCursor &watchList = *AQuoteGrabber.DataSet();
    // Notes typed into the memo belong to the row they were typed for.
    watchList.CheckBrowseMode();
    TCurrentRowKept item(watchList, ColumnNames::SYMBOL_);
    TControlsDisabled quiet{ &watchList };
    TTransactionGuard transaction(watchList.Connection());
    const TAtScopeEnd commit([&transaction] { transaction.Commit(); });
    for (watchList.First(); !watchList.Eof(); watchList.Next())
        WriteRow(AQuoteGrabber, PricesOnly, AObserver);
}

bool UpdateWatchListPrices(TQuoteGrabberBase &AQuoteGrabber, TPriceWriteObserver *AObserver)
{
    if (!AQuoteGrabber.UpdatePrices())
        return false;
    WriteQuotesToWatchList(AQuoteGrabber, false, AObserver);
    return true;
}
