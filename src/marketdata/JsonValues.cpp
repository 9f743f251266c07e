#include "JsonValues.h"
#include <QLocale>
#include <QString>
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
    if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9.0e15)
        return 0;
    return qint64(v);
}
