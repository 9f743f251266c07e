#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// A fixture file under tests/data, whole; the test stops when it is missing.
inline QByteArray DataFile(const QString &APath)
{
    QFile file(QStringLiteral(KIVO_SOURCE_DIR "/tests/data/") + APath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(APath));
    return file.readAll();
}
