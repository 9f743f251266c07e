#include "CurrencyRules.h"

namespace {
TCurrencyConversions GConversions;
}

void SetCurrencyConversions(const TCurrencyConversions &AConversions)
{
    GConversions = AConversions;
}

const TCurrencyConversions &CurrencyConversions()
{
    return GConversions;
}

bool IsPenceCurrency(const QString &ACurrencyCode)
{
    return ACurrencyCode.size() >= 3 && ACurrencyCode[2] >= QLatin1Char('a') && ACurrencyCode[2] <= QLatin1Char('z');
}

TMoney PenceConvertValue(const QString &ACurrencyCode, TMoney AValue)
{
    return IsPenceCurrency(ACurrencyCode) ? AValue / 100.0 : AValue;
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
    return IsPenceCurrency(ATradingCurrencyCode) ? AValue * 100.0 : AValue;
}
