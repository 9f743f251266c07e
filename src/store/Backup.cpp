#include "Backup.h"
#include "DataModule.h"
#include "base/MessageService.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString KDatabaseName = QStringLiteral("PORTFOLIO.FDB");
// A copy in the making, under a name the restore list does not show ("PORTFOLIO.FDB*").
const QString KPartialName = QStringLiteral(".PORTFOLIO.FDB~new");
const QString KLinkName = QStringLiteral(".PORTFOLIO.FDB~link");

// Copies the database whole to APath, or reports why not. The file is locked for reading while it
// is copied: the engine holds it locked while a process is connected, and a copy taken under a
// writer could be torn.
QString CopyDatabase(const QString &ADatabase, const QString &APath)
{
    QFile source(ADatabase);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(ADatabase, source.errorString());
    const bool ownConnection = DataModulePortfolo && DataModulePortfolo->FDConnection1->Connected();
    if (!ownConnection && ::flock(source.handle(), LOCK_SH | LOCK_NB) != 0)
        return QStringLiteral("%1 is in use by another program; no backup was taken").arg(ADatabase);
    QSaveFile target(APath);
    if (!target.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(APath, target.errorString());
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return QStringLiteral("Cannot read %1: %2").arg(ADatabase, source.errorString());
        if (target.write(chunk) != chunk.size())
            return QStringLiteral("Cannot write %1: %2").arg(APath, target.errorString());
    }
    if (!target.commit())
        return QStringLiteral("Cannot write %1: %2").arg(APath, target.errorString());
    return QString();
}

// ATo becomes what AFrom is, while AFrom stays: a hard link renamed over ATo, so at every moment
// each name holds a whole copy. Where links are not to be had, AFrom is renamed instead.
void CopyUp(const QString &AFolder, const QString &AFrom, const QString &ATo)
{
    const QByteArray from = QFile::encodeName(AFrom);
    const QByteArray to = QFile::encodeName(ATo);
    const QByteArray link = QFile::encodeName(AFolder + QLatin1Char('/') + KLinkName);
    ::unlink(link.constData());
    if (::link(from.constData(), link.constData()) == 0 && ::rename(link.constData(), to.constData()) == 0)
        return;
    ::unlink(link.constData());
    ::rename(from.constData(), to.constData());
}
} // namespace

QString BackupFolder()
{
    return DataFolder + QStringLiteral("backup");
}

void BackupDatabase()
{
    const QString folder = BackupFolder();
    if (!QDir().mkpath(folder)) {
        Messages().ShowMessage(QStringLiteral("Save data backup error Cannot create the folder ") + folder);
        return;
    }
    const QString base = folder + QLatin1Char('/') + KDatabaseName;
    const QString partial = folder + QLatin1Char('/') + KPartialName;
    // What an interrupted earlier backup left behind.
    for (const QString &name : QDir(folder).entryList({ KPartialName + QLatin1Char('*'), KLinkName + QLatin1Char('*') },
                                                      QDir::Files | QDir::Hidden))
        QFile::remove(folder + QLatin1Char('/') + name);

    // The new copy is made in full first: a copy that fails leaves the set of copies as it was.
    const QString database = DataFolder + KDatabaseName;
    const bool haveDatabase = QFile::exists(database);
    if (haveDatabase) {
        const QString error = CopyDatabase(database, partial);
        if (!error.isEmpty()) {
            QFile::remove(partial);
            Messages().ShowMessage(QStringLiteral("Save data backup error ") + error);
            return;
        }
    }
    // Each copy moves up one place, the oldest dropping out; renames and links the file system
    // refuses are ignored: start-up must go on.
    for (int n = 8; n >= 0; --n) {
        const QString from = base + QLatin1Char('~') + QString::number(n);
        const QString to = base + QLatin1Char('~') + QString::number(n + 1);
        if (QFile::exists(from))
            CopyUp(folder, from, to);
        else
            QFile::remove(to);
    }
    const QString newest = base + QStringLiteral("~0");
    if (!haveDatabase) {
        QFile::remove(newest);
    } else if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(newest).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        Messages().ShowMessage(QStringLiteral("Save data backup error Cannot write %1: %2").arg(newest, reason));
    }
}

QStringList BackupFileEntries()
{
    QStringList entries;
    const QDir dir(BackupFolder());
    const QFileInfoList files = dir.entryInfoList({ KDatabaseName + QLatin1Char('*') }, QDir::Files, QDir::Name);
    const QLocale locale;
    for (const QFileInfo &f : files) {
        const QDateTime written = f.lastModified().toLocalTime();
        QString when = locale.toString(written.date(), QLocale::ShortFormat);
        if (written.time() != QTime(0, 0))
            when += QLatin1Char(' ') + locale.toString(written.time(), QLocale::LongFormat);
        entries << f.fileName() + QLatin1Char(' ') + when;
    }
    return entries;
}

void SplitBackupEntry(const QString &AEntry, QString &AFileName, QString &ATimeText)
{
    const int space = AEntry.indexOf(QLatin1Char(' '));
    AFileName = space < 0 ? AEntry : AEntry.left(space);
    ATimeText = space < 0 ? QString() : AEntry.mid(space + 1);
}

bool RestoreDatabase(const QString &APath)
{
    QFile source(APath);
    if (!source.exists()) {
        Messages().ShowMessage(QStringLiteral(" Backup file does not exist: ") + APath);
        return false;
    }
    if (DataModulePortfolo)
        DataModulePortfolo->FDConnection1->Close();
    // Written beside the database and renamed into place only when complete.
    QSaveFile target(DataFolder + KDatabaseName);
    QString error;
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
    } else if (!target.open(QIODevice::WriteOnly)) {
        error = target.errorString();
    } else {
        while (!source.atEnd() && error.isEmpty()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
                error = source.errorString();
            else if (target.write(chunk) != chunk.size())
                error = target.errorString();
        }
        if (error.isEmpty() && !target.commit())
            error = target.errorString();
    }
    if (!error.isEmpty()) {
        target.cancelWriting();
        Messages().ShowMessage(QStringLiteral("Restore failed: ") + error);
        return false;
    }
    return true;
}
