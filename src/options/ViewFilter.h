#pragma once
#include "store/CursorGuards.h"
#include <QString>

// View filters of the positions cursor: 0 all, 1 held, 2 sold out, 3 with a realised gain or loss.
QString PositionFilterText(int AViewFilter);
// Switches the filter of FDTablePOSITIONS, keeping the current symbol when it stays visible.
void SetPositionFilter(int AViewFilter);

// Shows every position while alive (view filter 0) and applies the chosen view filter at the end,
// or AViewFilterAfter when given; failures at the end follow the rule of the cursor guards
// (store/CursorGuards.h), beside which this one belongs.
class TAllPositionsGuard : private TScopeUndo
{
public:
    TAllPositionsGuard();
    explicit TAllPositionsGuard(int AViewFilterAfter);
    ~TAllPositionsGuard() noexcept(false);
    TAllPositionsGuard(const TAllPositionsGuard &) = delete;
    TAllPositionsGuard &operator=(const TAllPositionsGuard &) = delete;

private:
    int FViewFilterAfter;   // -1: the chosen one
};
