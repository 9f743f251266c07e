#pragma once
#include "ui/accounting/CashFrame.h"

class TCurrencyConverter;
class TFormKivoPorfolioMain;

// Gives the main window's accounting commands (transactions, position totals, cash adjustment,
// position properties and deletion) their handlers and makes them available.
void BindAccountingCommands(TFormKivoPorfolioMain *AForm);
// The cash view's commands that open the accounting dialogs and recalculate the balances.
TCashCommands AccountingCashCommands(TFormKivoPorfolioMain *AForm);
// Makes AConverter (the portfolio quote book's) the one the accounting rules convert with.
void InstallCurrencyConversions(TCurrencyConverter *AConverter);
