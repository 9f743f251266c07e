#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "platform/SingleInstance.h"
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

// The real program in a folder of its own (its data folder beside it), stopped by signals and
// killed, as a desktop session or a user at a terminal would.
class TestProgramStop : public QObject
{
    Q_OBJECT

    QTemporaryDir FRoot;      // release/KivoPortfolio and data/PORTFOLIO.FDB
    QTemporaryDir FRuntime;   // the user's runtime folder, home and data home, private to the test
    QString FProgram;

    QString Database() const { return FRoot.filePath("data/PORTFOLIO.FDB"); }

    // Runs statements on the database while the program is not running.
    QStringList Sql(const QStringList &AStatements)
    {
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "stoptest");
            db.setDatabaseName(Database());
            db.setUserName("sysdba");
            db.setPassword("plumbrook");
            if (!db.open())
                qFatal("%s", qPrintable(db.lastError().text()));
            for (const QString &statement : AStatements) {
                QSqlQuery q(db);
                if (!q.exec(statement))
                    qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
                while (q.next())
                    out << q.value(0).toString().trimmed();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("stoptest");
        return out;
    }
    QString Setting(const QString &ASection, const QString &AItem)
    {
        const QStringList v = Sql({ QStringLiteral("SELECT SETTING FROM SYSTEM_SETTINGS WHERE SECTION = '%1' AND ITEM = '%2'")
                                        .arg(ASection, AItem) });
        return v.isEmpty() ? QStringLiteral("<none>") : v.first();
    }

    std::unique_ptr<QProcess> Start()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", FRuntime.path());
        env.insert("HOME", FRuntime.path());
        env.insert("XDG_DATA_HOME", FRuntime.filePath("share"));
        env.insert("XDG_CONFIG_HOME", FRuntime.filePath("config"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(FProgram, {});
        if (!p->waitForStarted(10000))
            qFatal("the program does not start");
        return p;
    }
    // True once the running program answers a second start (its event loop runs).
    bool Answers(QProcess &AProgram)
    {
        const QString name = TSingleInstance::ServerNameFor("KivoPortfolio");
        return QTest::qWaitFor([&] {
            if (AProgram.state() == QProcess::NotRunning)
                return true;
            QLocalSocket socket;
            socket.connectToServer(name);
            if (!socket.waitForConnected(500)) {
                QTest::qWait(100);
                return false;
            }
            socket.write("show\n");
            socket.waitForBytesWritten(1000);
            QByteArray reply;
            while (!reply.endsWith('\n') && socket.waitForReadyRead(2000))
                reply += socket.readAll();
            return reply == "ok\n";
        }, 120000) && AProgram.state() == QProcess::Running;
    }
    static bool Ends(QProcess &AProgram)
    {
        const bool ended = AProgram.state() == QProcess::NotRunning || AProgram.waitForFinished(60000);
        if (!ended)
            AProgram.kill();
        return ended;
    }

private slots:
    void initTestCase()
    {
        const QString built = QStringLiteral(KIVO_SOURCE_DIR "/release/KivoPortfolio");
        if (!QFile::exists(built))
            QSKIP("the program is not built");
        QVERIFY(FRoot.isValid() && FRuntime.isValid());
        // The data folder is the program's folder less "release/" plus "data/".
        QVERIFY(QDir(FRoot.path()).mkpath("release"));
        FProgram = FRoot.filePath("release/KivoPortfolio");
        QVERIFY(QFile::copy(built, FProgram));
        QString output;
        QVERIFY2(TTestDatabase::CreateDatabase(FRoot.filePath("data"), &output), qPrintable(output));
        const QString nowhere = UnusedLocalAddress();
        QStringList setUp{ "INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (1, 'Home', 'GBP', 0)",
                           "INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'Settings', 'LocalCurrencyCode', 'GBP')",
                           "INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'FormMain', 'Maximized', 'No')" };
        for (const char *service : { "RatesHost", "QuoteHost", "QuoteFallbackHost", "QuotePageBase", "IndexPageBase" })
            setUp << QStringLiteral("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'Services', '%1', '%2')")
                         .arg(QLatin1String(service), nowhere);
        Sql(setUp);
        // This process looks for the program's socket in the same runtime folder.
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toUtf8());
    }

    // A logout or `kill PID` closes the program as Ctrl+Q does: window state saved, database
    // closed, a normal exit; so do Ctrl+C in a terminal and a lost terminal.
    void terminationSignalsCloseAsCtrlQDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalsCloseAsCtrlQDoes()
    {
        QFETCH(int, signal);
        Sql({ "DELETE FROM SYSTEM_SETTINGS WHERE SECTION = 'FormMain' AND ITEM = 'Width'" });
        auto program = Start();
        QVERIFY(Answers(*program));
        ::kill(pid_t(program->processId()), signal);
        QVERIFY(Ends(*program));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        QVERIFY(Setting("FormMain", "Width") != QStringLiteral("<none>"));
    }

    // After a kill the next start starts normally: the lock and socket left behind are taken over
    // and the database opens.
    void theStartAfterAKillRuns()
    {
        auto killed = Start();
        QVERIFY(Answers(*killed));
        killed->kill();
        QVERIFY(Ends(*killed));
        QCOMPARE(killed->exitStatus(), QProcess::CrashExit);

        const QString usage = Setting("Info", "UsageCount");
        auto next = Start();
        QVERIFY(Answers(*next));
        ::kill(pid_t(next->processId()), SIGTERM);
        QVERIFY(Ends(*next));
        QCOMPARE(next->exitCode(), 0);
        QCOMPARE(Setting("Info", "UsageCount").toInt(), usage.toInt() + 1);
    }
};

QTEST_GUILESS_MAIN(TestProgramStop)
#include "tst_programstop.moc"
