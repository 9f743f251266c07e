#pragma once

class QWidget;

// The window and view state kept in the settings between runs: the main window's bounds and
// maximised state and the market index shown at start (section "FormMain"), whether the detailed
// cash view is on and the quote books' pause after a page load (section "Settings").
namespace WindowState {

// Puts AWindow where it was: bounds clipped to the screen's available area and never above or left
// of it, maximised unless stored otherwise.
void RestoreBounds(QWidget *AWindow);
// The stored market index when it is one of ACount entries, otherwise the first.
int MarketIndex(int ACount);
void SetMarketIndex(int AIndex);
bool DetailedCashView();
// Milliseconds, 1500 unless stored.
int AfterPageLoadInterval();

// Stores, in this order, the pause, the cash view switch, maximised or not, and the bounds of a
// window in normal state (a maximised window keeps its normal bounds from before).
void Save(const QWidget *AWindow, int AAfterPageLoadInterval, bool ADetailedCashView);

} // namespace WindowState
