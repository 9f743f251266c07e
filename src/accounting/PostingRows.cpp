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
    return p.FieldByName(QStringLiteral("ID")).AsInteger();
}

TMoney PortfolioCash()
{
    return CurrencyOrZero(DataModulePortfolo->FDTablePORTFOLIOS->FieldByName(QStringLiteral("CASH")));
}

void WritePortfolioCash(TMoney ACash)
{
    TTableCursor &p = *DataModulePortfolo->FDTablePORTFOLIOS;
    p.Edit();
    p.FieldByName(QStringLiteral("CASH")).SetAsMoney(ACash);
    p.Post();
}

void InsertCash(int APortfolioId, const QDate &ADate, const QString &ADescription, const TMoney *AReceipt,
                const TMoney *APayment, TMoney ABalance)
{
    TTableCursor &c = *DataModulePortfolo->FDTableCASH;
    c.Append();
    c.FieldByName(QStringLiteral("PORTFOLIO_ID")).SetAsInteger(APortfolioId);
    c.FieldByName(QStringLiteral("DATE_")).SetAsDate(ADate);
    c.FieldByName(QStringLiteral("DESCRIPTION")).SetAsString(ADescription);
    if (AReceipt)
        c.FieldByName(QStringLiteral("RECEIPT")).SetAsMoney(*AReceipt);
    if (APayment)
        c.FieldByName(QStringLiteral("PAYMENT")).SetAsMoney(*APayment);
    c.FieldByName(QStringLiteral("BALANCE")).SetAsMoney(ABalance);
    c.Post();
}

void ReopenCash()
{
    DataModulePortfolo->FDTableCASH->Close();
    DataModulePortfolo->FDTableCASH->Open();
}

} // namespace PostingRows
