#pragma once
#include "base/Money.h"

class TField;

// 0 when the field is null, else its value as money.
TMoney CurrencyOrZero(TField &AField);
// 0.0 when the field is null, else its value.
double FloatOrZero(TField &AField);
