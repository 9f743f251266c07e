#include "PositionRules.h"
#include "CurrencyRules.h"
#include "LotMatching.h"
#include "base/MessageService.h"
#include "options/ViewFilter.h"
#include "store/DataModule.h"
#include "store/Helpers.h"

namespace {

// Long walks refresh the grids once, at the end.
class TControlsDisabled
{
public:
    explicit TControlsDisabled(TTableCursor *ACursor) : FCursor(ACursor) { FCursor->DisableControls(); }
    ~TControlsDisabled() { FCursor->EnableControls(); }
    TControlsDisabled(const TControlsDisabled &) = delete;
    TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
    TTableCursor *FCursor;
};

void DeleteFromLast(TTableCursor &ACursor)
{
    while (ACursor.Active() && !ACursor.IsEmpty()) {
        ACursor.Last();
        ACursor.Delete();
    }
}

void PortfoliosBeforeDelete(TDataModulePortfolo &AModule, TTableCursor &ADataSet)
{
    // The positions cursor follows the main portfolios cursor; a delete through another
    // portfolios cursor only takes the positions that belong to the deleted row.
    TTableCursor &positions = *AModule.FDTablePOSITIONS;
    if (!positions.Active())
        return;
    const QVariant id = ADataSet.FieldByName(QStringLiteral("ID")).Value();
    TControlsDisabled quiet(&positions);
    // Positions hidden by the view filter belong to the portfolio too: none may stay behind.
    const bool filtered = positions.Filtered();
    if (filtered) {
        positions.Close();
        positions.SetFiltered(false);
        positions.Open();
    }
    try {
        while (!positions.IsEmpty()) {
            positions.Last();
            if (positions.FieldByName(QStringLiteral("PORTFOLIO_ID")).Value() != id)
                break;
            positions.Delete();
        }
    } catch (...) {
        if (filtered) {
            positions.Close();
            positions.SetFiltered(true);
            positions.Open();
        }
        throw;
    }
    if (filtered) {
        positions.Close();
        positions.SetFiltered(true);
        positions.Open();
    }
}

void PositionsBeforePost(TDataModulePortfolo &AModule, TTableCursor &ADataSet)
{
    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    const QString portfolioCurrency = portfolios.Active() && !portfolios.IsEmpty()
        ? portfolios.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString()
        : QString();
    const QString tradingCurrency = ADataSet.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString();
    const TMoney amount = TMoney::FromDouble(FloatOrZero(ADataSet.FieldByName(QStringLiteral("LAST_")))
                                            * FloatOrZero(ADataSet.FieldByName(QStringLiteral("QUANTITY"))));
    const TMoney value = ToPortfolioCurrency(portfolioCurrency, tradingCurrency, amount);
    ADataSet.FieldByName(QStringLiteral("MARKET_VALUE")).SetAsMoney(value);
    ADataSet.FieldByName(QStringLiteral("GAIN")).SetAsMoney(value - CurrencyOrZero(ADataSet.FieldByName(QStringLiteral("PURCHASES"))));
}

void PositionsBeforeDelete(TDataModulePortfolo &AModule)
{
    DeleteFromLast(*AModule.FDTableTRANSACTIONS);
    DeleteFromLast(*AModule.FDTableDIVIDENDS);
}

} // namespace

void InstallPositionRules(TDataModulePortfolo &AModule)
{
    TDataModulePortfolo *m = &AModule;
    for (TTableCursor *c : { m->FDTablePORTFOLIOS, m->FDTableALLPORTFOLIOS, m->FDTableTmpPORTFOLIOS })
        c->BeforeDelete = [m](TTableCursor &ADataSet) { PortfoliosBeforeDelete(*m, ADataSet); };
    m->FDTablePOSITIONS->BeforePost = [m](TTableCursor &ADataSet) { PositionsBeforePost(*m, ADataSet); };
    m->FDTablePOSITIONS->BeforeDelete = [m](TTableCursor &) { PositionsBeforeDelete(*m); };
}

