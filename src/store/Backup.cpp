#include "Backup.h"
#include "DataModule.h"
#include "base/MessageService.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace {
const QString KDatabaseName = QStringLiteral("PORTFOLIO.FDB");
}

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
    // Renames and copies the file system refuses are ignored: start-up must go on.
    QFile::remove(base + QStringLiteral("~9"));
    for (int n = 8; n >= 0; --n) {
        const QString from = base + QLatin1Char('~') + QString::number(n);
        if (QFile::exists(from))
            QFile::rename(from, base + QLatin1Char('~') + QString::number(n + 1));
    }
    const QString database = DataFolder + KDatabaseName;
    if (QFile::exists(database)) {
        QFile::remove(base + QStringLiteral("~0"));
        QFile::copy(database, base + QStringLiteral("~0"));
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
