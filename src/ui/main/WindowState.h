#pragma once
#include <QRect>

class QWidget;

// The window and view state kept in the settings between runs: the main window's bounds and
// maximised state, its splitters and the market index shown at start (section "FormMain"), the
// widths the user gave grid columns (sections "Columns.<grid>"), whether the detailed cash view is
// on and the quote books' pause after a page load (section "Settings").
namespace WindowState {

// Where a first start (no bounds stored) puts a main window on a screen whose available area is
// AArea: about 85% of it, centred, and never smaller than 1024 x 700 where the area has that room.
QRect FirstStartBounds(const QRect &AArea);
// Puts AWindow where it was: bounds clipped to the screen's available area and never above or left
// of it, maximised unless stored otherwise; a first start at FirstStartBounds, not maximised.
void RestoreBounds(QWidget *AWindow);
// Gives the named splitters in AArea, and the columns of its grids, the sizes the user left them at.
void RestoreViews(QWidget *AArea);
// The stored market index when it is one of ACount entries, otherwise the first.
int MarketIndex(int ACount);
void SetMarketIndex(int AIndex);
bool DetailedCashView();
// Milliseconds, 1500 unless stored.
int AfterPageLoadInterval();

// Stores, in this order, the pause, the cash view switch, maximised or not, the bounds of a window
// in normal state (a maximised window keeps its normal bounds from before), its splitters and the
// user's column widths.
void Save(const QWidget *AWindow, int AAfterPageLoadInterval, bool ADetailedCashView);

} // namespace WindowState
