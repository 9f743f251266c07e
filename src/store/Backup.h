#pragma once
#include <QString>
#include <QStringList>

// Rotating copies of PORTFOLIO.FDB in DataFolder + "backup/", taken at every start before anything
// connects to the database.
void BackupDatabase();
