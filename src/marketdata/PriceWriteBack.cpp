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
} // namespace

void WriteQuotesToPositions(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly)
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
    // All or nothing: a failed write-back leaves every position as it was (the quotes keep their
    // figures for the next one), and the times stored with the rolled-back rows are read again.
    bool committed = false;
    const TAtScopeEnd reloadTimes([&AQuoteGrabber, &committed] {
        if (!committed)
            AQuoteGrabber.PriceTimes().Load();
    });
    TTransactionGuard transaction(m.FDConnection1);
    if (portfolios.State() == TDataSetState::Edit || portfolios.State() == TDataSetState::Insert)
        portfolios.Post();
    for (portfolios.First(); !portfolios.Eof(); portfolios.Next())
        for (positions.First(); !positions.Eof(); positions.Next())
            AQuoteGrabber.WritePositionPrice(PricesOnly);
    transaction.Commit();
    committed = true;
}
