#include "Helpers.h"
#include "Cursor.h"

TMoney CurrencyOrZero(TField &AField)
{
    return AField.IsNull() ? TMoney() : AField.AsMoney();
}

double FloatOrZero(TField &AField)
{
    return AField.IsNull() ? 0.0 : AField.AsFloat();
}
