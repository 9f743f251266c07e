#pragma once
// A seeded fuzzer for the readers of outside input: each case is a seed input from the corpus
// (tests/data/fuzz/<reader>/) changed by a few random mutations. The corpus's "found-*" files, cases
// that once broke a reader, are run first and unchanged every time.
//
// KIVO_FUZZ_CASES sets the number of cases per reader (300 unless set), KIVO_SEED the seed (random
// unless set; always reported). A case that breaks a rule is saved to a file named in the failure,
// ready to be added to the corpus as "found-*".
#include "TestDatabase.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <thread>

class TFuzzer
{
public:
    // AReader names the corpus folder; ADictionary holds tokens that mean something to the reader.
    TFuzzer(const QString &AReader, const QList<QByteArray> &ADictionary);
    ~TFuzzer();

    quint32 Seed() const { return FSeed; }
    int Cases() const { return FCases; }
    // The corpus's seed inputs and the cases found earlier.
    const QList<QByteArray> &Seeds() const { return FSeeds; }
    const QList<QByteArray> &Found() const { return FFound; }

    // Case number AIndex: a found case first, then mutated seeds.
    QByteArray Case(int AIndex);
    int Total() const { return int(FFound.size()) + FCases; }

    // Marks the start of a case for the watchdog, which ends the process with the case saved when one
    // runs for more than AMaxSeconds (a hang, not slowness: the bound is generous).
    void Begin(int AIndex, const QByteArray &AInput);
    void End();
    // Saves the case under a temporary name and returns a description for a failure message.
    QString Describe(const QString &AProblem) const;

private:
    QByteArray Mutate(QByteArray AInput);
    QByteArray Token();
    void Watch();

    QString FReader;
    QList<QByteArray> FDictionary;
    QList<QByteArray> FSeeds;
    QList<QByteArray> FFound;
    quint32 FSeed = 0;
    int FCases = 300;
    QRandomGenerator FRandom;

    int FIndex = -1;
    QByteArray FInput;
    std::mutex FMutex;
    std::condition_variable FChanged;
    quint64 FGeneration = 0;
    bool FRunning = false;
    bool FStop = false;
    std::thread FWatchdog;
};

// Runs ABody for every case of AFuzzer; ABody returns an empty text when the case kept every rule,
// otherwise what was wrong. Stops at the first broken case with its description.
template <typename TBody>
QString RunFuzzCases(TFuzzer &AFuzzer, TBody ABody)
{
    for (int i = 0; i < AFuzzer.Total(); ++i) {
        const QByteArray input = AFuzzer.Case(i);
        AFuzzer.Begin(i, input);
        const QString problem = ABody(input);
        AFuzzer.End();
        if (!problem.isEmpty())
            return AFuzzer.Describe(problem);
    }
    return QString();
}

// ---------------------------------------------------------------- implementation

inline TFuzzer::TFuzzer(const QString &AReader, const QList<QByteArray> &ADictionary)
    : FReader(AReader), FDictionary(ADictionary)
{
    const QDir corpus(TTestDatabase::DataFile(QStringLiteral("fuzz/") + AReader));
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile f(corpus.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("Cannot read %s", qPrintable(f.fileName()));
        (name.startsWith(QLatin1String("found-")) ? FFound : FSeeds) << f.readAll();
    }
    if (FSeeds.isEmpty())
        qFatal("No seed inputs in %s", qPrintable(corpus.path()));
    bool ok = false;
    FSeed = qEnvironmentVariable("KIVO_SEED").toUInt(&ok);
    if (!ok)
        FSeed = QRandomGenerator::global()->generate();
    FRandom.seed(FSeed);
    const int cases = qEnvironmentVariableIntValue("KIVO_FUZZ_CASES", &ok);
    if (ok && cases > 0)
        FCases = cases;
    qInfo("%s: seed %u, %d found cases and %d generated", qPrintable(FReader), FSeed, int(FFound.size()), FCases);
    FWatchdog = std::thread([this] { Watch(); });
}

inline TFuzzer::~TFuzzer()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FChanged.notify_all();
    FWatchdog.join();
}

inline QByteArray TFuzzer::Case(int AIndex)
{
    if (AIndex < FFound.size())
        return FFound.at(AIndex);
    QByteArray input = FSeeds.at(int(FRandom.bounded(quint32(FSeeds.size()))));
    const int mutations = 1 + int(FRandom.bounded(6));
    for (int i = 0; i < mutations; ++i)
        input = Mutate(input);
    return input;
}

