#pragma once

class TPriceWriteObserver;
struct TMainContext;

// Binds the price commands: the update run of every position ("Update Prices", F5, and the
// "Update Data" menu item) and the update of the current position.
void BindPriceCommands(const TMainContext &AContext);

// Writes the positions' quote book into every position in one transaction, then the totals
// follow, also when the write-back stopped part way.
// AObserver (may be null) sees every position written.
void WritePortfolioPrices(const TMainContext &AContext, bool PricesOnly, TPriceWriteObserver *AObserver = nullptr);
