#pragma once

class TQuoteGrabberBase;
class TTableCursor;

// Sees every row of a price write-back just before and just after its quote is written.
class TPriceWriteObserver
{
public:
    virtual ~TPriceWriteObserver() = default;
    virtual void BeforeWrite(TTableCursor &ARow) = 0;
    virtual void AfterWrite(TTableCursor &ARow) = 0;
};

// Writes the quotes of the portfolio book into every position of every portfolio (all positions,
// whatever the view filter) inside one database transaction, then restores the view filter and the
// current portfolio (by ID) and position (by SYMBOL_). An error rolls the whole write-back back
// (with the prices' times) and is raised again. Each write-back lowers the book's AfterPageLoadInterval
// by 500 while it is above 1000.
void WriteQuotesToPositions(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly, TPriceWriteObserver *AObserver = nullptr);

// Writes the quotes of the watch-list book into every row of its cursor inside one database
// transaction; the current item stays current. An error rolls the whole write-back back (with the
// prices' times) and is raised again.
void WriteQuotesToWatchList(TQuoteGrabberBase &AQuoteGrabber, bool PricesOnly, TPriceWriteObserver *AObserver = nullptr);

// The watch list's update: the run over its book and, when the run completed, the write-back. A
// stopped run writes nothing. True when written.
bool UpdateWatchListPrices(TQuoteGrabberBase &AQuoteGrabber, TPriceWriteObserver *AObserver = nullptr);
