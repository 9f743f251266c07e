#include "platform/SingleInstance.h"
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT
    QString FKey = QStringLiteral("KivoPortfolioTest-%1").arg(QCoreApplication::applicationPid());

private slots:
    void firstStartFindsNobody()
    {
        TSingleInstance first(FKey);
        QVERIFY(!first.HandOverToRunningInstance(200));
        QVERIFY(first.Listen());
    }

    void secondStartHandsOverAndTheFirstShowsItself()
    {
        TSingleInstance first(FKey);
        QVERIFY(first.Listen());
        QSignalSpy shown(&first, &TSingleInstance::ShowRequested);

        TSingleInstance second(FKey);
        QVERIFY(second.HandOverToRunningInstance());
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.count(), 1);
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

    void theNextStartAfterTheFirstEndsRunsItself()
    {
        {
            TSingleInstance gone(FKey);
            QVERIFY(gone.Listen());
        }
        TSingleInstance next(FKey);
        QVERIFY(!next.HandOverToRunningInstance(200));
        QVERIFY(next.Listen());
    }

    void programHandsOverToTheRunningInstance()
    {
        const QString program = QStringLiteral(KIVO_SOURCE_DIR "/release/KivoPortfolio");
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        TSingleInstance running(QStringLiteral("KivoPortfolio"));
        if (running.HandOverToRunningInstance(200) || !running.Listen())
            QSKIP("the program is running for this user");
        QSignalSpy shown(&running, &TSingleInstance::ShowRequested);
        QProcess second;
        second.start(program, {});
        QVERIFY(second.waitForStarted(10000));
        // The second start ends by itself, before any window or data access.
        const bool ended = shown.wait(20000) && second.waitForFinished(20000);
        if (!ended)
            second.kill();
        QVERIFY(ended);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(shown.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
