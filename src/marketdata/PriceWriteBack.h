#pragma once

class TQuoteGrabberBase;

// Writes the quotes of the portfolio book into every position of every portfolio (all positions,
// whatever the view filter) inside one database transaction, then restores the view filter and the
// current portfolio (by ID) and position (by SYMBOL_). An error rolls the whole write-back back
// (with the prices' times) and is raised again. Each write-back lowers the book's AfterPageLoadInterval
// by 500 while it is above 1000.
void WriteQuotesToPositions(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly);
