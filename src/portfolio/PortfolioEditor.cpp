#include "PortfolioEditor.h"
#include "store/DataModule.h"
#include "base/MessageService.h"
#include "options/ViewFilter.h"
#include <QDate>
#include <QSqlQuery>

QStringList ExchangeListEntries()
{
    TTableCursor &exchanges = *DataModulePortfolo->FDTableEXCHANGES;
    QStringList entries;
    if (!exchanges.Active())
        exchanges.Open();
    for (exchanges.First(); !exchanges.Eof(); exchanges.Next())
        entries << exchanges.FieldByName(ColumnNames::YAHOO).AsString() + QStringLiteral("  ")
                       + exchanges.FieldByName(ColumnNames::TRADINGVIEW).AsString();
    exchanges.First();
    return entries;
}

bool PortfolioNameExists(const QString &AName)
{
    return DataModulePortfolo->IdOfPortfolio(AName) >= 0;
}

bool SavePortfolio(bool AIsNewPortfolio, const TPortfolioInput &AInput)
{
    TDataModulePortfolo &dm = *DataModulePortfolo;
    TTableCursor &portfolios = *dm.FDTablePORTFOLIOS;
    TTableCursor &cash = *dm.FDTableCASH;
    if (AIsNewPortfolio && PortfolioNameExists(AInput.Name)) {
        Messages().ShowMessage(QStringLiteral("You already have a Portfolio named ") + AInput.Name);
        return false;
    }
    // A new portfolio and its opening row are stored together or not at all, so that a failed
    // save can simply be retried.
    TTransactionGuard transaction(dm.FDConnection1);
    TPostOrCancel portfolioRow(portfolios);
    TPostOrCancel cashRow(cash);
    if (AIsNewPortfolio) {
        portfolios.Append();
        portfolios.FieldByName(ColumnNames::PORTFOLIO_NAME).SetAsString(AInput.Name);
        portfolios.FieldByName(ColumnNames::CURRENCY_CODE).SetAsString(AInput.CurrencyCode);
        portfolios.Post();
        const qint64 id = portfolios.FieldByName(ColumnNames::ID).AsLargeInt();

        // The key comes from the cash generator when the row is posted.
        if (!cash.Active())
            cash.Open();
        cash.Insert();
        cash.FieldByName(ColumnNames::PORTFOLIO_ID).SetAsInteger(id);
        cash.FieldByName(ColumnNames::DATE_).SetAsDate(QDate::currentDate());
        cash.FieldByName(ColumnNames::DESCRIPTION).SetAsString(QStringLiteral("Opening Balance"));
        cash.FieldByName(ColumnNames::RECEIPT).SetAsMoney(TMoney());
        cash.FieldByName(ColumnNames::PAYMENT).Clear();
        cash.FieldByName(ColumnNames::BALANCE).SetAsMoney(TMoney());
        cash.Post();
        cash.Close();
        cash.Open();
    }
    portfolios.Edit();
    portfolios.FieldByName(ColumnNames::PORTFOLIO_NAME).SetAsString(AInput.Name);
    portfolios.FieldByName(ColumnNames::CURRENCY_CODE).SetAsString(AInput.CurrencyCode);
    portfolios.FieldByName(ColumnNames::DEFAULT_EXCHANGE).SetAsString(AInput.Exchange);
    portfolios.Post();
    transaction.Commit();
    return true;
}

bool DeleteCurrentPortfolio()
{
    TDataModulePortfolo &dm = *DataModulePortfolo;
    TTableCursor &portfolios = *dm.FDTablePORTFOLIOS;
    if (!portfolios.Active() || portfolios.IsEmpty())
        return false;
    const QString name = portfolios.FieldByName(ColumnNames::PORTFOLIO_NAME).AsString();
    if (Messages().MessageDlg(QStringLiteral("Confirm that you want to delete Portfolio: ") + name,
                              TMsgDlgType::Warning, mbYes | mbCancel) != mrYes)
        return false;
    // The before-delete rule removes the portfolio's positions first; all of it goes or none.
    TTransactionGuard transaction(dm.FDConnection1);
    portfolios.Delete();
    transaction.Commit();
    return true;
}

void ClearPositionFlags(bool AAllPortfolios)
{
    TDataModulePortfolo &dm = *DataModulePortfolo;
    TTableCursor &portfolios = *dm.FDTablePORTFOLIOS;
    TTableCursor &positions = *dm.FDTablePOSITIONS;
    TAllPositionsGuard allPositions;
    TControlsDisabled quiet{ &portfolios, &positions };
    if (AAllPortfolios)
        portfolios.First();
    while (!portfolios.IsEmpty()) {
        for (positions.First(); !positions.Eof(); positions.Next()) {
            positions.Edit();
            positions.FieldByName(ColumnNames::FLAG).SetAsString(QString());
            positions.Post();
        }
        if (!AAllPortfolios)
            break;
        portfolios.Next();
        if (portfolios.Eof())
            break;
    }
}
