#pragma once
#include "base/Errors.h"
#include "base/Money.h"
#include <QDate>
#include <QString>
#include <QStringList>

// Kinds of the transaction dialog's list, by item index.
enum TTransactionKind : int {
    tkBuy = 0,
    tkSell = 1,
    tkRightsIssue = 2,
    tkInvestDividend = 3,
    tkReturnOfCapital = 4,
};
QStringList TransactionKindTexts();   // "Buy", "Sell", "Rights Issue", "Invest Dividend", "Return of Capital"

// The quote-record figures a new position starts with.
struct TNewPositionValues
{
    double Last = 0;
    QString Sector;
    QString Notes;
    QString CurrencyCode;
};

// What the user entered on the "Buy/Sell" tab, parsed.
struct TTransactionEntry
{
    QString Symbol;
    QString Name;
    int Kind = tkBuy;
    QDate Date;
    double Quantity = 0;
    double Price = 0;
    TMoney Commission;
    TMoney Tax;
    TMoney Total;
    int CapitalGainMethod = 0;     // the options' choice at the moment of the sale
    QString StockCurrencyCode;     // trading currency, for a return of capital
};

// What the user entered on the "Split" tab.
struct TSplitEntry
{
    QDate Date;
    int Split = 2;
    int For = 1;
    qint64 HoldingAfter = 0;
    TMoney FractionProceeds;
};

// The position of a Save could not be stored or found again; Message() reads "ERROR: " + reason.
class EPositionNotStored : public Exception
{
public:
    using Exception::Exception;
};

// SYMBOL_ holds 16 characters; a longer symbol is refused before anything is written.
constexpr int MaxSymbolLength = 16;
void CheckSymbolLength(const QString &ASymbol);

// Total of the dialog: amount - commission - tax for a sale, the sum for every other kind.
TMoney TransactionTotal(int AKind, TMoney AAmount, TMoney ACommission, TMoney ATax);
// Holding after a split of ASplit for AFor, truncated to whole units (a large holding times a
// large split does not fit an int).
qint64 HoldingAfterSplit(double AQuantity, int ASplit, int AFor);
// Money text: general format without trailing zeros, in the user's locale.
QString MoneyText(TMoney AValue);
// Money of a text in the user's locale: false when it is not a number / EConvertError.
bool TryStrToMoney(const QString &AText, TMoney &AValue);
TMoney StrToMoney(const QString &AText);

// Posts a purchase, sale, rights issue, invested dividend or return of capital in the current
// portfolio, creating the position when the symbol is new, as one database transaction.
// Throws EPositionNotStored when the new position cannot be stored.
void PostTransaction(const TTransactionEntry &AEntry, const TNewPositionValues &ANewPosition);
// Posts a split of the current position, as one database transaction.
void PostSplit(const TSplitEntry &AEntry);
// Deletes the current transaction after asking; true when deleted.
bool DeleteTransaction();
