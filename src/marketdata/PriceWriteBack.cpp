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

// Runs AWrite in one transaction. A write-back is all or nothing: on an error every row is
// rolled back (the quotes keep their figures for the next write-back), the book's cursor shows
// what is stored again, its price times are read again, and the error goes on.
template <class F>
void AllOrNothing(TQuoteGrabberBase &AQuoteGrabber, TConnection *AConnection, F AWrite)
{
    bool committed = false;
    const TAtScopeEnd reread([&AQuoteGrabber, &committed] {
        if (committed)
            return;
        if (AQuoteGrabber.DataSet()->Active())
            AQuoteGrabber.DataSet()->Refresh();
        AQuoteGrabber.PriceTimes().Load();
    });
    TTransactionGuard transaction(AConnection);
    AWrite();
    transaction.Commit();
    committed = true;
}
} // namespace

void WriteQuotesToPositions(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly, TPriceWriteObserver *AObserver)
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    TTableCursor &portfolios = *m.FDTablePORTFOLIOS;
    TTableCursor &positions = *m.FDTablePOSITIONS;

    // Whatever happens in the walk, the grids refresh, the view filter comes back and the current
    // portfolio and position with it.
    const auto slower = qScopeGuard([&AQuoteGrabber] {
        if (AQuoteGrabber.AfterPageLoadInterval() > 1000)
            AQuoteGrabber.SetAfterPageLoadInterval(AQuoteGrabber.AfterPageLoadInterval() - 500);
    });
    TCurrentRowKept position(positions, ColumnNames::SYMBOL_);
    TCurrentRowKept portfolio(portfolios, ColumnNames::ID);
    TAllPositionsGuard allPositions(CurrentViewFilter(positions));
    TControlsDisabled quiet{ &portfolios, &positions };
    AllOrNothing(AQuoteGrabber, m.FDConnection1, [&] {
        if (portfolios.State() == TDataSetState::Edit || portfolios.State() == TDataSetState::Insert)
            portfolios.Post();
        for (portfolios.First(); !portfolios.Eof(); portfolios.Next())
            for (positions.First(); !positions.Eof(); positions.Next())
                WriteRow(AQuoteGrabber, PricesOnly, AObserver);
    });
}

void WriteQuotesToWatchList(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly, TPriceWriteObserver *AObserver)
{
    TTableCursor &watchList = *AQuoteGrabber.DataSet();
    // Notes typed into the memo belong to the row they were typed for.
    watchList.CheckBrowseMode();
    TCurrentRowKept item(watchList, ColumnNames::SYMBOL_);
    TControlsDisabled quiet{ &watchList };
    AllOrNothing(AQuoteGrabber, watchList.Connection(), [&] {
        for (watchList.First(); !watchList.Eof(); watchList.Next())
            WriteRow(AQuoteGrabber, PricesOnly, AObserver);
    });
}

bool UpdateWatchListPrices(TQuoteGrabberBase &AQuoteGrabber, TPriceWriteObserver *AObserver)
{
    if (!AQuoteGrabber.UpdatePrices())
        return false;
    WriteQuotesToWatchList(AQuoteGrabber, false, AObserver);
    return true;
}
