#include "PriceWriteBack.h"
#include "QuoteGrabberBase.h"
#include "store/Connection.h"
#include "store/DataModule.h"
#include "base/Errors.h"
#include "options/ViewFilter.h"
#include <functional>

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

// Runs AWalk in one database transaction that is committed whatever happens (rows written before an
// error stay written), then AFinish; an error is raised again after both.
void CommitWhateverHappens(TConnection *AConnection, const std::function<void()> &AWalk, const std::function<void()> &AFinish)
{
    TTransactionGuard transaction(AConnection);
    try {
        AWalk();
    } catch (...) {
        transaction.Commit();
        AFinish();
        throw;
    }
    transaction.Commit();
    AFinish();
}
} // namespace

void WriteQuotesToPositions(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly, TPriceWriteObserver *AObserver)
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    TTableCursor &portfolios = *m.FDTablePORTFOLIOS;
    TTableCursor &positions = *m.FDTablePOSITIONS;

    int portfolioId = -1;
    QString symbol;
    try {
        portfolioId = portfolios.FieldByName(QStringLiteral("ID")).AsInteger();
        symbol = positions.FieldByName(QStringLiteral("SYMBOL_")).AsString();
    } catch (const Exception &) {
        portfolioId = -1;
        symbol.clear();
    }
    if (portfolios.IsEmpty())
        portfolioId = -1;
    const int viewFilter = CurrentViewFilter(positions);

    // Whatever happens in the walk: commit what was written, then put the view back.
    auto finish = [&] {
        portfolios.EnableControls();
        positions.EnableControls();
        SetPositionFilter(viewFilter);
        if (portfolioId >= 0 && portfolios.Locate(QStringLiteral("ID"), portfolioId) && !symbol.isEmpty())
            positions.Locate(QStringLiteral("SYMBOL_"), symbol);
        if (AQuoteGrabber.AfterPageLoadInterval() > 1000)
            AQuoteGrabber.SetAfterPageLoadInterval(AQuoteGrabber.AfterPageLoadInterval() - 500);
    };

    SetPositionFilter(0);
    portfolios.DisableControls();
    positions.DisableControls();
    CommitWhateverHappens(m.FDConnection1, [&] {
        if (portfolios.State() == TDataSetState::Edit || portfolios.State() == TDataSetState::Insert)
            portfolios.Post();
        for (portfolios.First(); !portfolios.Eof(); portfolios.Next())
            for (positions.First(); !positions.Eof(); positions.Next())
                WriteRow(AQuoteGrabber, PricesOnly, AObserver);
    }, finish);
}

void WriteQuotesToWatchList(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly, TPriceWriteObserver *AObserver)
{
    TTableCursor &watchList = *AQuoteGrabber.DataSet();
    // Notes typed into the memo belong to the row they were typed for.
    watchList.CheckBrowseMode();
    const QString symbol = watchList.IsEmpty() ? QString() : watchList.FieldByName(QStringLiteral("SYMBOL_")).AsString();
    watchList.DisableControls();
    auto finish = [&] {
        watchList.EnableControls();
        if (!symbol.isEmpty())
            watchList.Locate(QStringLiteral("SYMBOL_"), symbol);
    };
    CommitWhateverHappens(watchList.Connection(), [&] {
        for (watchList.First(); !watchList.Eof(); watchList.Next())
            WriteRow(AQuoteGrabber, PricesOnly, AObserver);
    }, finish);
}

bool UpdateWatchListPrices(TQuoteGrabberBase &AQuoteGrabber, TPriceWriteObserver *AObserver)
{
    if (!AQuoteGrabber.UpdatePrices())
        return false;
    WriteQuotesToWatchList(AQuoteGrabber, false, AObserver);
    return true;
}
