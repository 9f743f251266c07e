#include "JsonValues.h"
#include <QLocale>
#include <QString>
#include <climits>
#include <cmath>

double JsonNumber(const QJsonValue &AValue)
{
    double v = 0;
    if (AValue.isDouble()) {
        v = AValue.toDouble();
    } else if (AValue.isString()) {
        bool ok = false;
        v = QLocale::c().toDouble(AValue.toString().trimmed(), &ok);
        if (!ok)
            v = 0;
    }
    return std::isfinite(v) ? v : 0;
}

qint64 JsonInteger(const QJsonValue &AValue)
{
    if (!AValue.isDouble())
        return 0;
    const double v = AValue.toDouble();
    // A 32-bit value: a time stamp in milliseconds is not taken for a date some 50,000 years ahead.
    if (!std::isfinite(v) || v != std::floor(v) || v < double(INT_MIN) || v > double(INT_MAX))
        return 0;
    return qint64(v);
}
