#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

// How often each figure is measured (best of): KIVO_BENCH_RUNS, or ADefault.
int BenchRuns(int ADefault);

// The best (smallest) of ARuns measurements in milliseconds; AMeasure returns one measurement.
double BestOf(int ARuns, const std::function<double()> &AMeasure);
// Milliseconds AWork takes.
double TimeMs(const std::function<void()> &AWork);

// A program run as a child process.
struct TChildRun
{
    double Ms = -1;          // from the start to AMarker on its output (to its end without a marker)
    double TotalMs = -1;     // from the start to its end
    long PeakRssKb = 0;      // its peak resident set
    int ExitCode = -1;
    bool MarkerSeen = false;
    bool TimedOut = false;
    QByteArray Output;       // standard output and error, unless sent to /dev/null
};

struct TChildOptions
{
    QStringList Environment;        // "NAME=value" added to the inherited environment
    QByteArray Marker;              // a line start on the output that ends the timed part
    int TimeoutMs = 600000;
    bool DiscardOutput = false;     // output to /dev/null (nothing is kept)
};

TChildRun RunChild(const QString &AProgram, const QStringList &AArguments, const TChildOptions &AOptions = {});

// isql-fb on the embedded database ADatabase with the script AScript. The time is that between the
// script's STAMP0 and STAMP1 selects when it has them, else the whole run; failures end the program.
double IsqlMs(const QString &ADatabase, const QString &AScript);
// The whole isql-fb run, start to end (connect, statements, output sent to /dev/null).
double IsqlProcessMs(const QString &ADatabase, const QString &AScript);

// The loopback stand-in for the quote and rate services, in its own process.
class TStandIn
{
public:
    TStandIn();
    ~TStandIn();
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

private:
    QProcess FProcess;
    quint16 FPort = 0;
};

// The result table: what, ours, against, ratio, goal, met.
class TResultTable
{
public:
    // AGoalRatio > 0: ours/against must not exceed it; AGoalMs > 0: ours must stay below it.
    void AddRatio(const QString &AWhat, double AOursMs, const QString &AAgainst, double AAgainstMs, double AGoalRatio);
    void AddLimit(const QString &AWhat, double AOursMs, double AGoalMs);
    void AddNote(const QString &AWhat, const QString &AText);
    void Print() const;

private:
    struct TRow
    {
        QString What, Ours, Against, Ratio, Goal, Met;
    };
    QVector<TRow> FRows;
};

// Milliseconds as the table shows them.
QString FormatMs(double AMs);
