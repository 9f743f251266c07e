#pragma once

// The main window's tabs, in their order on PageControl1 (a hidden tab keeps its place, so a page's
// value is its tab index). A new tab takes the next value and is added in CreatePages.
enum class TMainPage : int {
    Positions,
    Yahoo,
    Cash,
    WatchList,
    News,
    Charts,
};
