#pragma once
#include "base/Money.h"
#include <QDate>
#include <QString>
#include <QStringList>

QStringList DividendKindTexts();   // "Dividend", "Interest", "Other"
QStringList CashKindTexts();       // "Receipt", "Payment"

// A dividend, interest or other income of the current position.
struct TDividendEntry
{
    QString Kind = QStringLiteral("Dividend");
    QDate Date;
    TMoney Gross;
    TMoney Tax;
    TMoney Net;
    double ReinvestedShares = 0;   // 0: paid in cash
};

// A free receipt or payment of the current portfolio.
struct TCashEntry
{
    QDate Date;
    QString Description;
    bool Receipt = false;
    TMoney Amount;
};

// Each posting is one database transaction on the current portfolio and position.
void PostDividend(const TDividendEntry &AEntry);
// Returns the portfolio's new cash figure.
TMoney PostCashItem(const TCashEntry &AEntry);
// Writes the difference to ANewBalance as an adjustment dated ADate; false (nothing written)
// when the balance already is ANewBalance.
bool AdjustCashBalance(TMoney ANewBalance, const QDate &ADate);
// Replaces the current portfolio's cash rows dated up to ADate (inclusive) by one opening balance.
void CondenseCash(const QDate &ADate);
// The same for every portfolio, first to last.
void CondenseCashAllPortfolios(const QDate &ADate);
// Deletes the current cash row.
void DeleteCashRow();
