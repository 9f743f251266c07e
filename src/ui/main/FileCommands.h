#pragma once

struct TMainContext;

// Binds the commands of the File and Edit menus: Exit, Restore from Backup and Preferences.
void BindFileCommands(const TMainContext &AContext);
