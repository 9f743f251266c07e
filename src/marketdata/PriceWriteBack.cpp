#include "PriceWriteBack.h"
#include "QuoteGrabberBase.h"
#include "store/Connection.h"
#include "store/DataModule.h"
#include "base/Errors.h"
#include "options/ViewFilter.h"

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
    // All or nothing: a failed write-back leaves every position as it was (the quotes keep their
    // figures for the next one).
    try {
        TTransactionGuard transaction(m.FDConnection1);
        if (portfolios.State() == TDataSetState::Edit || portfolios.State() == TDataSetState::Insert)
            portfolios.Post();
        for (portfolios.First(); !portfolios.Eof(); portfolios.Next())
            for (positions.First(); !positions.Eof(); positions.Next())
                AQuoteGrabber.WritePositionPrice(PricesOnly);
        transaction.Commit();
    } catch (...) {
        try {
            AQuoteGrabber.PriceTimes().Load();
        } catch (...) {
            // The write-back's own error is the one to report.
        }
        finish();
        throw;
    }
    finish();
}