inline QByteArray TFuzzer::Token()
{
    return FDictionary.isEmpty() ? QByteArray(1, char(FRandom.bounded(256)))
                                 : FDictionary.at(int(FRandom.bounded(quint32(FDictionary.size()))));
}

inline QByteArray TFuzzer::Mutate(QByteArray AInput)
{
    const auto at = [&](int AExtra = 0) { return int(FRandom.bounded(quint32(AInput.size() + AExtra))); };
    const auto span = [&] { return 1 + int(FRandom.bounded(32)); };
    switch (FRandom.bounded(11)) {
    case 0:   // flip a bit
        if (!AInput.isEmpty()) {
            const int i = at();
            AInput[i] = char(AInput.at(i) ^ (1 << FRandom.bounded(8)));
        }
        break;
    case 1:   // any byte
        if (!AInput.isEmpty())
            AInput[at()] = char(FRandom.bounded(256));
        break;
    case 2:   // cut a piece out
        if (!AInput.isEmpty())
            AInput.remove(at(), span());
        break;
    case 3: { // a piece twice
        if (AInput.isEmpty())
            break;
        const int from = at();
        AInput.insert(at(1), AInput.mid(from, span()));
        break;
    }
    case 4:   // a token of the format
        AInput.insert(at(1), Token());
        break;
    case 5: { // a token instead of a piece
        const int i = at(1);
        AInput.replace(i, span(), Token());
        break;
    }
    case 6: { // a few random bytes
        QByteArray bytes;
        for (int n = 1 + int(FRandom.bounded(8)); n > 0; --n)
            bytes += char(FRandom.bounded(256));
        AInput.insert(at(1), bytes);
        break;
    }
    case 7:   // cut short
        AInput.truncate(at(1));
        break;
    case 8: { // the start of this input, the end of another
        const QByteArray &other = FSeeds.at(int(FRandom.bounded(quint32(FSeeds.size()))));
        AInput = AInput.left(at(1)) + other.mid(int(FRandom.bounded(quint32(other.size() + 1))));
        break;
    }
    case 9: { // a token many times over (deep nesting, long values)
        const QByteArray token = Token();
        AInput.insert(at(1), token.repeated(1 + int(FRandom.bounded(qMax(1, 20000 / qMax(1, int(token.size())))))));
        break;
    }
    default: { // two pieces change places
        if (AInput.size() < 4)
            break;
        const int a = at(), b = at(), n = qMin(span(), int(AInput.size()) - qMax(a, b));
        if (n <= 0 || a == b)
            break;
        const QByteArray first = AInput.mid(a, n), second = AInput.mid(b, n);
        AInput.replace(b, n, first);
        AInput.replace(a, n, second);
        break;
    }
    }
    return AInput;
}

inline void TFuzzer::Begin(int AIndex, const QByteArray &AInput)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FIndex = AIndex;
    FInput = AInput;
    FRunning = true;
    ++FGeneration;
    FChanged.notify_all();
}

inline void TFuzzer::End()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FRunning = false;
    ++FGeneration;
    FChanged.notify_all();
}

inline QString TFuzzer::Describe(const QString &AProblem) const
{
    const QString path = QDir::tempPath() + QStringLiteral("/kivo-fuzz-%1-%2-%3.bin").arg(FReader).arg(FSeed).arg(FIndex);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(FInput);
    return QStringLiteral("%1: %2 (seed %3, case %4; input saved as %5)").arg(FReader, AProblem).arg(FSeed).arg(FIndex).arg(path);
}

inline void TFuzzer::Watch()
{
    // A case that runs this long hangs: no reader needs more than milliseconds.
    constexpr auto KMaxCase = std::chrono::seconds(120);
    std::unique_lock<std::mutex> lock(FMutex);
    while (!FStop) {
        const quint64 generation = FGeneration;
        const bool running = FRunning;
        if (FChanged.wait_for(lock, KMaxCase, [&] { return FStop || FGeneration != generation; }) || !running)
            continue;
        const QString where = Describe(QStringLiteral("a case ran for more than two minutes"));
        std::fprintf(stderr, "%s\n", qPrintable(where));
        std::abort();
    }
}
