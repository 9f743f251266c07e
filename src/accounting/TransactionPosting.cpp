#include "TransactionPosting.h"
#include "PostingRows.h"
#include "LotMatching.h"
#include "store/DataModule.h"
#include "store/Helpers.h"
#include "base/MessageService.h"
#include "base/NumberFormat.h"
#include "PositionRules.h"
#include <QLocale>
#include <cmath>

using namespace PostingRows;

namespace {


QString QuantityText(double AQuantity)
{
    return FloatToStr(AQuantity);
}

// The position of the Save: the existing one, or a new row stored and found again.
void LocateOrCreatePosition(int APortfolioId, const QString &ASymbol, const QString &AName,
                            const TNewPositionValues &AValues)
{
    TTableCursor &positions = *DataModulePortfolo->FDTablePOSITIONS;
    const QString key = QStringLiteral("PORTFOLIO_ID;SYMBOL_");
    if (positions.Locate(key, { APortfolioId, ASymbol }))
        return;
    try {
        positions.Append();
        positions.FieldByName(ColumnNames::PORTFOLIO_ID).SetAsInteger(APortfolioId);
        positions.FieldByName(ColumnNames::SYMBOL_).SetAsString(ASymbol);
        positions.FieldByName(ColumnNames::STOCK_NAME).SetAsString(AName);
        positions.FieldByName(ColumnNames::LAST_).SetAsFloat(AValues.Last);
        positions.FieldByName(ColumnNames::QUANTITY).SetAsFloat(0);
        positions.FieldByName(ColumnNames::TODAY_CHANGE).SetAsFloat(0);
        positions.FieldByName(ColumnNames::PURCHASES).SetAsFloat(0);
        positions.FieldByName(ColumnNames::SECTOR).SetAsString(AValues.Sector);
        positions.FieldByName(ColumnNames::NOTES).SetAsString(AValues.Notes);
        positions.FieldByName(ColumnNames::CURRENCY_CODE).SetAsString(AValues.CurrencyCode);
        positions.Post();
        positions.Close();
        positions.Open();
        if (!positions.Locate(key, { APortfolioId, ASymbol }))
            throw Exception(QStringLiteral("An error occured posting the Position record"));
    } catch (const Exception &e) {
        positions.Cancel();
        throw EPositionNotStored(QStringLiteral("ERROR: ") + e.Message());
    } catch (const std::exception &e) {
        positions.Cancel();
        throw EPositionNotStored(QStringLiteral("ERROR: ") + QString::fromLocal8Bit(e.what()));
    }
}

struct TTransactionRow
{
    QString Symbol;
    QDate Date;
    QString Activity;
    double Quantity = 0;
    double Price = 0;
    TMoney Tax;
    TMoney Commission;
    bool HasCost = false;
    TMoney Cost;
    bool HasProceeds = false;
    TMoney Proceeds;
    bool HasRealised = false;
    TMoney Realised;
    double CurrentHolding = 0;
    TMoney HoldingCost;
};

void InsertTransactionRow(int APortfolioId, const TTransactionRow &ARow)
{
    TTableCursor &t = *DataModulePortfolo->FDTableTRANSACTIONS;
    t.Append();
    t.FieldByName(ColumnNames::PORTFOLIO_ID).SetAsInteger(APortfolioId);
    t.FieldByName(ColumnNames::SYMBOL_).SetAsString(ARow.Symbol);
    t.FieldByName(ColumnNames::DATE_).SetAsDate(ARow.Date);
    t.FieldByName(ColumnNames::ACTIVITY).SetAsString(ARow.Activity);
    t.FieldByName(ColumnNames::QUANTITY).SetAsFloat(ARow.Quantity);
    t.FieldByName(ColumnNames::PRICE).SetAsFloat(ARow.Price);
    t.FieldByName(ColumnNames::TAX).SetAsMoney(ARow.Tax);
    t.FieldByName(ColumnNames::COMMISSION).SetAsMoney(ARow.Commission);
    if (ARow.HasCost)
        t.FieldByName(ColumnNames::COST).SetAsMoney(ARow.Cost);
    if (ARow.HasProceeds)
        t.FieldByName(ColumnNames::PROCEEDS).SetAsMoney(ARow.Proceeds);
    if (ARow.HasRealised)
        t.FieldByName(ColumnNames::REALISED_GAIN).SetAsMoney(ARow.Realised);
    t.FieldByName(ColumnNames::CURRENT_HOLDING).SetAsFloat(ARow.CurrentHolding);
    t.FieldByName(ColumnNames::HOLDING_COST).SetAsMoney(ARow.HoldingCost);
    t.Post();
}

// The end of every Save: fresh cash and transaction rows, then the position's totals.
void FinishSave()
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    ReopenCash();
    m.FDTableTRANSACTIONS->Close();
    m.FDTableTRANSACTIONS->Open();
    RecalculatePositionTransactionTotals(m);
}

} // namespace

