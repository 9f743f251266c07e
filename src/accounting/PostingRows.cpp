#include "PostingRows.h"
#include "store/DataModule.h"
#include "base/Errors.h"
#include "store/Helpers.h"

namespace PostingRows {

int CurrentPortfolioId()
{
    TTableCursor &p = *DataModulePortfolo->FDTablePORTFOLIOS;
    if (!p.Active() || p.IsEmpty())
        throw Exception(QStringLiteral("No portfolio is selected"));
    return p.FieldByName(ColumnNames::ID).AsInteger();
}

TMoney PortfolioCash()
{
    return CurrencyOrZero(DataModulePortfolo->FDTablePORTFOLIOS->FieldByName(ColumnNames::CASH));
}

void WritePortfolioCash(TMoney ACash)
{
    TTableCursor &p = *DataModulePortfolo->FDTablePORTFOLIOS;
    p.Edit();
    p.FieldByName(ColumnNames::CASH).SetAsMoney(ACash);
    p.Post();
}

void InsertCash(int APortfolioId, const QDate &ADate, const QString &ADescription, const TMoney *AReceipt,
                const TMoney *APayment, TMoney ABalance)
{
    TTableCursor &c = *DataModulePortfolo->FDTableCASH;
    c.Append();
    c.FieldByName(ColumnNames::PORTFOLIO_ID).SetAsInteger(APortfolioId);
    c.FieldByName(ColumnNames::DATE_).SetAsDate(ADate);
    c.FieldByName(ColumnNames::DESCRIPTION).SetAsString(ADescription);
    if (AReceipt)
        c.FieldByName(ColumnNames::RECEIPT).SetAsMoney(*AReceipt);
    if (APayment)
        c.FieldByName(ColumnNames::PAYMENT).SetAsMoney(*APayment);
    c.FieldByName(ColumnNames::BALANCE).SetAsMoney(ABalance);
    c.Post();
}

void ReopenCash()
{
    DataModulePortfolo->FDTableCASH->Close();
    DataModulePortfolo->FDTableCASH->Open();
}

} // namespace PostingRows
