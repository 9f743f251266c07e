#pragma once
#include "base/Money.h"
#include <QDate>
#include <QString>

class TTableCursor;

// Capital-gain methods, the item indexes of the options' choice.
enum TCapitalGainMethod : int {
    cgFIFO = 0,
    cgLIFO = 1,
    cgPooled = 2,
    cgPooled30DayLIFO = 3,
};

// Running figures of one sale.
struct TSaleMatch
{
    double Quantity = 0;          // units to sell, as typed
    QDate SaleDate;
    double MatchedQuantity = 0;   // units taken by the in-order step
    TMoney MatchedCost;           // cost taken by both steps
    double ToSell = 0;            // pooled step: units spread over the pool
    double Pool = 0;              // pooled step: the position's stored quantity
};

// Matches a sale against the lots of the current position (the data module's transactions
// cursor), posting each changed lot, and returns the matched quantity and cost.
TSaleMatch MatchSale(double AQuantity, const QDate &ASaleDate, int AMethod);

// The per-row steps, on the current row of ALots.
void MatchLotInOrder(TTableCursor &ALots, TSaleMatch &AMatch);
void MatchLotPooled(TTableCursor &ALots, TSaleMatch &AMatch);
// Return of capital: lowers the cost of what the lot still holds by holding x per-unit amount.
void ReduceLotCost(TTableCursor &ALots, double APerUnitAmount, const QString &ATradingCurrencyCode);

// Sale quantities and position sums within 0.001 of a whole number are taken as that number.
double WholeNumberRule(double AQuantity);
