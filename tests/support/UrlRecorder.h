#pragma once
#include <QList>
#include <QObject>
#include <QUrl>

// Takes the addresses the desktop would be asked to open (QDesktopServices::setUrlHandler with
// the slot "Open"), so that tests open nothing.
class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl &AUrl) { Urls << AUrl; }
};