void RecalculatePositionTransactionTotals(TDataModulePortfolo &AModule)
{
    TTableCursor &position = *AModule.FDTablePOSITIONS;
    TTableCursor &rows = *AModule.FDTableTRANSACTIONS;
    if (position.IsEmpty())
        return;
    double quantity = 0;
    TMoney holdingCost, proceeds, realised;
    {
        TControlsDisabled quiet(&rows);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            quantity += FloatOrZero(rows.FieldByName(QStringLiteral("CURRENT_HOLDING")));
            holdingCost += CurrencyOrZero(rows.FieldByName(QStringLiteral("HOLDING_COST")));
            proceeds += CurrencyOrZero(rows.FieldByName(QStringLiteral("PROCEEDS")));
            realised += CurrencyOrZero(rows.FieldByName(QStringLiteral("REALISED_GAIN")));
        }
        rows.Last();
    }
    quantity = WholeNumberRule(quantity);
    position.Edit();
    position.FieldByName(QStringLiteral("QUANTITY")).SetAsFloat(quantity);
    position.FieldByName(QStringLiteral("PURCHASES")).SetAsMoney(holdingCost);
    if (!proceeds.IsZero())
        position.FieldByName(QStringLiteral("SALES")).SetAsMoney(proceeds);
    if (!realised.IsZero())
        position.FieldByName(QStringLiteral("REALISED_GAIN")).SetAsMoney(realised);
    position.Post();
}

void RecalculateCashBalances(TDataModulePortfolo &AModule)
{
    TTableCursor &cash = *AModule.FDTableCASH;
    if (!cash.Active() || cash.IsEmpty())
        return;
    TTransactionGuard guard(AModule.FDConnection1);
    TMoney running;
    {
        TControlsDisabled quiet(&cash);
        for (cash.First(); !cash.Eof(); cash.Next()) {
            running += CurrencyOrZero(cash.FieldByName(QStringLiteral("RECEIPT")))
                - CurrencyOrZero(cash.FieldByName(QStringLiteral("PAYMENT")));
            cash.Edit();
            cash.FieldByName(QStringLiteral("BALANCE")).SetAsMoney(running);
            cash.Post();
        }
    }
    TTableCursor &portfolio = *AModule.FDTablePORTFOLIOS;
    portfolio.Edit();
    portfolio.FieldByName(QStringLiteral("CASH")).SetAsMoney(running);
    portfolio.Post();
    guard.Commit();
}

void DeletePosition(TDataModulePortfolo &AModule, bool ADeleteAll)
{
    TTableCursor &positions = *AModule.FDTablePOSITIONS;
    if (!ADeleteAll) {
        if (positions.IsEmpty())
            return;
        if (FloatOrZero(positions.FieldByName(QStringLiteral("QUANTITY"))) != 0
            && Messages().MessageDlg(QStringLiteral("Holding is not zero - are you sure?"), TMsgDlgType::Warning,
                                     mbYes | mbCancel) != mrYes)
            return;
        positions.Delete();   // the cascade runs in one transaction
        return;
    }

    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    TTableCursor &rows = *AModule.FDTableTRANSACTIONS;
    // After a failure the transactions cursor must not stay filtered to the sold rows.
    struct TUnfilter
    {
        TTableCursor &Rows;
        ~TUnfilter()
        {
            if (!Rows.Filtered())
                return;
            try {
                Rows.Close();
                Rows.SetFilter(QString());
                Rows.SetFiltered(false);
                Rows.Open();
            } catch (...) {
            }
        }
    } unfilter{ rows };
    TTransactionGuard guard(AModule.FDConnection1);
    for (portfolios.First(); !portfolios.Eof(); portfolios.Next()) {
        SetPositionFilter(2);
        DeleteFromLast(positions);
        SetPositionFilter(0);
        for (positions.First(); !positions.Eof(); positions.Next()) {
            rows.Close();
            rows.SetFilter(QStringLiteral("CURRENT_HOLDING=0"));
            rows.SetFiltered(true);
            rows.Open();
            DeleteFromLast(rows);
            rows.Close();
            rows.SetFilter(QString());
            rows.SetFiltered(false);
            rows.Open();
            for (rows.First(); !rows.Eof(); rows.Next()) {
                const double held = FloatOrZero(rows.FieldByName(QStringLiteral("CURRENT_HOLDING")));
                const double quantity = FloatOrZero(rows.FieldByName(QStringLiteral("QUANTITY")));
                rows.Edit();
                // A row without a quantity has no per-unit cost to scale: its cost stays.
                if (quantity != 0)
                    rows.FieldByName(QStringLiteral("COST"))
                        .SetAsMoney(TMoney::FromDouble(CurrencyOrZero(rows.FieldByName(QStringLiteral("COST"))).ToDouble() * held / quantity));
                rows.FieldByName(QStringLiteral("QUANTITY")).SetAsFloat(held);
                rows.Post();
            }
            positions.Edit();
            positions.FieldByName(QStringLiteral("SALES")).Clear();
            positions.FieldByName(QStringLiteral("REALISED_GAIN")).Clear();
            positions.Post();
        }
    }
    guard.Commit();
}
