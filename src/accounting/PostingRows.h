#pragma once
#include "base/Money.h"
#include <QDate>
#include <QString>

// Row writers shared by the postings, on the data module's cursors.
namespace PostingRows {

// ID of the current portfolio; throws when there is none.
int CurrentPortfolioId();
// The current portfolio's CASH (null as 0).
TMoney PortfolioCash();
// Puts ACash into the current portfolio's CASH and posts.
void WritePortfolioCash(TMoney ACash);
// Inserts a CASH row; RECEIPT and PAYMENT are written only when given.
void InsertCash(int APortfolioId, const QDate &ADate, const QString &ADescription, const TMoney *AReceipt,
                const TMoney *APayment, TMoney ABalance);
// Closes and reopens the cash cursor.
void ReopenCash();

} // namespace PostingRows
