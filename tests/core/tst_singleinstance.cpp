#include "platform/SingleInstance.h"
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

namespace {

QString RoleName(TSingleInstance::TRole ARole)
{
    switch (ARole) {
    case TSingleInstance::TRole::Running: return QStringLiteral("running");
    case TSingleInstance::TRole::HandedOver: return QStringLiteral("handed-over");
    case TSingleInstance::TRole::NotAnswering: return QStringLiteral("not-answering");
    }
    return QString();
}

// "--probe KEY TIMEOUT STAY": a start in a process of its own. It prints its role; a running
// instance then serves later starts for STAY milliseconds.
int Probe(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TSingleInstance instance(QString::fromLocal8Bit(argv[2]));
    const TSingleInstance::TRole role = instance.Start(QByteArray(argv[3]).toInt());
    std::printf("%s\n", qPrintable(RoleName(role)));
    std::fflush(stdout);
    if (role != TSingleInstance::TRole::Running)
        return 0;
    QTimer::singleShot(QByteArray(argv[4]).toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

// One running instance per user, decided by a lock and answered over a local socket; the second
// starts run as processes of their own (this program with --probe).
class TestSingleInstance : public QObject
{
    Q_OBJECT
    QString FKey = QStringLiteral("KivoPortfolioTest-%1").arg(QCoreApplication::applicationPid());

    std::unique_ptr<QProcess> StartProbe(int ATimeoutMs, int AStayMs)
    {
        auto probe = std::make_unique<QProcess>();
        probe->start(QCoreApplication::applicationFilePath(),
                     { "--probe", FKey, QString::number(ATimeoutMs), QString::number(AStayMs) });
        if (!probe->waitForStarted(10000))
            qFatal("the probe does not start");
        return probe;
    }
    // The probe's role once it has printed it; the event loop runs meanwhile, so an instance of
    // this process answers it.
    static QString RoleOf(QProcess &AProbe)
    {
        QByteArray out;
        (void)QTest::qWaitFor([&] {
            out += AProbe.readAllStandardOutput();
            return out.contains('\n') || AProbe.state() == QProcess::NotRunning;
        }, 30000);
        out += AProbe.readAllStandardOutput();
        return QString::fromLocal8Bit(out).section(QLatin1Char('\n'), 0, 0).trimmed();
    }

    // A later start hands over to AInstance, which shows itself.
    void ExpectHandOverTo(TSingleInstance &AInstance)
    {
        QSignalSpy shown(&AInstance, &TSingleInstance::ShowRequested);
        auto later = StartProbe(10000, 0);
        QCOMPARE(RoleOf(*later), QStringLiteral("handed-over"));
        QCOMPARE(shown.count(), 1);
        QVERIFY(Finished(*later));
        QCOMPARE(later->exitCode(), 0);
    }
    static bool Finished(QProcess &AProbe)
    {
        return AProbe.state() == QProcess::NotRunning || AProbe.waitForFinished(30000);
    }

private slots:
    void firstStartRunsAndTheNextAfterItToo()
    {
        {
            TSingleInstance first(FKey);
            QCOMPARE(first.Start(200), TSingleInstance::TRole::Running);
            QVERIFY(first.Listening());
        }
        TSingleInstance next(FKey);
        QCOMPARE(next.Start(200), TSingleInstance::TRole::Running);
    }

    void secondStartHandsOverAndTheFirstShowsItself()
    {
        TSingleInstance first(FKey);
        QCOMPARE(first.Start(), TSingleInstance::TRole::Running);
        ExpectHandOverTo(first);
    }

    // The running instance does not answer (this process does not run its event loop while it
    // waits for the probe): the probe says so instead of ending silently.
    void aHangingInstanceIsNamed()
    {
        TSingleInstance hanging(FKey);
        QCOMPARE(hanging.Start(), TSingleInstance::TRole::Running);
        auto second = StartProbe(500, 0);
        QVERIFY(Finished(*second));
        QCOMPARE(QString::fromLocal8Bit(second->readAllStandardOutput()).trimmed(), QStringLiteral("not-answering"));
        // Starting anyway takes the name over: later starts reach the new instance.
        TSingleInstance anyway(FKey);
        QVERIFY(anyway.StartAnyway());
        ExpectHandOverTo(anyway);
    }

    void afterAKillTheNextStartRuns()
    {
        auto killed = StartProbe(10000, 60000);
        QCOMPARE(RoleOf(*killed), QStringLiteral("running"));
        killed->kill();   // SIGKILL: the lock file and the socket stay behind
        QVERIFY(Finished(*killed));
        QCOMPARE(killed->exitStatus(), QProcess::CrashExit);

        TSingleInstance next(FKey);
        QCOMPARE(next.Start(), TSingleInstance::TRole::Running);
        QVERIFY(next.Listening());
        ExpectHandOverTo(next);
    }

    void twoStartsAtTheSameMomentLeaveOneRunning()
    {
        for (int round = 0; round < 3; ++round) {
            auto a = StartProbe(10000, 2000);
            auto b = StartProbe(10000, 2000);
            QStringList roles{ RoleOf(*a), RoleOf(*b) };
            roles.sort();
            QCOMPARE(roles, (QStringList{ "handed-over", "running" }));
            QVERIFY(Finished(*a));
            QVERIFY(Finished(*b));
        }
    }

    void nameIsPerUser()
    {
        const QString name = TSingleInstance::ServerNameFor(FKey);
        QVERIFY(QFileInfo(name).fileName().startsWith(FKey + QLatin1Char('-')));
        QCOMPARE(TSingleInstance::ServerNameFor(FKey), name);
        // The socket lies in a folder of this user that nobody else may enter or write to, so no
        // other user can listen under the name first.
        const QFileInfo folder(QFileInfo(name).absolutePath());
        QVERIFY2(QFileInfo(name).isAbsolute(), qPrintable(name));
        QCOMPARE(folder.ownerId(), uint(getuid()));
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                         | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    void programHandsOverToTheRunningInstance()
    {
        const QString program = QStringLiteral(KIVO_SOURCE_DIR "/release/KivoPortfolio");
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        TSingleInstance running(QStringLiteral("KivoPortfolio"));
        if (running.Start(200) != TSingleInstance::TRole::Running)
            QSKIP("the program is running for this user");
        QSignalSpy shown(&running, &TSingleInstance::ShowRequested);
        QProcess second;
        second.start(program, {});
        QVERIFY(second.waitForStarted(10000));
        // The second start ends by itself, before any window or data access, once it has been
        // answered (the event loop of this process runs while it waits).
        const bool ended = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000);
        if (!ended)
            second.kill();
        QVERIFY(ended);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(shown.count(), 1);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 5 && QByteArray(argv[1]) == "--probe")
        return Probe(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
