#include "Backup.h"

void BackupDatabase()
{
}
