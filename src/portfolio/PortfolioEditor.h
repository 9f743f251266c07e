#pragma once
#include <QString>
#include <QStringList>

// What the add/edit portfolio dialog saves.
struct TPortfolioInput
{
    QString Name;
    QString CurrencyCode;
    QString Exchange;   // free text; its part before the first blank is the default suffix
};

// Entries of the exchange box: YAHOO, two blanks, TRADINGVIEW, one per exchange row in order.
QStringList ExchangeListEntries();

// True when a portfolio is named exactly AName (letter case counts).
bool PortfolioNameExists(const QString &AName);

// Saves the dialog's input. Adding refuses an exact duplicate name (message, false, nothing
// written), otherwise appends the portfolio with its "Opening Balance" cash row; both modes then
// write name, currency and exchange into the current portfolio row.
bool SavePortfolio(bool AIsNewPortfolio, const TPortfolioInput &AInput);

// Asks, then deletes the current portfolio with everything in it; false when not confirmed.
bool DeleteCurrentPortfolio();

// Empties FLAG of every position of the current portfolio, or of every portfolio (starting from
// the first) when AAllPortfolios. Sees every position whatever the view filter.
void ClearPositionFlags(bool AAllPortfolios);
