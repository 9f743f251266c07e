#include "TestDatabase.h"
#include "store/Backup.h"
#include <QDir>
#include <QFile>
#include <QtTest>

class TestBackup : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;

    QString Base() const { return BackupFolder() + QStringLiteral("/PORTFOLIO.FDB"); }
    static QByteArray Read(const QString &APath)
    {
        QFile f(APath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString &APath, const QByteArray &AData)
    {
        QFile f(APath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(AData);
    }
    QStringList BackupNames() const
    {
        return QDir(BackupFolder()).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void init() { FDb = std::make_unique<TTestDatabase>(); }
    void cleanup() { FDb.reset(); }

    void firstStartMakesFolderAndNewestCopy()
    {
        QVERIFY(!QDir(BackupFolder()).exists());
        BackupDatabase();
        QCOMPARE(BackupNames(), QStringList{ "PORTFOLIO.FDB~0" });
        QCOMPARE(Read(Base() + "~0"), Read(FDb->DatabasePath()));
    }

    void rotation_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("expectedCount");
        QTest::newRow("four copies") << 4 << 5;
        QTest::newRow("ten copies, the oldest goes") << 10 << 10;
    }
    void rotation()
    {
        QFETCH(int, existing);
        QFETCH(int, expectedCount);
        QDir().mkpath(BackupFolder());
        for (int n = 0; n < existing; ++n)
            Write(Base() + "~" + QString::number(n), QByteArray::number(n));
        BackupDatabase();
        QCOMPARE(BackupNames().size(), expectedCount);
        for (int n = 1; n < expectedCount; ++n)
            QCOMPARE(Read(Base() + "~" + QString::number(n)), QByteArray::number(n - 1));
        QCOMPARE(Read(Base() + "~0"), Read(FDb->DatabasePath()));
    }

    void elevenStartsKeepTen()
    {
        for (int i = 0; i < 11; ++i)
            BackupDatabase();
        QCOMPARE(BackupNames().size(), 10);
    }

    void missingDatabaseStillRotates()
    {
        QDir().mkpath(BackupFolder());
        Write(Base() + "~0", "old");
        QVERIFY(QFile::remove(FDb->DatabasePath()));
        BackupDatabase();
        QCOMPARE(BackupNames(), QStringList{ "PORTFOLIO.FDB~1" });
        QCOMPARE(Read(Base() + "~1"), QByteArray("old"));
    }

    void entriesNewestFirst()
    {
        BackupDatabase();
        BackupDatabase();
        const QStringList entries = BackupFileEntries();
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries[0].startsWith("PORTFOLIO.FDB~0 "));
        QString name, when;
        SplitBackupEntry(entries[1], name, when);
        QCOMPARE(name, QStringLiteral("PORTFOLIO.FDB~1"));
        QVERIFY(!when.isEmpty());
    }

    void restorePutsTheCopyInPlace()
    {
        FDb->OpenAll();
        BackupDatabase();
        FDb->Exec("INSERT INTO EXCHANGES (YAHOO) VALUES ('NEW')");
        QVERIFY(FDb->Module().FDConnection1->Connected());
        TScriptedMessages messages;
        QVERIFY(RestoreDatabase(Base() + "~0"));
        QVERIFY(!FDb->Module().FDConnection1->Connected());
        QVERIFY(!FDb->Module().FDTablePORTFOLIOS->Active());
        QCOMPARE(Read(FDb->DatabasePath()), Read(Base() + "~0"));
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM EXCHANGES WHERE YAHOO = 'NEW'").toInt(), 0);
        QVERIFY(messages.Shown.isEmpty());
    }

    void restoreFailures()
    {
        TScriptedMessages messages;
        const QByteArray before = Read(FDb->DatabasePath());
        QVERIFY(!RestoreDatabase(BackupFolder() + "/PORTFOLIO.FDB~7"));
        QCOMPARE(messages.Shown, QStringList{ " Backup file does not exist: " + BackupFolder() + "/PORTFOLIO.FDB~7" });
        // A copy that cannot be read leaves the current database whole and says so.
        QDir().mkpath(Base() + "~3");
        QVERIFY(!RestoreDatabase(Base() + "~3"));
        QVERIFY(messages.Shown.last().startsWith("Restore failed: "));
        QCOMPARE(Read(FDb->DatabasePath()), before);
        QCOMPARE(QDir(DataFolder).entryList(QDir::Files), QStringList{ "PORTFOLIO.FDB" });
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
