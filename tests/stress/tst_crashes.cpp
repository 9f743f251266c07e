// Crashes at random moments: a child process (kivo_crashworker) does real work on a real database
// and is killed with SIGKILL at a seeded random moment. After each kill the database must open, pass
// the engine's full validation, and show every interrupted operation whole or not at all.
//
// KIVO_CRASH_KILLS sets the number of kills (spread over the four kinds of work; 20 unless set),
// KIVO_SEED the seed (random unless set; always reported, so a failure can be run again).
#include "CrashWork.h"
#include "TestDatabase.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QtTest>
#include <csignal>

using namespace CrashWork;

namespace {

// What a kill interrupted: the worker's last line ("ready", "begin N" or "commit N").
struct TKill
{
    int DelayMs = 0;
    qint64 ReadyMs = 0;    // from start to "ready"
    QStringList Lines;
    QString Errors;        // the worker's standard error
    bool Exited = false;   // the worker had ended on its own

    QString Last() const { return Lines.isEmpty() ? QString() : Lines.last(); }
    bool InsideWork() const { return Last().startsWith(QLatin1String("begin")); }
    // The number of the last unit of work said to be committed, or begun; -1 when none.
    int LastCommitted() const { return LastNumber(QStringLiteral("commit ")); }
    int LastBegun() const { return LastNumber(QStringLiteral("begin ")); }
    int LastNumber(const QString &AWord) const
    {
        for (int i = Lines.size() - 1; i >= 0; --i)
            if (Lines.at(i).startsWith(AWord))
                return Lines.at(i).mid(AWord.size()).toInt();
        return -1;
    }
};

// One connection for checking a database after a kill; closed again before the next child starts,
// since the engine keeps the file to one process at a time.
class TCheckConnection
{
public:
    explicit TCheckConnection(const QString &APath)
    {
        FDb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), FName);
        FDb.setDatabaseName(APath);
        FDb.setUserName(QStringLiteral("sysdba"));
        FDb.setPassword(DatabasePassword());
        if (!FDb.open())
            FError = FDb.lastError().text();
    }
    ~TCheckConnection()
    {
        FDb.close();
        FDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(FName);
    }
    const QString &Error() const { return FError; }
    QList<QVariantList> Rows(const QString &ASql)
    {
        QList<QVariantList> rows;
        QSqlQuery q(FDb);
        q.setForwardOnly(true);
        if (!q.exec(ASql))
            qFatal("%s: %s", qPrintable(ASql), qPrintable(q.lastError().text()));
        // The driver reads the columns' description afresh at every call.
        const int columns = q.record().count();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < columns; ++i)
                row << q.value(i);
            rows << row;
        }
        return rows;
    }
    QVariant Scalar(const QString &ASql)
    {
        const QList<QVariantList> rows = Rows(ASql);
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }

private:
    const QString FName = QStringLiteral("crashcheck");
    QSqlDatabase FDb;
    QString FError;
};

QString Rec(const QStringList &AFields)
{
    QString s;
    for (const QString &f : AFields)
        s += QLatin1Char('~') + f + QStringLiteral("|,");
    return s + QStringLiteral("|/,");
}

} // namespace

class TestCrashes : public QObject
{
    Q_OBJECT

    QTemporaryDir FLock;    // the engine's lock folder, private to this test and its children
    QTemporaryDir FWork;
    quint32 FSeed = 0;
    QRandomGenerator FRandom;
    int FKillsEach = 5;
    int FHousekept = 0;   // kills after which validation put the engine's pages in order

