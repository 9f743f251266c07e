#pragma once

class TDataModulePortfolo;

// The accounting rules of the data module's cursors and the figures derived from stored rows.

// Hooks the rules onto AModule's cursors: deleting a portfolio deletes its positions (those the view
// filter hides too), deleting a position deletes its transactions and dividends, and posting a
// position values it in its portfolio's currency.
void InstallPositionRules(TDataModulePortfolo &AModule);

// The current position's quantity, cost, sales and realised gain from its transactions.
void RecalculatePositionTransactionTotals(TDataModulePortfolo &AModule);
// The running balances of the current portfolio's cash rows and its cash total, in one transaction.
void RecalculateCashBalances(TDataModulePortfolo &AModule);
// Deletes the current position (asking first while it is still held), or, with ADeleteAll, every
// sold position and every sold lot of every portfolio in one transaction.
void DeletePosition(TDataModulePortfolo &AModule, bool ADeleteAll);