QStringList TransactionKindTexts()
{
    return { QStringLiteral("Buy"), QStringLiteral("Sell"), QStringLiteral("Rights Issue"),
             QStringLiteral("Invest Dividend"), QStringLiteral("Return of Capital") };
}

void CheckSymbolLength(const QString &ASymbol)
{
    if (ASymbol.size() > MaxSymbolLength)
        throw Exception(QStringLiteral("The symbol %1 is too long: a symbol has at most %2 characters.")
                            .arg(ASymbol).arg(MaxSymbolLength));
}

TMoney TransactionTotal(int AKind, TMoney AAmount, TMoney ACommission, TMoney ATax)
{
    return AKind == tkSell ? AAmount - ACommission - ATax : AAmount + ACommission + ATax;
}

qint64 HoldingAfterSplit(double AQuantity, int ASplit, int AFor)
{
    if (AFor == 0)
        return 0;
    return qint64(std::trunc(AQuantity * ASplit / AFor));
}

QString MoneyText(TMoney AValue)
{
    return FloatToStr(AValue.ToDouble());
}

bool TryStrToMoney(const QString &AText, TMoney &AValue)
{
    double d = 0;
    if (!TryStrToFloat(AText, d))
        return false;
    AValue = TMoney::FromDouble(d);
    return true;
}

TMoney StrToMoney(const QString &AText)
{
    return TMoney::FromDouble(StrToFloat(AText));
}

void PostTransaction(const TTransactionEntry &AEntry, const TNewPositionValues &ANewPosition)
{
    if (AEntry.Kind < tkBuy || AEntry.Kind > tkReturnOfCapital)
        throw Exception(QStringLiteral("Option not currently supported"));
    CheckSymbolLength(AEntry.Symbol);
    TDataModulePortfolo &m = *DataModulePortfolo;
    const int portfolioId = CurrentPortfolioId();
    TTransactionGuard guard(m.FDConnection1);

    LocateOrCreatePosition(portfolioId, AEntry.Symbol, AEntry.Name, ANewPosition);

    TMoney cash = PortfolioCash();
    const QString itemText = TransactionKindTexts().value(AEntry.Kind);
    const QString tail = QLatin1Char(' ') + AEntry.Symbol + QLatin1Char(' ') + AEntry.Name;
    TTransactionRow row;
    row.Symbol = AEntry.Symbol;
    row.Date = AEntry.Date;
    row.Price = AEntry.Price;
    row.Tax = AEntry.Tax;
    row.Commission = AEntry.Commission;

    switch (AEntry.Kind) {
    case tkSell: {
        const TSaleMatch match = MatchSale(AEntry.Quantity, AEntry.Date, AEntry.CapitalGainMethod);
        const double quantity = WholeNumberRule(AEntry.Quantity);
        row.Activity = QStringLiteral("Sell");
        row.Quantity = -quantity;
        row.HasCost = true;
        row.Cost = -match.MatchedCost;
        row.HasProceeds = true;
        row.Proceeds = AEntry.Total;
        row.HasRealised = true;
        row.Realised = AEntry.Total - match.MatchedCost;
        InsertTransactionRow(portfolioId, row);
        cash += AEntry.Total;
        InsertCash(portfolioId, AEntry.Date, QStringLiteral("Sale of ") + QuantityText(quantity) + tail, &AEntry.Total,
                   nullptr, cash);
        break;
    }
    case tkReturnOfCapital: {
        TTableCursor &lots = *m.FDTableTRANSACTIONS;
        {
            TControlsDisabled quiet{ &lots };
            for (int r = 0; r < lots.RecordCount(); ++r) {
                lots.MoveToRow(r);
                ReduceLotCost(lots, AEntry.Price, AEntry.StockCurrencyCode);
            }
        }
        row.Activity = itemText;
        row.Quantity = 0;
        row.HasCost = true;
        row.Cost = -AEntry.Total;
        InsertTransactionRow(portfolioId, row);
        cash += AEntry.Total;
        InsertCash(portfolioId, AEntry.Date, itemText + QLatin1Char(' ') + QuantityText(AEntry.Quantity) + tail,
                   &AEntry.Total, nullptr, cash);
        break;
    }
    default:   // purchase, rights issue, invested dividend
        row.Activity = itemText;
        row.Quantity = AEntry.Quantity;
        row.HasCost = true;
        row.Cost = AEntry.Total;
        row.CurrentHolding = AEntry.Quantity;
        row.HoldingCost = AEntry.Total;
        InsertTransactionRow(portfolioId, row);
        cash -= AEntry.Total;
        InsertCash(portfolioId, AEntry.Date, itemText + QLatin1Char(' ') + QuantityText(AEntry.Quantity) + tail,
                   nullptr, &AEntry.Total, cash);
        break;
    }
    WritePortfolioCash(cash);
    FinishSave();
    guard.Commit();
}

