#pragma once
#include "base/Money.h"
#include <QString>
#include <functional>

class TCurrencyConverter;

// The conversions the accounting rules need from the portfolio quote book's currency converter.
// The program installs that converter at start; without one, amounts pass with factor 1 apart from
// the pence step, which is what the converter itself does when it has no rate.
using TCurrencyConversion = std::function<TMoney(const QString &ABaseCurrencyCode, const QString &ATradingCurrencyCode, TMoney AValue)>;

struct TCurrencyConversions
{
    TCurrencyConversion ToPortfolioCurrency;   // trading currency -> base
    TCurrencyConversion ToCurrencyPrice;       // base -> trading currency
};

// Installs the conversions in force (either may be empty: the fallback is used for it).
void SetCurrencyConversions(const TCurrencyConversions &AConversions);
const TCurrencyConversions &CurrencyConversions();
// Makes AConverter the one the accounting rules convert with, for as long as it exists.
void InstallCurrencyConversions(TCurrencyConverter *AConverter);

TMoney ToPortfolioCurrency(const QString &ABaseCurrencyCode, const QString &ATradingCurrencyCode, TMoney AValue);
TMoney ToCurrencyPrice(const QString &ABaseCurrencyCode, const QString &ATradingCurrencyCode, TMoney AValue);

// A sub-unit code (GBp, GBX, ZAc, ILA, ...) counts in hundredths of its main currency.
bool IsPenceCurrency(const QString &ACurrencyCode);
TMoney PenceConvertValue(const QString &ACurrencyCode, TMoney AValue);
