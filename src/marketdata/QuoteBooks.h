#pragma once
#include <QString>

class TDataModulePortfolo;
class TQuoteGrabberBase;

// Fills ABook afresh with a quote for every position of every portfolio, each in its portfolio's
// currency, whatever the view filter shows; the first portfolio and position are current after.
void LoadPositionQuotes(TQuoteGrabberBase &ABook, TDataModulePortfolo &AModule);
// Fills ABook afresh with a quote for every watch-list row, in ALocalCurrencyCode; opens the
// watch-list cursor and leaves its first row current.
void LoadWatchListQuotes(TQuoteGrabberBase &ABook, TDataModulePortfolo &AModule, const QString &ALocalCurrencyCode);
