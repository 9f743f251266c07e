// The file system failing under the program: a database that is missing, read-only or held by
// another process, a disk that fills up during the backup copy, a backup folder that cannot be made.
// Each gives a clear message, leaves no partial copy as a backup and never costs the current database.
#include "TestDatabase.h"
#include "base/Errors.h"
#include "store/Backup.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray Read(const QString &APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString &APath, const QByteArray &AData)
{
    QFile f(APath);
    if (!f.open(QIODevice::WriteOnly) || f.write(AData) != AData.size())
        qFatal("Cannot write %s", qPrintable(APath));
}

// Files this process writes may not grow beyond ABytes while it lives: writes past it fail as they
// would on a full disk (with "File too large" instead of "No space left on device").
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FSaved;
        limit.rlim_cur = ABytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FSignal);
    }

private:
    rlimit FSaved{};
    void (*FSignal)(int) = nullptr;
};

// A small tmpfs mounted for the test (root only); Ok() is false where mounting is not allowed.
class TSmallDisk
{
public:
    explicit TSmallDisk(const QString &AOptions)
    {
        FOk = FDir.isValid() && ::mount("tmpfs", QFile::encodeName(FDir.path()).constData(), "tmpfs", 0,
                                        AOptions.toLatin1().constData()) == 0;
    }
    ~TSmallDisk()
    {
        if (FOk)
            ::umount2(QFile::encodeName(FDir.path()).constData(), MNT_DETACH);
    }
    bool Ok() const { return FOk; }
    QString Path() const { return FDir.path() + QLatin1Char('/'); }
    bool MakeReadOnly()
    {
        return ::mount("tmpfs", QFile::encodeName(FDir.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir FDir;
    bool FOk = false;
};

} // namespace

class TestFileSystem : public QObject
{
    Q_OBJECT

    QTemporaryDir FLock;
    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TScriptedMessages> FMessages;

    QString Base() const { return BackupFolder() + QStringLiteral("/PORTFOLIO.FDB~"); }
    QStringList BackupFolderFiles() const
    {
        return QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Three older copies, each telling which it is.
    void ThreeCopies()
    {
        QVERIFY(QDir().mkpath(BackupFolder()));
        for (int n = 0; n < 3; ++n)
            Write(Base() + QString::number(n), "copy " + QByteArray::number(n));
    }
    void CheckCopiesUnchanged()
    {
        QCOMPARE(BackupFolderFiles(), (QStringList{ "PORTFOLIO.FDB~0", "PORTFOLIO.FDB~1", "PORTFOLIO.FDB~2" }));
        for (int n = 0; n < 3; ++n)
            QCOMPARE(Read(Base() + QString::number(n)), "copy " + QByteArray::number(n));
    }

private slots:
    void initTestCase()
    {
        // This test holds the database from a second process: keep the engine's locks private.
        QVERIFY(FLock.isValid());
        qputenv("FIREBIRD_LOCK", FLock.path().toUtf8());
    }
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FMessages = std::make_unique<TScriptedMessages>();
    }
    void cleanup()
    {
        FMessages.reset();
        FDb.reset();
    }

    void missingDatabase()
    {
        QVERIFY(QFile::remove(FDb->DatabasePath()));
        try {
            FDb->Module().FDConnection1->Open();
            QFAIL("opened");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains("was not found") && e.Message().contains(FDb->DatabasePath()), qPrintable(e.Message()));
        }
        // Nothing was made in its place.
        QVERIFY(!QFile::exists(FDb->DatabasePath()));
    }

    void readOnlyDatabase()
    {
        const QByteArray before = Read(FDb->DatabasePath());
        std::unique_ptr<TSmallDisk> disk;
        QString path = FDb->DatabasePath();
        if (geteuid() != 0) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        } else {
            // Permissions do not stop root: a read-only disk does.
            disk = std::make_unique<TSmallDisk>(QStringLiteral("size=8m"));
            if (!disk->Ok())
                QSKIP("root, and mounting a read-only disk is not allowed here");
            path = disk->Path() + QStringLiteral("PORTFOLIO.FDB");
            QVERIFY(QFile::copy(FDb->DatabasePath(), path));
            QVERIFY(disk->MakeReadOnly());
            FDb->Module().FDConnection1->SetDatabase(path);
        }
        try {
            FDb->Module().FDConnection1->Open();
            QFAIL("opened");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains("cannot be written") && e.Message().contains(path), qPrintable(e.Message()));
        }
        QCOMPARE(Read(path), before);
    }

    void databaseInUse()
    {
        FDb->OpenAll();
        FDb->Exec("INSERT INTO EXCHANGES (YAHOO) VALUES ('KEPT')");
        FDb->Module().FDConnection1->Close();
        ThreeCopies();
        // Another process holds the database.
        QProcess other;
        other.setProcessChannelMode(QProcess::MergedChannels);
        other.start(QStringLiteral("isql-fb"), { QStringLiteral("-user"), QStringLiteral("sysdba"), QStringLiteral("-password"),
                                                 DatabasePassword(), FDb->DatabasePath() });
        QVERIFY(other.waitForStarted());
        other.write("SELECT 'HELD' FROM RDB$DATABASE;\n");
        QByteArray said;
        while (!said.contains("HELD") && other.waitForReadyRead(30000))
            said += other.readAll();
        QVERIFY2(said.contains("HELD"), said.constData());

        try {
            FDb->Module().FDConnection1->Open();
            QFAIL("opened");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains("in use by another program"), qPrintable(e.Message()));
        }
        // A copy taken under a writer could be torn: none is taken.
        BackupDatabase();
        QCOMPARE(FMessages->Shown.size(), 1);
        QVERIFY2(FMessages->Shown.first().startsWith("Save data backup error ") && FMessages->Shown.first().contains("in use by another program"),
                 qPrintable(FMessages->Shown.first()));
        CheckCopiesUnchanged();

        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM EXCHANGES WHERE YAHOO = 'KEPT'").toInt(), 1);
    }

    void backupCopyFails_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("write refused past a size limit") << false;
        QTest::newRow("disk full (tmpfs)") << true;
    }
    void backupCopyFails()
    {
        QFETCH(bool, fullDisk);
        const QByteArray database = Read(FDb->DatabasePath());
        QVERIFY(database.size() > 1000000);
        std::unique_ptr<TSmallDisk> disk;
        std::unique_ptr<TFileSizeLimit> limit;
        const QString savedFolder = DataFolder;
        auto restoreFolder = qScopeGuard([&] { DataFolder = savedFolder; });
        if (fullDisk) {
            // Room for the database and a little more, not for a copy of it.
            disk = std::make_unique<TSmallDisk>(QStringLiteral("size=%1").arg(database.size() + 600000));
            if (!disk->Ok())
                QSKIP("mounting a small disk needs root");
            DataFolder = disk->Path();
            Write(DataFolder + "PORTFOLIO.FDB", database);
        }
        ThreeCopies();
        if (!fullDisk)
            limit = std::make_unique<TFileSizeLimit>(rlim_t(database.size() / 2));
        BackupDatabase();
        limit.reset();
        QCOMPARE(FMessages->Shown.size(), 1);
        QVERIFY2(FMessages->Shown.first().startsWith("Save data backup error Cannot write "), qPrintable(FMessages->Shown.first()));
        // The set is as it was: no partial copy, nothing moved up, the oldest kept.
        CheckCopiesUnchanged();
        QCOMPARE(Read(DataFolder + "PORTFOLIO.FDB"), database);
    }

    void leftoversOfAnInterruptedBackupGo()
    {
        QVERIFY(QDir().mkpath(BackupFolder()));
        Write(BackupFolder() + "/.PORTFOLIO.FDB~new", "half");
        Write(BackupFolder() + "/.PORTFOLIO.FDB~new.Xy12Ab", "half");
        BackupDatabase();
        QCOMPARE(BackupFolderFiles(), QStringList{ "PORTFOLIO.FDB~0" });
        QVERIFY(FMessages->Shown.isEmpty());
    }

    void backupFolderCannotBeMade()
    {
        const QByteArray database = Read(FDb->DatabasePath());
        Write(BackupFolder(), "a file where the folder belongs");
        BackupDatabase();
        QCOMPARE(FMessages->Shown, QStringList{ "Save data backup error Cannot create the folder " + BackupFolder() });
        QCOMPARE(Read(FDb->DatabasePath()), database);
    }

    void restoreCopyFails()
    {
        const QByteArray database = Read(FDb->DatabasePath());
        QVERIFY(QDir().mkpath(BackupFolder()));
        // A copy larger than may be written.
        Write(Base() + "0", database + QByteArray(500000, 'x'));
        {
            TFileSizeLimit limit(database.size() + 100000);
            QVERIFY(!RestoreDatabase(Base() + "0"));
        }
        QCOMPARE(FMessages->Shown.size(), 1);
        QVERIFY2(FMessages->Shown.first().startsWith("Restore failed: "), qPrintable(FMessages->Shown.first()));
        QCOMPARE(Read(FDb->DatabasePath()), database);
        QCOMPARE(QDir(DataFolder).entryList(QDir::Files | QDir::Hidden), QStringList{ "PORTFOLIO.FDB" });
    }
};

QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
