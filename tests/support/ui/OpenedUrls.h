#pragma once
#include <QObject>
#include <QStringList>
#include <QUrl>

// While it lives, addresses handed to the desktop (OpenURL) are recorded here instead of starting
// a browser.
class TOpenedUrls : public QObject
{
    Q_OBJECT
public:
    TOpenedUrls();
    ~TOpenedUrls() override;

    QStringList Urls;

public slots:
    void Open(const QUrl &AUrl) { Urls << AUrl.toString(); }
};
