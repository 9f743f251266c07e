/*
 * Posts dividends, receipts, payments, balance adjustments and condensing runs to the current
 * portfolio's tables, each posting inside one transaction guard committed after its last write.
 * Cash postings read PortfolioCash before the guard, move it by the amount, store the result as
 * the new cash row's balance and write it back with WritePortfolioCash. Reinvested dividends add a
 * lot and rebuild position totals instead of touching cash.
 */
#include "CashPosting.h"
#include "PostingRows.h"
#include "store/DataModule.h"
#include "base/Errors.h"
#include "store/Helpers.h"
#include "PositionRules.h"

using namespace PostingRows;

namespace {


// Always takes the cursor's first row, so it stops at the first row in cursor order dated after
// ADate; undated rows are folded in and deleted too.
void CondenseCurrentPortfolio(const QDate &ADate)
{
    TTableCursor &cash = *DataModulePortfolo->FDTableCASH;
    const int portfolioId = CurrentPortfolioId();
    TMoney net;
    while (!cash.IsEmpty()) {
        cash.First();
        TField &date = cash.FieldByName(ColumnNames::DATE_);
        if (!date.IsNull() && date.AsDate() > ADate)
            break;
        net += CurrencyOrZero(cash.FieldByName(ColumnNames::RECEIPT))
            - CurrencyOrZero(cash.FieldByName(ColumnNames::PAYMENT));
        cash.Delete();
    }
    // Rows that cancel out are still deleted, but no opening row is added for them.
    if (net.IsZero())
        return;
    // A net of 80 (receipts 100 and 30, payment 50) becomes a receipt of 80 with balance 80; a net
    // of -20 becomes a payment of 20.
    const TMoney payment = -net;
    InsertCash(portfolioId, ADate, QStringLiteral("Opening Balance"), net > TMoney() ? &net : nullptr,
               net < TMoney() ? &payment : nullptr, net);
}

} // namespace

QStringList DividendKindTexts()
{
    return { QStringLiteral("Dividend"), QStringLiteral("Interest"), QStringLiteral("Other") };
}

QStringList CashKindTexts()
{
    return { QStringLiteral("Receipt"), QStringLiteral("Payment") };
}

void PostDividend(const TDividendEntry &AEntry)
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    const int portfolioId = CurrentPortfolioId();
    TTableCursor &position = *m.FDTablePOSITIONS;
    const bool hasPosition = position.Active() && !position.IsEmpty();
    // Without an open position the symbol and name are empty and the quantity is 0.
    const QString symbol = hasPosition ? position.FieldByName(ColumnNames::SYMBOL_).AsString() : QString();
    const QString name = hasPosition ? position.FieldByName(ColumnNames::STOCK_NAME).AsString() : QString();
    const double quantity = hasPosition ? FloatOrZero(position.FieldByName(ColumnNames::QUANTITY)) : 0.0;
    const TMoney cash = PortfolioCash();
    TTransactionGuard guard(m.FDConnection1);

    TTableCursor &d = *m.FDTableDIVIDENDS;
    d.Append();
    d.FieldByName(ColumnNames::PORTFOLIO_ID).SetAsInteger(portfolioId);
    d.FieldByName(ColumnNames::SYMBOL_).SetAsString(symbol);
    d.FieldByName(ColumnNames::DATE_).SetAsDate(AEntry.Date);
    d.FieldByName(ColumnNames::DESCRIPTION).SetAsString(AEntry.Kind);
    d.FieldByName(ColumnNames::QUANTITY).SetAsFloat(quantity);
    d.FieldByName(ColumnNames::GROSS).SetAsMoney(AEntry.Gross);
    d.FieldByName(ColumnNames::TAX).SetAsMoney(AEntry.Tax);
    d.FieldByName(ColumnNames::NETCASH).SetAsMoney(AEntry.Net);
    d.Post();

    if (AEntry.ReinvestedShares != 0) {
        TTableCursor &t = *m.FDTableTRANSACTIONS;
        t.Append();
        t.FieldByName(ColumnNames::PORTFOLIO_ID).SetAsInteger(portfolioId);
        t.FieldByName(ColumnNames::SYMBOL_).SetAsString(symbol);
        t.FieldByName(ColumnNames::DATE_).SetAsDate(AEntry.Date);
        t.FieldByName(ColumnNames::ACTIVITY).SetAsString(QStringLiteral("Dividend Reinvested"));
        t.FieldByName(ColumnNames::QUANTITY).SetAsFloat(AEntry.ReinvestedShares);
        // A net of 50 for 4 shares gives a price of 12.50; the new lot holds those shares at a
        // cost equal to the net.
        t.FieldByName(ColumnNames::PRICE).SetAsMoney(AEntry.Net / AEntry.ReinvestedShares);
        t.FieldByName(ColumnNames::TAX).SetAsMoney(TMoney());
        t.FieldByName(ColumnNames::COMMISSION).SetAsMoney(TMoney());
        t.FieldByName(ColumnNames::COST).SetAsMoney(AEntry.Net);
        t.FieldByName(ColumnNames::CURRENT_HOLDING).SetAsFloat(AEntry.ReinvestedShares);
        t.FieldByName(ColumnNames::HOLDING_COST).SetAsMoney(AEntry.Net);
        t.Post();
        // Position totals are rebuilt once the new lot is posted; the cash figure stays as it was.
        RecalculatePositionTransactionTotals(m);
    } else {
        const TMoney balance = cash + AEntry.Net;
        InsertCash(portfolioId, AEntry.Date, AEntry.Kind + QLatin1Char(' ') + symbol + QLatin1Char(' ') + name,
                   &AEntry.Net, nullptr, balance);
        WritePortfolioCash(balance);
    }
    guard.Commit();
}

