#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one running instance per user: the first start listens on a local socket named after the
// user in the user's runtime folder; a later start connects, asks the first to show its window,
// and ends.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    // AKey names the instance; ServerNameFor() adds the user, so two users do not meet.
    explicit TSingleInstance(const QString &AKey, QObject *AParent = nullptr);
    ~TSingleInstance() override;

    // True when a running instance took the request to show itself (this start should end).
    bool HandOverToRunningInstance(int ATimeoutMs = 1000);
    // Becomes the running instance; false when the name cannot be taken.
    bool Listen();

    QString ServerName() const { return FServerName; }
    static QString ServerNameFor(const QString &AKey);

signals:
    // A later start asked this instance to show its window in normal state.
    void ShowRequested();

private:
    void NewConnection();

    QString FServerName;
    QLocalServer *FServer = nullptr;
};
