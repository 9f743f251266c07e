#pragma once
#include <QString>

// View filters of the positions cursor: 0 all, 1 held, 2 sold out, 3 with a realised gain or loss.
QString PositionFilterText(int AViewFilter);
// Switches the filter of FDTablePOSITIONS, keeping the current symbol when it stays visible.
void SetPositionFilter(int AViewFilter);

// Shows every position while alive (view filter 0) and re-applies the chosen view filter at the
// end, whatever happens in between.
class TAllPositionsGuard
{
public:
    TAllPositionsGuard();
    ~TAllPositionsGuard();
    TAllPositionsGuard(const TAllPositionsGuard &) = delete;
    TAllPositionsGuard &operator=(const TAllPositionsGuard &) = delete;
};
