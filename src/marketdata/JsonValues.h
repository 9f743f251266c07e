#pragma once
#include <QJsonValue>
#include <QtGlobal>

// Numbers of the services' JSON replies. A number may also arrive as text ("12.5", "5.9E-4"); it is
// read in the C locale, whatever the user's decimal separator. Anything else reads as 0.
double JsonNumber(const QJsonValue &AValue);
// A whole number within 32 bits (Unix seconds); anything else reads as 0.
qint64 JsonInteger(const QJsonValue &AValue);