void PostSplit(const TSplitEntry &AEntry)
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    TTableCursor &position = *m.FDTablePOSITIONS;
    if (!position.Active() || position.IsEmpty())
        throw Exception(QStringLiteral("No position is selected"));
    const double quantity = FloatOrZero(position.FieldByName(ColumnNames::QUANTITY));
    if (quantity == 0)
        throw Exception(QStringLiteral("The holding is zero: there is nothing to split."));
    const int portfolioId = CurrentPortfolioId();
    const QString symbol = position.FieldByName(ColumnNames::SYMBOL_).AsString();
    const double factor = double(AEntry.HoldingAfter) / quantity;
    TTransactionGuard guard(m.FDConnection1);

    TTableCursor &rows = *m.FDTableTRANSACTIONS;
    {
        TControlsDisabled quiet{ &rows };
        for (int r = 0; r < rows.RecordCount(); ++r) {
            rows.MoveToRow(r);
            const double q = FloatOrZero(rows.FieldByName(ColumnNames::QUANTITY));
            const double held = FloatOrZero(rows.FieldByName(ColumnNames::CURRENT_HOLDING));
            rows.Edit();
            rows.FieldByName(ColumnNames::QUANTITY).SetAsFloat(q * factor);
            rows.FieldByName(ColumnNames::CURRENT_HOLDING).SetAsFloat(held * factor);
            rows.Post();
        }
    }

    TTransactionRow row;
    row.Symbol = symbol;
    row.Date = AEntry.Date;
    row.Activity = QStringLiteral("Split %1:%2").arg(AEntry.Split).arg(AEntry.For);
    row.HasProceeds = true;
    row.Proceeds = AEntry.FractionProceeds;
    row.HasRealised = true;
    row.Realised = AEntry.FractionProceeds;
    InsertTransactionRow(portfolioId, row);
    FinishSave();
    guard.Commit();
}

bool DeleteTransaction()
{
    TDataModulePortfolo &m = *DataModulePortfolo;
    TTableCursor &rows = *m.FDTableTRANSACTIONS;
    if (!rows.Active() || rows.IsEmpty())
        return false;
    const QDate date = rows.FieldByName(ColumnNames::DATE_).AsDate();
    if (Messages().MessageDlg(QStringLiteral("Confirm that you want to delete Transaction: ")
                                  + QLocale().toString(date, QLocale::ShortFormat),
                              TMsgDlgType::Information, mbYes | mbCancel) != mrYes)
        return false;
    {
        TTransactionGuard guard(m.FDConnection1);
        rows.Delete();
        RecalculatePositionTransactionTotals(m);
        guard.Commit();
    }
    Messages().ShowMessage(QStringLiteral("Transaction deleted. You may need to adjust your cash transactions"));
    return true;
}
