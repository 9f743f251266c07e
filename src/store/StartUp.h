#pragma once
#include <QLocale>
#include <QString>

// The data folder of a program folder: the folder (with a trailing separator) less its last eight
// characters, plus "data/". A program in ".../X/release/" keeps its data in ".../X/data/".
QString DataFolderOf(const QString &AProgramFolder);

// The local currency a user of this language and territory most likely keeps accounts in.
QString DefaultLocalCurrency(const QLocale &ALocale = QLocale::system());

// Brings an older database to the current schema, then runs the legacy import check; leaves the
// connection closed. An error in one upgrade script is shown and the upgrade goes on. Always true.
bool UpgradeDatabase();
