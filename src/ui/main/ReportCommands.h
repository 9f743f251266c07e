#pragma once
#include <functional>

struct TMainContext;

// Binds the report commands: the export dialog ("Reports...", on its Positions page) and the
// current position's transactions extract. Returns what opens the export dialog on a given page,
// for the cash view's Report.
std::function<void(int)> BindReportCommands(const TMainContext &AContext);
