#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// Keeps one running instance per user. The running instance holds a lock file and listens on a
// local socket, both named after the user in the user's runtime folder. A later start asks it to
// show its window and waits for its acknowledgement.
//
// The lock decides: two starts at the same moment cannot both take it, and a lock left by an
// instance that was killed is taken over at once (its process is gone), as is its socket.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class TRole {
        Running,        // this start is the running instance and listens for later starts
        HandedOver,     // a running instance acknowledged the request to show itself: end this start
        NotAnswering,   // an instance holds the lock but did not acknowledge in time
    };

    // AKey names the instance; ServerNameFor() adds the user, so two users do not meet.
    explicit TSingleInstance(const QString &AKey, QObject *AParent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock and listens, or hands over to the instance that holds it, waiting at most
    // ATimeoutMs for its acknowledgement (a starting instance may not listen yet).
    TRole Start(int ATimeoutMs = DefaultTimeoutMs);
    // Runs beside an instance that does not answer: later starts are sent to this one.
    bool StartAnyway();
    bool Listening() const { return FServer != nullptr; }

    QString ServerName() const { return FServerName; }
    static QString ServerNameFor(const QString &AKey);

    static constexpr int DefaultTimeoutMs = 3000;

signals:
    // A later start asked this instance to show its window in normal state.
    void ShowRequested();

private:
    bool Listen();
    bool HandOver(int ATimeoutMs);
    void NewConnection();

    QString FServerName;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
};