// Cash of 200 and a payment of 35 write a row with payment 35 and balance 165, store 165 as the
// portfolio's cash and return it.
TMoney PostCashItem(const TCashEntry &AEntry)
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    const int portfolioId = CurrentPortfolioId();
    TMoney cash = PortfolioCash();
    TTransactionGuard guard(m.FDConnection1);
    if (AEntry.Receipt) {
        cash += AEntry.Amount;
        InsertCash(portfolioId, AEntry.Date, AEntry.Description, &AEntry.Amount, nullptr, cash);
    } else {
        cash -= AEntry.Amount;
        InsertCash(portfolioId, AEntry.Date, AEntry.Description, nullptr, &AEntry.Amount, cash);
    }
    ReopenCash();
    WritePortfolioCash(cash);
    guard.Commit();
    return cash;
}

bool AdjustCashBalance(TMoney ANewBalance, const QDate &ADate)
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    const int portfolioId = CurrentPortfolioId();
    const TMoney old = PortfolioCash();
    // An equal balance returns before any transaction starts.
    if (ANewBalance == old)
        return false;
    TTransactionGuard guard(m.FDConnection1);
    const TMoney receipt = ANewBalance - old;
    const TMoney payment = old - ANewBalance;
    // Only the positive difference is written: from 120 to 100 a payment of 20, from 100 to 120 a
    // receipt of 20.
    InsertCash(portfolioId, ADate, QStringLiteral("Adjustment"), ANewBalance > old ? &receipt : nullptr,
               ANewBalance < old ? &payment : nullptr, ANewBalance);
    ReopenCash();
    WritePortfolioCash(ANewBalance);
    guard.Commit();
    return true;
}

void CondenseCash(const QDate &ADate)
{
    TTransactionGuard guard(DataModulePortfolo->FDConnection1);
    CondenseCurrentPortfolio(ADate);
    guard.Commit();
}

void CondenseCashAllPortfolios(const QDate &ADate)
{
    TTableCursor &portfolios = *DataModulePortfolo->FDTablePORTFOLIOS;
    TTransactionGuard guard(DataModulePortfolo->FDConnection1);
    // All portfolios share one guard, committed after the last; each pass reads CurrentPortfolioId
    // and the cash cursor as they stand once the portfolios cursor has moved.
    for (portfolios.First(); !portfolios.Eof(); portfolios.Next())
        CondenseCurrentPortfolio(ADate);
    guard.Commit();
}

void DeleteCashRow()
{
    TTableCursor &cash = *DataModulePortfolo->FDTableCASH;
    // The stored portfolio cash figure is not rewritten after the delete.
    if (cash.Active() && !cash.IsEmpty())
        cash.Delete();
}
