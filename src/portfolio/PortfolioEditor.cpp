#include "PortfolioEditor.h"
#include "options/Preferences.h"
#include "store/DataModule.h"
#include "base/MessageService.h"
#include "options/ViewFilter.h"
#include <QDate>
#include <QSqlQuery>

namespace {
const QString PORTFOLIO_NAME = QStringLiteral("PORTFOLIO_NAME");
const QString CURRENCY_CODE = QStringLiteral("CURRENCY_CODE");
const QString DEFAULT_EXCHANGE = QStringLiteral("DEFAULT_EXCHANGE");

// Re-enables grid notifications of a cursor however the walk ends.
class TControlsDisabled
{
public:
    explicit TControlsDisabled(TTableCursor *ACursor) : FCursor(ACursor) { FCursor->DisableControls(); }
    ~TControlsDisabled() { FCursor->EnableControls(); }

private:
    TTableCursor *FCursor;
};
} // namespace

QStringList ExchangeListEntries()
{
    TTableCursor &exchanges = *DataModulePortfolo->FDTableEXCHANGES;
    QStringList entries;
    if (!exchanges.Active())
        exchanges.Open();
    for (exchanges.First(); !exchanges.Eof(); exchanges.Next())
        entries << exchanges.FieldByName(QStringLiteral("YAHOO")).AsString() + QStringLiteral("  ")
                       + exchanges.FieldByName(QStringLiteral("TRADINGVIEW")).AsString();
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
    try {
        if (AIsNewPortfolio) {
            portfolios.Append();
            portfolios.FieldByName(PORTFOLIO_NAME).SetAsString(AInput.Name);
            portfolios.FieldByName(CURRENCY_CODE).SetAsString(AInput.CurrencyCode);
            portfolios.Post();
            const qint64 id = portfolios.FieldByName(QStringLiteral("ID")).AsLargeInt();

            // The key comes from the cash generator when the row is posted.
            if (!cash.Active())
                cash.Open();
            cash.Insert();
            cash.FieldByName(QStringLiteral("PORTFOLIO_ID")).SetAsInteger(id);
            cash.FieldByName(QStringLiteral("DATE_")).SetAsDate(QDate::currentDate());
            cash.FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(QStringLiteral("Opening Balance"));
            cash.FieldByName(QStringLiteral("RECEIPT")).SetAsMoney(TMoney());
            cash.FieldByName(QStringLiteral("PAYMENT")).Clear();
            cash.FieldByName(QStringLiteral("BALANCE")).SetAsMoney(TMoney());
            cash.Post();
            cash.Close();
            cash.Open();
        }
        portfolios.Edit();
        portfolios.FieldByName(PORTFOLIO_NAME).SetAsString(AInput.Name);
        portfolios.FieldByName(CURRENCY_CODE).SetAsString(AInput.CurrencyCode);
        portfolios.FieldByName(DEFAULT_EXCHANGE).SetAsString(AInput.Exchange);
        portfolios.Post();
    } catch (...) {
        portfolios.Cancel();
        if (cash.Active())
            cash.Cancel();
        throw;
    }
    transaction.Commit();
    return true;
}

bool DeleteCurrentPortfolio()
{
    TDataModulePortfolo &dm = *DataModulePortfolo;
    TTableCursor &portfolios = *dm.FDTablePORTFOLIOS;
    if (!portfolios.Active() || portfolios.IsEmpty())
        return false;
    const QString name = portfolios.FieldByName(PORTFOLIO_NAME).AsString();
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
    TControlsDisabled quietPortfolios(&portfolios);
    TControlsDisabled quietPositions(&positions);
    if (AAllPortfolios)
        portfolios.First();
    while (!portfolios.IsEmpty()) {
        for (positions.First(); !positions.Eof(); positions.Next()) {
            positions.Edit();
            positions.FieldByName(QStringLiteral("FLAG")).SetAsString(QString());
            positions.Post();
        }
        if (!AAllPortfolios)
            break;
        portfolios.Next();
        if (portfolios.Eof())
            break;
    }
}
