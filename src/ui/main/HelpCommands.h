#pragma once

struct TMainContext;

// Binds the commands of the Help menu: the help pages, the update check and the About box.
void BindHelpCommands(const TMainContext &AContext);
