#pragma once
#include "ui/accounting/CashFrame.h"

struct TMainContext;

// Binds the accounting commands: transactions, position totals, cash adjustment, position
// properties and deletion.
void BindAccountingCommands(const TMainContext &AContext);
// The cash view's commands that open the accounting dialogs and recalculate the balances.
TCashCommands AccountingCashCommands(const TMainContext &AContext);
