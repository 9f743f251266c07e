/*
 * Turns SIGTERM, SIGINT and SIGHUP into TerminationRequested signals on the event loop. The
 * handler writes each signal's number as one byte into a process-wide pipe, and a socket notifier
 * on the read end calls Deliver. The destructor restores default handling and closes the pipe.
 */
#include "TerminationSignals.h"
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int KSignals[] = { SIGTERM, SIGINT, SIGHUP };
// The handler may only do async-signal-safe work: it writes the signal's number into a pipe that
// the event loop reads.
int GPipe[2] = { -1, -1 };

void Handler(int ASignal)
{
    const int saved = errno;
    const char number = char(ASignal);
    if (GPipe[1] >= 0)
        (void)!::write(GPipe[1], &number, 1);
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject *AParent) : QObject(AParent)
{
    // The pipe is non-blocking, so the handler never blocks on a full pipe and Deliver's loop ends
    // once the pipe is empty. A pipe made by an earlier instance is reused.
    if (GPipe[0] < 0 && ::pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        GPipe[0] = GPipe[1] = -1;
    if (GPipe[0] >= 0) {
        FNotifier = new QSocketNotifier(GPipe[0], QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::Deliver);
    }
    Install();
}

TTerminationSignals::~TTerminationSignals()
{
    // Only signals still handled here are reset, so a handler installed later by other code stays
    // in place.
    for (int s : KSignals)
        if (Installed(s))
            ::signal(s, SIG_DFL);
    delete FNotifier;
    for (int &fd : GPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TTerminationSignals::Install()
{
    if (GPipe[1] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : KSignals)
        ::sigaction(s, &action, nullptr);
}

bool TTerminationSignals::Installed(int ASignal)
{
    struct sigaction current = {};
    return ::sigaction(ASignal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
        && current.sa_handler == Handler;
}

void TTerminationSignals::Deliver()
{
    char numbers[16];
    ssize_t n;
    while ((n = ::read(GPipe[0], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit TerminationRequested(int(numbers[i]));
}
