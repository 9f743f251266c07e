#include "BenchTools.h"
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int BenchRuns(int ADefault)
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("KIVO_BENCH_RUNS", &ok);
    // A missing, non-numeric or non-positive value falls back to ADefault, so "0" gives the
    // default.
    return ok && runs > 0 ? runs : ADefault;
}

// Skips failed, negative measurements: 12, −1, 9 give 9. Returns −1 if every run failed or ARuns
// is not positive.
double BestOf(int ARuns, const std::function<double()> &AMeasure)
{
    double best = -1;
    for (int i = 0; i < ARuns; ++i) {
        const double ms = AMeasure();
        if (ms >= 0 && (best < 0 || ms < best))
            best = ms;
    }
    return best;
}

double TimeMs(const std::function<void()> &AWork)
{
    QElapsedTimer timer;
    timer.start();
    AWork();
    return timer.nsecsElapsed() / 1e6;
}

namespace {
double NowMs()
{
    timespec t;
    // A monotonic clock, unaffected by changes to the wall clock.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
} // namespace

TChildRun RunChild(const QString &AProgram, const QStringList &AArguments, const TChildOptions &AOptions)
{
    TChildRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        qFatal("pipe: %s", std::strerror(errno));
    // Arguments and environment are converted before the fork, so the child only opens,
    // duplicates, sets the environment and execs.
    std::vector<QByteArray> args{ AProgram.toLocal8Bit() };
    for (const QString &a : AArguments)
        args.push_back(a.toLocal8Bit());
    std::vector<QByteArray> env;
    for (const QString &e : AOptions.Environment)
        env.push_back(e.toLocal8Bit());

    const double start = NowMs();
    const pid_t pid = fork();
    if (pid < 0)
        qFatal("fork: %s", std::strerror(errno));
    if (pid == 0) {
        // stdin reads nothing; stdout and stderr go together into the pipe or are thrown away.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        if (AOptions.DiscardOutput) {
            dup2(null, 1);
            dup2(null, 2);
        } else {
            dup2(pipeEnds[1], 1);
            dup2(pipeEnds[1], 2);
        }
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        for (QByteArray &e : env)
            putenv(e.data());
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec fails; 127 is the exit code shells give for a command that could
        // not run.
        _exit(127);
    }
    // Closing the parent's write end lets read return zero once the child's end closes.
    close(pipeEnds[1]);
    // Read to the end of the output, noting when the marker comes.
    for (;;) {
        // The deadline counts from before the fork; a poll timeout loops back here and kills the
        // child.
        const int left = int(AOptions.TimeoutMs - (NowMs() - start));
        if (left <= 0) {
            run.TimedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{ pipeEnds[0], POLLIN, 0 };
        if (poll(&p, 1, left) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.Output += QByteArray(buffer, n);
        // The marker counts only at the start of a line, and Ms is the time of the read that
        // brought it, so timing is as fine as the reads.
        if (!AOptions.Marker.isEmpty() && !run.MarkerSeen
            && (run.Output.startsWith(AOptions.Marker) || run.Output.contains('\n' + AOptions.Marker))) {
            run.MarkerSeen = true;
            run.Ms = NowMs() - start;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    // Reaps the child, also after a kill, and collects its resource usage; ru_maxrss is in
    // kilobytes on Linux.
    wait4(pid, &status, 0, &usage);
    run.TotalMs = NowMs() - start;
    if (!run.MarkerSeen)
        run.Ms = AOptions.Marker.isEmpty() && !run.TimedOut ? run.TotalMs : -1;
    run.PeakRssKb = usage.ru_maxrss;
    // A child ended by a signal, such as the timeout kill, reports −1.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

namespace {
QStringList IsqlArguments(const QString &ADatabase, const QString &AScript)
{
    return { QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("sysdba"), ADatabase, QStringLiteral("-i"), AScript };
}
} // namespace

double IsqlMs(const QString &ADatabase, const QString &AScript)
{
    const TChildRun run = RunChild(QStringLiteral("isql-fb"), IsqlArguments(ADatabase, AScript));
    // A non-zero exit or an isql error message ends the benchmark, showing up to 2000 bytes of
    // output.
    if (run.ExitCode != 0 || run.Output.contains("Statement failed"))
        qFatal("isql-fb %s failed:\n%s", qPrintable(AScript), run.Output.left(2000).constData());
    static const QRegularExpression stamp(QStringLiteral("STAMP([01])\\s+(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d+)"));
    QDateTime at[2];
    for (auto it = stamp.globalMatch(QString::fromLatin1(run.Output)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The digit picks the slot; the time is cut to 23 characters, so "…:05.1234" parses as
        // "…:05.123".
        at[m.captured(1).toInt()] = QDateTime::fromString(m.captured(2).left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    if (at[0].isValid() && at[1].isValid())
        return at[0].msecsTo(at[1]);
    return run.TotalMs;
}

double IsqlProcessMs(const QString &ADatabase, const QString &AScript)
{
    TChildOptions options;
    options.DiscardOutput = true;
    const TChildRun run = RunChild(QStringLiteral("isql-fb"), IsqlArguments(ADatabase, AScript), options);
    if (run.ExitCode != 0)
        qFatal("isql-fb %s failed", qPrintable(AScript));
    // Includes process start-up and connecting, with output thrown away.
    return run.TotalMs;
}

TStandIn::TStandIn()
{
    FProcess.setProgram(QStringLiteral(KIVO_STANDIN));
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start();
    // Waits up to ten seconds for the first output, which should be the "PORT n" line.
    if (!FProcess.waitForStarted() || !FProcess.waitForReadyRead(10000))
        qFatal("The stand-in service did not start");
    const QByteArray line = FProcess.readLine().trimmed();
    // Skips the five characters of "PORT "; a malformed line gives 0 and stops the run below.
    FPort = quint16(line.mid(5).toUInt());
    if (!line.startsWith("PORT ") || FPort == 0)
        qFatal("The stand-in service said: %s", line.constData());
}

TStandIn::~TStandIn()
{
    // Killing then waiting reaps the process before QProcess is destroyed.
    FProcess.kill();
    FProcess.waitForFinished();
}

QString FormatMs(double AMs)
{
    if (AMs < 0)
        return QStringLiteral("failed");
    // 12345 gives "12.3 s", 250 gives "250 ms" and 42.7 gives "42.7 ms".
    return AMs >= 10000 ? QStringLiteral("%1 s").arg(AMs / 1000, 0, 'f', 1) : QStringLiteral("%1 ms").arg(AMs, 0, 'f', AMs < 100 ? 1 : 0);
}

void TResultTable::AddRatio(const QString &AWhat, double AOursMs, const QString &AAgainst, double AAgainstMs, double AGoalRatio)
{
    // A ratio needs our time measured and the other positive, which also keeps out division by
    // zero; 150 against 100 gives "1.50x", met for a goal of 2.0.
    const bool measured = AOursMs >= 0 && AAgainstMs > 0;
    const double ratio = measured ? AOursMs / AAgainstMs : 0;
    FRows.append({ AWhat, FormatMs(AOursMs), AAgainst + QStringLiteral(": ") + FormatMs(AAgainstMs),
                   measured ? QStringLiteral("%1x").arg(ratio, 0, 'f', 2) : QStringLiteral("-"),
                   QStringLiteral("<= %1x").arg(AGoalRatio, 0, 'f', 1),
                   !measured ? QStringLiteral("?") : ratio <= AGoalRatio ? QStringLiteral("yes") : QStringLiteral("NO") });
}

void TResultTable::AddLimit(const QString &AWhat, double AOursMs, double AGoalMs)
{
    // Met only when strictly under the goal; a failed measurement shows "?".
    FRows.append({ AWhat, FormatMs(AOursMs), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< ") + FormatMs(AGoalMs),
                   AOursMs < 0 ? QStringLiteral("?") : AOursMs < AGoalMs ? QStringLiteral("yes") : QStringLiteral("NO") });
}

void TResultTable::AddNote(const QString &AWhat, const QString &AText)
{
    // The text sits in the Ours column; the rest stays empty.
    FRows.append({ AWhat, AText, QString(), QString(), QString(), QString() });
}

void TResultTable::Print() const
{
    const TRow head{ QStringLiteral("What"), QStringLiteral("Ours"), QStringLiteral("Against"), QStringLiteral("Ratio"),
                     QStringLiteral("Goal"), QStringLiteral("Met") };
    // Each column is as wide as its widest cell, header included.
    int w[6] = {};
    auto widen = [&w](const TRow &ARow) {
        const QString cells[6] = { ARow.What, ARow.Ours, ARow.Against, ARow.Ratio, ARow.Goal, ARow.Met };
        for (int i = 0; i < 6; ++i)
            w[i] = std::max(w[i], int(cells[i].size()));
    };
    widen(head);
    for (const TRow &r : FRows)
        widen(r);
    auto print = [&w](const TRow &ARow) {
        const QString cells[6] = { ARow.What, ARow.Ours, ARow.Against, ARow.Ratio, ARow.Goal, ARow.Met };
        QString line = QStringLiteral("|");
        for (int i = 0; i < 6; ++i)
            line += QLatin1Char(' ') + cells[i].leftJustified(w[i]) + QStringLiteral(" |");
        std::printf("%s\n", qPrintable(line));
    };
    print(head);
    QString rule = QStringLiteral("|");
    for (int i = 0; i < 6; ++i)
        rule += QString(w[i] + 2, QLatin1Char('-')) + QLatin1Char('|');
    std::printf("%s\n", qPrintable(rule));
    for (const TRow &r : FRows)
        print(r);
    std::fflush(stdout);
}
