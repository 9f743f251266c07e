#pragma once
#include "base/Money.h"

class TField;

// 0 when the field is null, else its value as money.
TMoney CurrencyOrZero(TField &AField);
// 0.0 when the field is null, else its value.
double FloatOrZero(TField &AField);

// View filters of the positions cursor: 0 all, 1 held, 2 sold out, 3 with a realised gain or loss.
QString PositionFilterText(int AViewFilter);
// Switches the filter of FDTablePOSITIONS, keeping the current symbol when it stays visible.
void SetPositionFilter(int AViewFilter);
