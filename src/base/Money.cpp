#include "Money.h"
#include "Errors.h"
#include <cmath>

TMoney TMoney::FromDouble(double AValue)
{
    const double scaled = std::nearbyint(AValue * double(Scale));
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw EConvertError(QStringLiteral("Money value out of range: %1").arg(AValue));
    return FromRaw(qint64(scaled));
}

QString TMoney::ToString() const
{
    const qint64 whole = FValue / Scale;
    const qint64 frac = qAbs(FValue % Scale);
    const QString sign = (FValue < 0 && whole == 0) ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') + QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
}

double RoundToScale(double AValue, int ADigits)
{
    if (!std::isfinite(AValue))
        return AValue;
    // Every value read from a decimal column passes here: no pow() for the usual scales.
    static constexpr double KPowers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10 };
    const double factor = ADigits >= 0 && ADigits <= 10 ? KPowers[ADigits] : std::pow(10.0, ADigits);
    // nearbyint follows the default rounding mode, which rounds ties to even.
    return std::nearbyint(AValue * factor) / factor;
}
