#pragma once
#include <QObject>

template <bool AWait>
class TWorkEntry;

// Everything runs on one thread, so a key, a click or a close request can only arrive while work
// waits in a nested event loop: a request waiting for its reply, a pause between requests, a modal
// dialog. TWorkState tells the window what is on the stack, so that it refuses input that would
// re-enter the work and holds a close request until the work has ended.
//
// A close that must not wait (the user closing, a termination signal) asks the work to stop:
// every wait then ends at once and no new one starts, so the work runs out through its own
// failure paths ("not available") and the close follows.
class TWorkState : public QObject
{
    Q_OBJECT
public:
    static TWorkState &Instance();

    // Units of work on the stack (start-up, a command) and waits among them.
    int Depth() const { return FDepth; }
    int Waits() const { return FWaits; }
    bool Busy() const { return FDepth > 0 || FWaits > 0; }

    // Asks the work on the stack to stop waiting; lasts until Reset().
    void RequestStop();
    bool StopRequested() const { return FStopRequested; }
    // Lets waits run again (the held close has been honoured).
    void Reset() { FStopRequested = false; }

signals:
    // A unit of work or a wait has begun or ended (emitted at once, on the stack of the work).
    void Entered();
    void Left();
    void StopRequestedSignal();
    // The last unit of work and wait has left the stack.
    void Idle();

private:
    template <bool>
    friend class TWorkEntry;
    void Enter(bool AWait);
    void Leave(bool AWait);

    int FDepth = 0;
    int FWaits = 0;
    bool FStopRequested = false;
};

inline TWorkState &WorkState() { return TWorkState::Instance(); }

// A unit of work (start-up, a command), or with AWait work waiting in a nested event loop for
// something outside (a reply, a timer), for as long as it exists.
template <bool AWait>
class TWorkEntry
{
public:
    TWorkEntry() { WorkState().Enter(AWait); }
    ~TWorkEntry() { WorkState().Leave(AWait); }
    TWorkEntry(const TWorkEntry &) = delete;
    TWorkEntry &operator=(const TWorkEntry &) = delete;
};
using TWorkScope = TWorkEntry<false>;
using TWaitScope = TWorkEntry<true>;
