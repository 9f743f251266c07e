#pragma once
#include <QString>
#include <QStringList>

// Rotating copies of PORTFOLIO.FDB in DataFolder + "backup/": "PORTFOLIO.FDB~0" is the copy taken
// at the latest start, "~9" the oldest kept.
QString BackupFolder();

// Taken at every start before anything connects to the database: rotates the copies and copies
// the database to "~0". Problems are reported, never thrown; start-up goes on.
void BackupDatabase();

// The restore dialog's entries, newest first: file name, a space, the file's last-write time.
QStringList BackupFileEntries();
// Splits an entry into its file name and its time text.
void SplitBackupEntry(const QString &AEntry, QString &AFileName, QString &ATimeText);

// Puts a backup copy in place of PORTFOLIO.FDB: closes the connection, then replaces the file
// atomically, so a failed copy leaves the current database whole. False, with a message shown,
// when the copy is missing or could not be put in place.
bool RestoreDatabase(const QString &APath);
