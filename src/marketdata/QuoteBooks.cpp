#include "QuoteBooks.h"
#include "QuoteGrabberBase.h"
#include "options/Preferences.h"
#include "options/ViewFilter.h"
#include "store/DataModule.h"

void LoadPositionQuotes(TQuoteGrabberBase &ABook, TDataModulePortfolo &AModule)
{
    ABook.QuotesClear();
    ABook.PriceTimes().Load();
    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    TTableCursor &positions = *AModule.FDTablePOSITIONS;
    // Every position is quoted whatever the view shows (after a restore the user's filter is on).
    const bool filtered = !positions.Filter().isEmpty();
    if (filtered)
        SetPositionFilter(0);
    portfolios.DisableControls();
    positions.DisableControls();
    try {
        for (portfolios.First(); !portfolios.Eof(); portfolios.Next()) {
            const QString currency = portfolios.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString();
            for (positions.First(); !positions.Eof(); positions.Next())
                ABook.ReadQuoteFromDataSet(currency);
        }
        portfolios.First();
        positions.First();
    } catch (...) {
        positions.EnableControls();
        portfolios.EnableControls();
        if (filtered) {
            try {
                SetPositionFilter(Preferences().ViewFilter);
            } catch (...) {
            }
        }
        throw;
    }
    positions.EnableControls();
    portfolios.EnableControls();
    if (filtered) {
        SetPositionFilter(Preferences().ViewFilter);
        positions.First();
    }
}

void LoadWatchListQuotes(TQuoteGrabberBase &ABook, TDataModulePortfolo &AModule, const QString &ALocalCurrencyCode)
{
    TTableCursor &watchList = *AModule.FDTableWATCHLIST;
    watchList.Open();
    ABook.QuotesClear();
    ABook.PriceTimes().Load();
    for (watchList.First(); !watchList.Eof(); watchList.Next())
        ABook.ReadQuoteFromDataSet(ALocalCurrencyCode);
    watchList.First();
}
