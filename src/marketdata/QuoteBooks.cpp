#include "QuoteBooks.h"
#include "QuoteGrabberBase.h"
#include "options/ViewFilter.h"
#include "store/DataModule.h"

void LoadPositionQuotes(TQuoteGrabberBase &ABook, TDataModulePortfolo &AModule)
{
    ABook.QuotesClear();
    ABook.PriceTimes().Load();
    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    TTableCursor &positions = *AModule.FDTablePOSITIONS;
    auto readAll = [&] {
        TControlsDisabled quiet{ &portfolios, &positions };
        // One transaction for the walk: the positions of each portfolio are read with one prepared
        // statement and one commit instead of one of each per portfolio.
        TTransactionGuard transaction(AModule.FDConnection1);
        const TAtScopeEnd commit([&transaction] { transaction.Commit(); });
        for (portfolios.First(); !portfolios.Eof(); portfolios.Next()) {
            const QString currency = portfolios.FieldByName(ColumnNames::CURRENCY_CODE).AsString();
            for (positions.First(); !positions.Eof(); positions.Next())
                ABook.ReadQuoteFromDataSet(currency);
        }
        portfolios.First();
        positions.First();
    };
    // Every position is quoted whatever the view shows (after a restore the user's filter is on).
    if (positions.Filter().isEmpty()) {
        readAll();
        return;
    }
    {
        TAllPositionsGuard allPositions;
        readAll();
    }
    positions.First();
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
