/*
 * Edits the selected position: its name, whether its prices update, its symbol and its portfolio.
 * Every edit goes through CurrentPosition, which throws when no position row is open. A symbol
 * change or move first looks the new pair up in the all-positions cursor, shows a message and
 * writes nothing when it is taken, and otherwise rewrites the linked rows before the position row,
 * in one transaction.
 */
#include "PositionMaintenance.h"
#include "TransactionPosting.h"
#include "store/DataModule.h"
#include "base/Errors.h"
#include "base/MessageService.h"

namespace {


TTableCursor &CurrentPosition()
{
    TTableCursor &p = *DataModulePortfolo->FDTablePOSITIONS;
    if (!p.Active() || p.IsEmpty())
        throw Exception(QStringLiteral("No position is selected"));
    return p;
}

// Looks the pair up through the all-positions cursor, opened for the look-up only.
bool PortfolioHoldsSymbol(int APortfolioId, const QString &ASymbol)
{
    TTableCursor &all = *DataModulePortfolo->FDTableALLPOSITIONS;
    TCursorOpened opened(all);
    if (opened.WasOpen())
        all.Refresh();
    return all.Locate(QStringLiteral("PORTFOLIO_ID;SYMBOL_"), { APortfolioId, ASymbol });
}

// Sets AField of every row matching AKeyFields/AKeyValues, one at a time, until none is left.
void RewriteRows(TTableCursor &ACursor, const QString &AKeyFields, const QVariantList &AKeyValues,
                 const QString &AField, const QVariant &AValue)
{
    if (!ACursor.Active())
        return;
    // Each Locate finds the next row still matching, so the loop ends only because writing AField
    // takes that row out of the match; that holds while AValue differs from the key value it
    // replaces.
    while (ACursor.Locate(AKeyFields, AKeyValues)) {
        ACursor.Edit();
        ACursor.FieldByName(AField).SetValue(AValue);
        ACursor.Post();
    }
}

} // namespace

bool PriceUpdatesOn(int AStoredType)
{
    return AStoredType != InvestmentTypeManual;
}

int RememberedInvestmentType(int AStoredType)
{
    // Manual means no price updates; turning them back on restores this type, and a manual type
    // comes back as equity.
    return AStoredType == InvestmentTypeManual ? InvestmentTypeEquity : AStoredType;
}

void SetPositionPriceUpdates(bool AOn, int ARememberedType)
{
    TTableCursor &p = CurrentPosition();
    p.Edit();
    p.FieldByName(ColumnNames::INVESTMENT_TYPE).SetAsInteger(AOn ? ARememberedType : InvestmentTypeManual);
    p.Post();
}

void SetPositionName(const QString &AName)
{
    TTableCursor &p = CurrentPosition();
    p.Edit();
    p.FieldByName(ColumnNames::STOCK_NAME).SetAsString(AName);
    p.Post();
}

TSymbolChange ChangePositionSymbol(const QString &ANewSymbol)
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    TTableCursor &position = CurrentPosition();
    const int portfolioId = position.FieldByName(ColumnNames::PORTFOLIO_ID).AsInteger();
    const QString old = position.FieldByName(ColumnNames::SYMBOL_).AsString();
    const QString symbol = ANewSymbol.trimmed();
    // An empty answer would strip the position, its history and the symbol's links of their key.
    if (symbol == old || symbol.isEmpty())
        return TSymbolChange::Unchanged;
    // Length and the existing holding are checked before the transaction starts, so a rejected
    // symbol changes no row.
    CheckSymbolLength(symbol);
    if (PortfolioHoldsSymbol(portfolioId, symbol)) {
        Messages().ShowMessage(QStringLiteral("You already have the new symbol in this portfolio: ") + symbol);
        return TSymbolChange::AlreadyHeld;
    }
    TTransactionGuard guard(m.FDConnection1);
    const QString key = QStringLiteral("SYMBOL_");
    // Child rows are matched on the symbol alone, over whatever rows each cursor holds.
    RewriteRows(*m.FDTableTRANSACTIONS, key, { old }, key, symbol);
    RewriteRows(*m.FDTableDIVIDENDS, key, { old }, key, symbol);
    RewriteRows(*m.FDTablePOSITIONURLS, key, { old }, key, symbol);
    position.Edit();
    position.FieldByName(key).SetAsString(symbol);
    position.Post();
    guard.Commit();
    return TSymbolChange::Changed;
}

TPositionMove MovePosition(const QString &ATargetName)
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    TTableCursor &portfolios = *m.FDTablePORTFOLIOS;
    // An empty target, or one named like the portfolios cursor's current row, is left alone.
    if (ATargetName.isEmpty() || portfolios.IsEmpty()
        || ATargetName == portfolios.FieldByName(ColumnNames::PORTFOLIO_NAME).AsString())
        return TPositionMove::Unchanged;
    TTableCursor &position = CurrentPosition();
    const int oldId = position.FieldByName(ColumnNames::PORTFOLIO_ID).AsInteger();
    const int targetId = m.IdOfPortfolio(ATargetName);
    const QString symbol = position.FieldByName(ColumnNames::SYMBOL_).AsString();
    // An unknown target throws before anything is written.
    if (targetId < 0)
        throw Exception(QStringLiteral("Portfolio %1 not found").arg(ATargetName));
    if (PortfolioHoldsSymbol(targetId, symbol)) {
        Messages().ShowMessage(QStringLiteral("Unable to Move: You already have ") + symbol + QStringLiteral(" in ") + ATargetName);
        return TPositionMove::AlreadyHeld;
    }
    TTransactionGuard guard(m.FDConnection1);
    const QString key = QStringLiteral("PORTFOLIO_ID;SYMBOL_");
    // Transaction and dividend rows are matched on portfolio and symbol and take the target id;
    // position links are not rewritten here.
    RewriteRows(*m.FDTableTRANSACTIONS, key, { oldId, symbol }, QStringLiteral("PORTFOLIO_ID"), targetId);
    RewriteRows(*m.FDTableDIVIDENDS, key, { oldId, symbol }, QStringLiteral("PORTFOLIO_ID"), targetId);
    position.Edit();
    position.FieldByName(ColumnNames::PORTFOLIO_ID).SetAsInteger(targetId);
    position.Post();
    guard.Commit();
    // The position has left this portfolio: show what remains of it.
    position.Refresh();
    return TPositionMove::Moved;
}
