/*
 * Keeps one process-wide pair of conversion functions between a trading currency and the
 * portfolio's base currency. The free conversion functions call a member when it is set and the
 * pence-only fallback when it is empty; InstallCurrencyConversions builds the pair around a
 * converter.
 */
#include "CurrencyRules.h"
#include "marketdata/CurrencyConverter.h"
#include <QPointer>

namespace {
TCurrencyConversions GConversions;
}

void SetCurrencyConversions(const TCurrencyConversions &AConversions)
{
    GConversions = AConversions;
}

void InstallCurrencyConversions(TCurrencyConverter *AConverter)
{
    // The guarded pointer turns null when the converter is destroyed, so the installed functions
    // fall back to the pence step instead of calling it.
    QPointer<TCurrencyConverter> converter = AConverter;
    TCurrencyConversions conversions;
    conversions.ToPortfolioCurrency = [converter](const QString &ABase, const QString &ACode, TMoney AValue) {
        return converter ? converter->ToPortfolioCurrency(ABase, ACode, AValue) : PenceConvertValue(ACode, AValue);
    };
    conversions.ToCurrencyPrice = [converter](const QString &ABase, const QString &ACode, TMoney AValue) {
        return converter ? converter->ToCurrencyPrice(ABase, ACode, AValue)
                         : (IsPenceCurrency(ACode) ? AValue * 100.0 : AValue);
    };
    SetCurrencyConversions(conversions);
}

const TCurrencyConversions &CurrencyConversions()
{
    return GConversions;
}

bool IsPenceCurrency(const QString &ACurrencyCode)
{
    return TCurrencyConverter::IsPenceCode(ACurrencyCode);
}

TMoney PenceConvertValue(const QString &ACurrencyCode, TMoney AValue)
{
    return TCurrencyConverter::PenceConvertValue(ACurrencyCode, AValue);
}

TMoney ToPortfolioCurrency(const QString &ABaseCurrencyCode, const QString &ATradingCurrencyCode, TMoney AValue)
{
    if (GConversions.ToPortfolioCurrency)
        return GConversions.ToPortfolioCurrency(ABaseCurrencyCode, ATradingCurrencyCode, AValue);
    return PenceConvertValue(ATradingCurrencyCode, AValue);
}

TMoney ToCurrencyPrice(const QString &ABaseCurrencyCode, const QString &ATradingCurrencyCode, TMoney AValue)
{
    if (GConversions.ToCurrencyPrice)
        return GConversions.ToCurrencyPrice(ABaseCurrencyCode, ATradingCurrencyCode, AValue);
    // A pence code scales the price by 100, so 5.00 becomes 500.00; other codes pass unchanged.
    return IsPenceCurrency(ATradingCurrencyCode) ? AValue * 100.0 : AValue;
}
