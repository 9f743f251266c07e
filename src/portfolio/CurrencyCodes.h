#pragma once
#include <QStringList>

// The fixed list of currency codes offered for a portfolio and for the local currency, in the
// order shown. Withdrawn codes stay so that old portfolios keep their selection.
const QStringList &CurrencyCodes();
// The code selected when nothing else is known.
inline const char *DefaultCurrencyCode() { return "USD"; }
