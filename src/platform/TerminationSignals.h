#pragma once
#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, `kill PID`, Ctrl+C in a terminal) become a request to close
// the program the ordinary way, delivered on the event loop. The embedded database library installs
// its own SIGTERM and SIGINT handlers when it first opens a database, and would shut the engine
// down under the running window: Install() again after a database has been opened puts these back.
class TTerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject *AParent = nullptr);
    ~TTerminationSignals() override;

    // (Re)installs the handlers; safe to call any number of times.
    void Install();
    // True while this program's handler is the one installed for ASignal.
    static bool Installed(int ASignal);

signals:
    void TerminationRequested(int ASignal);

private:
    void Deliver();

    QSocketNotifier *FNotifier = nullptr;
};
