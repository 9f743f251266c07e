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
    const double factor = std::pow(10.0, ADigits);
    // nearbyint follows the default rounding mode, which rounds ties to even.
    return std::nearbyint(AValue * factor) / factor;
}
