#pragma once

class QTableView;
struct TMainContext;

// Binds the research-link commands of the positions (add, edit, delete, open, copy) on the links of
// the current position; a double-click in AGrid opens a link.
void BindLinkCommands(const TMainContext &AContext, QTableView *AGrid);