    QProcessEnvironment WorkerEnvironment(const QString &AHome) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), FLock.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), AHome);
        return env;
    }

    // Starts the worker, waits for it to be ready, lets it work for a seeded random time of up to
    // AMaxDelayMs and kills it.
    TKill RunAndKill(const QString &AOperation, const QString &AFolder, int AMaxDelayMs, const QString &AHome = QString())
    {
        TKill kill;
        QProcess worker;
        worker.setProcessEnvironment(WorkerEnvironment(AHome.isEmpty() ? AFolder : AHome));
        worker.start(QStringLiteral(KIVO_CRASH_WORKER), { AOperation, AFolder });
        if (!worker.waitForStarted(30000))
            qFatal("Cannot start the crash worker: %s", qPrintable(worker.errorString()));
        QByteArray out;
        auto readLines = [&] {
            out += worker.readAllStandardOutput();
            int nl;
            while ((nl = out.indexOf('\n')) >= 0) {
                kill.Lines << QString::fromUtf8(out.left(nl));
                out.remove(0, nl + 1);
            }
        };
        QElapsedTimer clock;
        clock.start();
        while (!kill.Lines.contains(QStringLiteral("ready")) && worker.state() == QProcess::Running && clock.elapsed() < 120000) {
            worker.waitForReadyRead(200);
            readLines();
        }
        if (!kill.Lines.contains(QStringLiteral("ready"))) {
            worker.kill();
            worker.waitForFinished();
            qFatal("The crash worker did not get ready: %s", worker.readAllStandardError().constData());
        }
        kill.ReadyMs = clock.elapsed();
        kill.DelayMs = int(FRandom.bounded(AMaxDelayMs + 1));
        clock.restart();
        while (worker.state() == QProcess::Running && clock.elapsed() < kill.DelayMs) {
            worker.waitForReadyRead(int(qMax<qint64>(1, kill.DelayMs - clock.elapsed())));
            readLines();
        }
        kill.Exited = worker.state() != QProcess::Running;
        if (!kill.Exited)
            ::kill(pid_t(worker.processId()), SIGKILL);
        worker.waitForFinished(30000);
        readLines();
        kill.Errors = QString::fromLocal8Bit(worker.readAllStandardError());
        return kill;
    }

    // The engine's full validation, as gfix -v -full reports it: "Number of <kind> errors : N" and
    // "... warnings ...", nothing when all is well.
    QString RunValidation(const QString &ADatabase)
    {
        QProcess gfix;
        gfix.setProcessEnvironment(WorkerEnvironment(FWork.path()));
        gfix.setProcessChannelMode(QProcess::MergedChannels);
        gfix.start(QStringLiteral("gfix"), { QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                             QStringLiteral("sysdba"), QStringLiteral("-password"), DatabasePassword(), ADatabase });
        if (!gfix.waitForFinished(120000) || gfix.exitCode() != 0)
            return QStringLiteral("gfix failed: ") + QString::fromLocal8Bit(gfix.readAll());
        return QString::fromLocal8Bit(gfix.readAll()).trimmed();
    }

    // The kinds of error a validation counted ("pointer page", "record level", ...).
    static QStringList ErrorKinds(const QString &AOutput)
    {
        static const QRegularExpression errors(QStringLiteral("Number of (.+) errors\\s*:\\s*(\\d+)"));
        QStringList kinds;
        for (auto m = errors.globalMatch(AOutput); m.hasNext();) {
            const auto match = m.next();
            if (match.captured(2).toInt() > 0)
                kinds << match.captured(1);
        }
        return kinds;
    }

    // The database validates. A kill can leave back versions of the killed transaction on data pages
    // their pointer page does not list yet ("pointer page errors"), orphan pages and stale page bits
    // (warnings): the engine's own housekeeping after a crash, which validation puts right itself. So
    // those are counted, not failed, provided a second validation finds no error of any kind.
    void Validate(const QString &ADatabase, const QString &AContext)
    {
        const QString first = RunValidation(ADatabase);
        if (first.isEmpty())
            return;
        const QStringList kinds = ErrorKinds(first);
        QVERIFY2(!first.startsWith(QLatin1String("gfix failed")) && (kinds.isEmpty() || kinds == QStringList{ "pointer page" }),
                 qPrintable(AContext + ": gfix -v -full: " + first));
        const QString second = RunValidation(ADatabase);
        QVERIFY2(!second.startsWith(QLatin1String("gfix failed")) && ErrorKinds(second).isEmpty(),
                 qPrintable(AContext + ": gfix -v -full, again: " + second));
        ++FHousekept;
    }

    QString Context(const QString &AOperation, int AKill, const TKill &AResult) const
    {
        if (qEnvironmentVariableIsSet("KIVO_CRASH_VERBOSE"))
            qInfo("%s %s kill %d: ready after %lld ms, killed %d ms later at \"%s\"",
                  qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))), qPrintable(AOperation), AKill + 1,
                  AResult.ReadyMs, AResult.DelayMs, qPrintable(AResult.Last()));
        return QStringLiteral("%1, kill %2 (seed %3) after %4 ms at \"%5\"")
            .arg(AOperation).arg(AKill + 1).arg(FSeed).arg(AResult.DelayMs).arg(AResult.Last());
    }

    void Report(const QString &AOperation, int AKills, int AInside)
    {
        qInfo("%s: %d kills, %d in the middle of the work, %d left pages for validation to put in order",
              qPrintable(AOperation), AKills, AInside, FHousekept);
        FHousekept = 0;
    }

    QString NewDatabase(const QString &AName)
    {
        const QString folder = FWork.path() + QLatin1Char('/') + AName;
        QString output;
        if (!TTestDatabase::CreateDatabase(folder, &output))
            qFatal("Cannot create a database: %s", qPrintable(output));
        return folder;
    }

    // Runs statements on the database (fixtures), in one transaction.
    void Seed(const QString &AFolder, const QStringList &AStatements)
    {
        TCheckConnection c(AFolder + QStringLiteral("/PORTFOLIO.FDB"));
        QVERIFY2(c.Error().isEmpty(), qPrintable(c.Error()));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("crashcheck"));
        db.transaction();
        QSqlQuery q(db);
        for (const QString &s : AStatements)
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
        db.commit();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FLock.isValid() && FWork.isValid());
        // Set before the engine first loads in this process: a child killed while it holds the
        // engine must never block other tests' databases.
        qputenv("FIREBIRD_LOCK", FLock.path().toUtf8());
        bool ok = false;
        FSeed = qEnvironmentVariable("KIVO_SEED").toUInt(&ok);
        if (!ok)
            FSeed = QRandomGenerator::global()->generate();
        FRandom.seed(FSeed);
        const int kills = qEnvironmentVariableIntValue("KIVO_CRASH_KILLS", &ok);
        FKillsEach = qMax(1, (ok ? kills : 20) / 4);
        qInfo("seed %u, %d kills of each kind of work", FSeed, FKillsEach);
    }

    void priceWriteBack()
    {
        const QString folder = NewDatabase(QStringLiteral("writeback"));
        // The figures of CrashWork's Symbol, Quantity and Price(i, 0), written by the engine in one go.
        QStringList seed;
        for (int p = 0; p < WriteBackPortfolios; ++p)
            seed << QStringLiteral("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (%1, 'P%1', 'GBP', 0)").arg(p + 1);
        seed << QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                    "INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, CURRENCY_CODE, QUANTITY, LAST_, MARKET_VALUE) "
                    "VALUES (MOD(:I, %2) + 1, 'S' || LPAD(:I, 4, '0'), 'Name', 'GBP', 1 + MOD(:I, 100), 1 + MOD(:I, 50), "
                    "(1 + MOD(:I, 100)) * (1 + MOD(:I, 50))); I = I + 1; END END")
                    .arg(WriteBackPositions).arg(WriteBackPortfolios);
        Seed(folder, seed);
        if (qEnvironmentVariableIsSet("KIVO_CRASH_VERBOSE"))
            qInfo("%s seeded", qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))));
        QCOMPARE(Symbol(123), QStringLiteral("S0123"));
        QCOMPARE(Quantity(123) * Price(123, 0), 24.0 * 24.0);
        const QString database = folder + QStringLiteral("/PORTFOLIO.FDB");
        int inside = 0;
        int round = 0;   // the write-back the database holds
        for (int k = 0; k < FKillsEach; ++k) {
            const TKill kill = RunAndKill(QStringLiteral("writeback"), folder, 5000);
            const QString context = Context(QStringLiteral("write-back"), k, kill);
            inside += kill.InsideWork();
            Validate(database, context);
            TCheckConnection c(database);
            QVERIFY2(c.Error().isEmpty(), qPrintable(context + ": " + c.Error()));
            QSet<int> rounds;
            const auto rows = c.Rows(QStringLiteral("SELECT SYMBOL_, LAST_, QUANTITY, MARKET_VALUE FROM POSITIONS"));
            QCOMPARE(rows.size(), WriteBackPositions);
            for (const QVariantList &r : rows) {
                const int index = IndexOfSymbol(r.at(0).toString());
                rounds << RoundOfPrice(index, r.at(1).toDouble());
                // Each row's value goes with its price.
                QVERIFY2(qAbs(r.at(3).toDouble() - r.at(2).toDouble() * r.at(1).toDouble()) < 0.00005,
                         qPrintable(context + ": market value of " + r.at(0).toString()));
            }
            // No position priced by half a write-back.
            QVERIFY2(rounds.size() == 1, qPrintable(context + ": prices of several write-backs"));
            const int now = *rounds.begin();
            QVERIFY2(now >= qMax(round, kill.LastCommitted()), qPrintable(context + ": a committed write-back was lost"));
            QVERIFY2(now <= qMax(round, kill.LastBegun()), qPrintable(context + ": a write-back that never ran"));
            round = now;
        }
        Report(QStringLiteral("write-back of %1 positions").arg(WriteBackPositions), FKillsEach, inside);
    }

    void legacyImport()
    {
        const QString pristine = NewDatabase(QStringLiteral("import-pristine")) + QStringLiteral("/PORTFOLIO.FDB");
        // An export of 12 portfolios, each with cash, positions, lots and dividends.
        QString text = Rec({ "SE", "USER_ID", "COMPONENT", "SECTION", "ITEM", "SETTING" })
            + Rec({ "SE", "Default", "Default", "Settings", "ViewFilter", "1" })
            + Rec({ "SE", "Default", "Default", "Settings", "LocalCurrencyCode", "GBP" })
            + Rec({ "EX", "YAHOO", "TRADINGVIEW" }) + Rec({ "EX", "L", "LSE" })
            + Rec({ "PF", "ID", "PORTFOLIO_NAME", "CURRENCY_CODE", "CASH" })
            + Rec({ "CA", "ID", "PORTFOLIO_ID", "DATE_", "DESCRIPTION", "RECEIPT", "BALANCE" })
            + Rec({ "PO", "ID", "PORTFOLIO_ID", "SYMBOL_", "STOCK_NAME", "QUANTITY", "CURRENCY_CODE" })
            + Rec({ "TR", "ID", "PORTFOLIO_ID", "SYMBOL_", "DATE_", "ACTIVITY", "QUANTITY", "PRICE", "COST",
                    "CURRENT_HOLDING", "HOLDING_COST" })
            + Rec({ "DV", "ID", "PORTFOLIO_ID", "SYMBOL_", "DATE_", "DESCRIPTION", "NETCASH" });
        const int portfolios = 12, cashRows = 4, positions = 15, lots = 3;
        for (int p = 0; p < portfolios; ++p) {
            text += Rec({ "PF", "0", QStringLiteral("Portfolio %1").arg(p), "GBP", "1000" });
            for (int c = 0; c < cashRows; ++c)
                text += Rec({ "CA", "0", "0", QStringLiteral("2020-02-0%1").arg(c + 1), "Receipt", "250", "1000" });
            for (int s = 0; s < positions; ++s) {
                const QString symbol = QStringLiteral("I%1").arg(s);
                text += Rec({ "PO", "0", "0", symbol, "Name", QString::number(lots * 10), "GBP" });
                for (int l = 0; l < lots; ++l)
                    text += Rec({ "TR", "0", "0", symbol, QStringLiteral("2020-03-0%1").arg(l + 1), "Buy", "10", "2.5", "25", "10", "25" });
                text += Rec({ "DV", "0", "0", symbol, "2020-04-01", "Final", "1.5" });
            }
        }
        text += Rec({ "WL", "SYMBOL_", "STOCK_NAME" });
        for (int w = 0; w < 40; ++w)
            text += Rec({ "WL", QStringLiteral("W%1").arg(w), "Watched" });
        text += Rec({ "UR", "SYMBOL_", "DESCRIPTION", "URL" }) + Rec({ "UR", "I1", "Home", "https://example.com/" });
        QByteArray bytes("\xFF\xFE");
        bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        const QList<QPair<QString, int>> whole = {
            { "PORTFOLIOS", portfolios }, { "CASH", portfolios * cashRows }, { "POSITIONS", portfolios * positions },
            { "TRANSACTIONS", portfolios * positions * lots }, { "DIVIDENDS", portfolios * positions },
            { "WATCH_LIST", 40 }, { "URLS", 1 }, { "SYSTEM_SETTINGS", 2 }, { "EXCHANGES", 1 },
        };
        QMap<QString, int> before;
        {
            TCheckConnection c(pristine);
            for (const auto &t : whole)
                before[t.first] = c.Scalar("SELECT COUNT(*) FROM " + t.first).toInt();
        }
        int inside = 0;
        for (int k = 0; k < FKillsEach; ++k) {
            // Each import starts from an empty database.
            const QString folder = FWork.path() + QStringLiteral("/import%1").arg(k);
            const QString home = folder + QStringLiteral("/home");
            const QString exportFile = home + QStringLiteral("/KivoPortfolio/PORTFOLIO.export");
            QVERIFY(QDir().mkpath(QFileInfo(exportFile).path()));
            QVERIFY(QFile::copy(pristine, folder + QStringLiteral("/PORTFOLIO.FDB")));
            QFile f(exportFile);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            f.close();
            const TKill kill = RunAndKill(QStringLiteral("import"), folder, 3000, home);
            const QString context = Context(QStringLiteral("import"), k, kill);
            QVERIFY2(!kill.Exited || kill.Errors.trimmed() == QLatin1String("Import complete!"),
                     qPrintable(context + ": " + kill.Errors));
            inside += kill.InsideWork();
            const QString database = folder + QStringLiteral("/PORTFOLIO.FDB");
            Validate(database, context);
            TCheckConnection c(database);
            QVERIFY2(c.Error().isEmpty(), qPrintable(context + ": " + c.Error()));
            QMap<QString, int> after;
            for (const auto &t : whole)
                after[t.first] = c.Scalar("SELECT COUNT(*) FROM " + t.first).toInt();
            bool none = true, all = true;
            for (const auto &t : whole) {
                none = none && after[t.first] == before[t.first];
                all = all && after[t.first] == t.second;
            }
            QVERIFY2(none || all, qPrintable(context + ": half an import: " + QStringList([&] {
                QStringList l;
                for (const auto &t : whole)
                    l << QStringLiteral("%1 %2").arg(t.first).arg(after[t.first]);
                return l;
            }()).join(", ")));
            // Nothing imported: the file waits for the next start.
            if (none)
                QVERIFY2(QFile::exists(exportFile), qPrintable(context + ": the export file went without an import"));
            if (kill.LastCommitted() == 1)
                QVERIFY2(all, qPrintable(context + ": a finished import was lost"));
        }
        Report(QStringLiteral("legacy import"), FKillsEach, inside);
    }

    void transactionSave()
    {
        const QString folder = NewDatabase(QStringLiteral("save"));
        Seed(folder, { QStringLiteral("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (1, 'Mine', 'GBP', %1)")
                           .arg(SaveOpeningCash) });
        const QString database = folder + QStringLiteral("/PORTFOLIO.FDB");
        int inside = 0;
        for (int k = 0; k < FKillsEach; ++k) {
            const TKill kill = RunAndKill(QStringLiteral("save"), folder, 2500);
            const QString context = Context(QStringLiteral("transaction Save"), k, kill);
            inside += kill.InsideWork();
            Validate(database, context);
            TCheckConnection c(database);
            QVERIFY2(c.Error().isEmpty(), qPrintable(context + ": " + c.Error()));
            // Every transaction row has its cash row, and the other way round.
            for (const QString &kind : { QStringLiteral("Buy"), QStringLiteral("Sell") }) {
                const QString cashKind = kind == QLatin1String("Buy") ? QStringLiteral("Buy %") : QStringLiteral("Sale of %");
                const int rows = c.Scalar("SELECT COUNT(*) FROM TRANSACTIONS WHERE ACTIVITY = '" + kind + "'").toInt();
                const int cash = c.Scalar("SELECT COUNT(*) FROM CASH WHERE DESCRIPTION LIKE '" + cashKind + "'").toInt();
                QVERIFY2(rows == cash, qPrintable(QStringLiteral("%1: %2 %3 rows, %4 cash rows").arg(context, kind).arg(rows).arg(cash)));
            }
            QVERIFY2(c.Scalar("SELECT COUNT(*) FROM TRANSACTIONS").toInt() >= kill.LastCommitted() + 1,
                     qPrintable(context + ": a committed Save was lost"));
            // The portfolio's cash is the opening cash plus receipts less payments, and the newest
            // cash row's balance.
            const double cash = c.Scalar("SELECT CASH FROM PORTFOLIOS").toDouble();
            const double flows = c.Scalar("SELECT COALESCE(SUM(COALESCE(RECEIPT, 0) - COALESCE(PAYMENT, 0)), 0) FROM CASH").toDouble();
            QVERIFY2(qAbs(cash - (SaveOpeningCash + flows)) < 0.00005, qPrintable(QStringLiteral("%1: cash %2, flows %3").arg(context).arg(cash).arg(flows)));
            const QVariant newest = c.Scalar("SELECT FIRST 1 BALANCE FROM CASH ORDER BY ID DESC");
            if (newest.isValid())
                QVERIFY2(qAbs(newest.toDouble() - cash) < 0.00005, qPrintable(context + ": the newest balance is not the cash"));
            // No lot reduced without its sale row; each position holds what its lots hold.
            const auto positions = c.Rows(QStringLiteral(
                "SELECT P.SYMBOL_, P.QUANTITY, "
                "(SELECT COALESCE(SUM(T.QUANTITY - T.CURRENT_HOLDING), 0) FROM TRANSACTIONS T WHERE T.SYMBOL_ = P.SYMBOL_ AND T.ACTIVITY = 'Buy'), "
                "(SELECT COALESCE(-SUM(T.QUANTITY), 0) FROM TRANSACTIONS T WHERE T.SYMBOL_ = P.SYMBOL_ AND T.ACTIVITY = 'Sell'), "
                "(SELECT COALESCE(SUM(T.CURRENT_HOLDING), 0) FROM TRANSACTIONS T WHERE T.SYMBOL_ = P.SYMBOL_) "
                "FROM POSITIONS P"));
            for (const QVariantList &p : positions) {
                const QString symbol = p.at(0).toString();
                QVERIFY2(qAbs(p.at(2).toDouble() - p.at(3).toDouble()) < 0.000005,
                         qPrintable(QStringLiteral("%1: %2 lots reduced by %3, sales of %4").arg(context, symbol).arg(p.at(2).toDouble()).arg(p.at(3).toDouble())));
                QVERIFY2(qAbs(p.at(1).toDouble() - p.at(4).toDouble()) < 0.000005,
                         qPrintable(QStringLiteral("%1: %2 holds %3, its lots %4").arg(context, symbol).arg(p.at(1).toDouble()).arg(p.at(4).toDouble())));
            }
        }
        Report(QStringLiteral("transaction Save"), FKillsEach, inside);
    }

    void backupRotation()
    {
        const QString folder = NewDatabase(QStringLiteral("backup"));
        // Some 15 MB of notes, so that a kill lands in the copy now and then, not only in the renames.
        Seed(folder, { QStringLiteral("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME) VALUES (1, 'P')"),
                       QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN "
                                      "INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, NOTES) VALUES (1, 'S' || :I, LPAD('', 4000, 'x')); "
                                      "I = I + 1; END END") });
        const QString backups = folder + QStringLiteral("/backup/PORTFOLIO.FDB~");
        const auto text = [](const QList<int> &ARounds) {
            QStringList l;
            for (int r : ARounds)
                l << QString::number(r);
            return l.join(QLatin1Char(' '));
        };
        // The rounds the copies ~0, ~1, ... hold, as last seen. Each round writes its number into
        // the database and then backs it up, so a whole backup puts its round in front of the others.
        QList<int> copies;
        const auto backedUp = [](const QList<int> &ACopies, int ARound) { return (QList<int>{ ARound } + ACopies).mid(0, 10); };
        int inside = 0;
        for (int k = 0; k < FKillsEach; ++k) {
            const TKill kill = RunAndKill(QStringLiteral("backup"), folder, 1500);
            const QString context = Context(QStringLiteral("backup rotation"), k, kill);
            QVERIFY2(kill.Errors.isEmpty(), qPrintable(context + ": " + kill.Errors));
            inside += kill.InsideWork();
            Validate(folder + QStringLiteral("/PORTFOLIO.FDB"), context);
            // Each copy is a whole database.
            QList<int> seen;
            for (int n = 0; n <= 9; ++n) {
                if (!QFile::exists(backups + QString::number(n)))
                    continue;
                const QString copy = FWork.path() + QStringLiteral("/copy.fdb");
                QFile::remove(copy);
                QVERIFY(QFile::copy(backups + QString::number(n), copy));
                TCheckConnection c(copy);
                QVERIFY2(c.Error().isEmpty(), qPrintable(QStringLiteral("%1: copy ~%2 does not open: %3").arg(context).arg(n).arg(c.Error())));
                QVERIFY2(seen.size() == n, qPrintable(QStringLiteral("%1: copies up to ~%2 without ~%3").arg(context).arg(n).arg(seen.size())));
                seen << c.Scalar("SELECT SETTING FROM SYSTEM_SETTINGS WHERE SECTION = 'Crash'").toInt();
            }
            // The backups this run finished, then the one the kill interrupted: not begun, moved
            // up part of the way (one copy then stands in two places), or done.
            for (const QString &line : kill.Lines)
                if (line.startsWith(QLatin1String("commit ")))
                    copies = backedUp(copies, line.mid(7).toInt());
            QList<QList<int>> allowed{ copies };
            if (kill.InsideWork()) {
                for (int n = 0; n < qMin(copies.size(), 9); ++n)
                    allowed << (copies.mid(0, n + 1) + copies.mid(n, 9 - n));
                allowed << backedUp(copies, kill.LastBegun());
            }
            QVERIFY2(allowed.contains(seen), qPrintable(QStringLiteral("%1: copies of rounds %2, expected %3")
                                                           .arg(context, text(seen), text(copies))));
            copies = seen;
            QVERIFY2(QDir(folder + QStringLiteral("/backup")).entryList({ "PORTFOLIO.FDB*" }, QDir::Files).size() <= 10,
                     qPrintable(context + ": more than ten copies"));
        }
        Report(QStringLiteral("backup rotation"), FKillsEach, inside);
    }
};

QTEST_GUILESS_MAIN(TestCrashes)
#include "tst_crashes.moc"
