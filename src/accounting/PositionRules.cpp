#include "PositionRules.h"
#include "CurrencyRules.h"
#include "LotMatching.h"
#include "base/MessageService.h"
#include "options/ViewFilter.h"
#include "store/DataModule.h"
#include "store/Helpers.h"

namespace {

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
    const QVariant id = ADataSet.FieldByName(ColumnNames::ID).Value();
    TControlsDisabled quiet{ &positions };
    // Positions hidden by the view filter belong to the portfolio too: none may stay behind.
    TCursorFiltered everyPosition(positions, QString());
    while (!positions.IsEmpty()) {
        positions.Last();
        if (positions.FieldByName(ColumnNames::PORTFOLIO_ID).Value() != id)
            break;
        positions.Delete();
    }
}

void PositionsBeforePost(TDataModulePortfolo &AModule, TTableCursor &ADataSet)
{
    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    const QString portfolioCurrency = portfolios.Active() && !portfolios.IsEmpty()
        ? portfolios.FieldByName(ColumnNames::CURRENCY_CODE).AsString()
        : QString();
    const QString tradingCurrency = ADataSet.FieldByName(ColumnNames::CURRENCY_CODE).AsString();
    const TMoney amount = TMoney::FromDouble(FloatOrZero(ADataSet.FieldByName(ColumnNames::LAST_))
                                            * FloatOrZero(ADataSet.FieldByName(ColumnNames::QUANTITY)));
    const TMoney value = ToPortfolioCurrency(portfolioCurrency, tradingCurrency, amount);
    ADataSet.FieldByName(ColumnNames::MARKET_VALUE).SetAsMoney(value);
    ADataSet.FieldByName(ColumnNames::GAIN).SetAsMoney(value - CurrencyOrZero(ADataSet.FieldByName(ColumnNames::PURCHASES)));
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
        TControlsDisabled quiet{ &rows };
        for (rows.First(); !rows.Eof(); rows.Next()) {
            quantity += FloatOrZero(rows.FieldByName(ColumnNames::CURRENT_HOLDING));
            holdingCost += CurrencyOrZero(rows.FieldByName(ColumnNames::HOLDING_COST));
            proceeds += CurrencyOrZero(rows.FieldByName(ColumnNames::PROCEEDS));
            realised += CurrencyOrZero(rows.FieldByName(ColumnNames::REALISED_GAIN));
        }
        rows.Last();
    }
    quantity = WholeNumberRule(quantity);
    position.Edit();
    position.FieldByName(ColumnNames::QUANTITY).SetAsFloat(quantity);
    position.FieldByName(ColumnNames::PURCHASES).SetAsMoney(holdingCost);
    if (!proceeds.IsZero())
        position.FieldByName(ColumnNames::SALES).SetAsMoney(proceeds);
    if (!realised.IsZero())
        position.FieldByName(ColumnNames::REALISED_GAIN).SetAsMoney(realised);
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
        TControlsDisabled quiet{ &cash };
        for (cash.First(); !cash.Eof(); cash.Next()) {
            running += CurrencyOrZero(cash.FieldByName(ColumnNames::RECEIPT))
                - CurrencyOrZero(cash.FieldByName(ColumnNames::PAYMENT));
            cash.Edit();
            cash.FieldByName(ColumnNames::BALANCE).SetAsMoney(running);
            cash.Post();
        }
    }
    TTableCursor &portfolio = *AModule.FDTablePORTFOLIOS;
    portfolio.Edit();
    portfolio.FieldByName(ColumnNames::CASH).SetAsMoney(running);
    portfolio.Post();
    guard.Commit();
}

void DeletePosition(TDataModulePortfolo &AModule, bool ADeleteAll)
{
    TTableCursor &positions = *AModule.FDTablePOSITIONS;
    if (!ADeleteAll) {
        if (positions.IsEmpty())
            return;
        if (FloatOrZero(positions.FieldByName(ColumnNames::QUANTITY)) != 0
            && Messages().MessageDlg(QStringLiteral("Holding is not zero - are you sure?"), TMsgDlgType::Warning,
                                     mbYes | mbCancel) != mrYes)
            return;
        positions.Delete();   // the cascade runs in one transaction
        return;
    }

    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    TTableCursor &rows = *AModule.FDTableTRANSACTIONS;
    TTransactionGuard guard(AModule.FDConnection1);
    for (portfolios.First(); !portfolios.Eof(); portfolios.Next()) {
        SetPositionFilter(2);
        DeleteFromLast(positions);
        SetPositionFilter(0);
        for (positions.First(); !positions.Eof(); positions.Next()) {
            {
                TCursorFiltered sold(rows, QStringLiteral("CURRENT_HOLDING=0"));
                DeleteFromLast(rows);
            }
            for (rows.First(); !rows.Eof(); rows.Next()) {
                const double held = FloatOrZero(rows.FieldByName(ColumnNames::CURRENT_HOLDING));
                const double quantity = FloatOrZero(rows.FieldByName(ColumnNames::QUANTITY));
                rows.Edit();
                // A row without a quantity has no per-unit cost to scale: its cost stays.
                if (quantity != 0)
                    rows.FieldByName(ColumnNames::COST)
                        .SetAsMoney(TMoney::FromDouble(CurrencyOrZero(rows.FieldByName(ColumnNames::COST)).ToDouble() * held / quantity));
                rows.FieldByName(ColumnNames::QUANTITY).SetAsFloat(held);
                rows.Post();
            }
            positions.Edit();
            positions.FieldByName(ColumnNames::SALES).Clear();
            positions.FieldByName(ColumnNames::REALISED_GAIN).Clear();
            positions.Post();
        }
    }
    guard.Commit();
}
