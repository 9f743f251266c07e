#pragma once

class TCursorModel;
class TQuoteGrabberBase;

// On a grid over the table of ABook (positions or watch list): the tooltip of each LAST_ cell says
// when that price was fetched, and a price older than the preferences' stale-price days is marked.
// Prices entered by hand are neither.
void ShowPriceAges(TCursorModel &AModel, const TQuoteGrabberBase &ABook);
