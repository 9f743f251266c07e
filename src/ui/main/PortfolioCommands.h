#pragma once

struct TMainContext;

// Binds the portfolio commands: add, edit and delete a portfolio, clear the flags and recalculate
// the totals.
void BindPortfolioCommands(const TMainContext &AContext);
