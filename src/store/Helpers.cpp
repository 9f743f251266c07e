#include "Helpers.h"
#include "DataModule.h"

TMoney CurrencyOrZero(TField &AField)
{
    return AField.IsNull() ? TMoney() : AField.AsMoney();
}

double FloatOrZero(TField &AField)
{
    return AField.IsNull() ? 0.0 : AField.AsFloat();
}

QString PositionFilterText(int AViewFilter)
{
    switch (AViewFilter) {
    case 1: return QStringLiteral("QUANTITY<>0");
    case 2: return QStringLiteral("QUANTITY=0");
    case 3: return QStringLiteral("REALISED_GAIN>0 OR REALISED_GAIN<0");
    default: return QString();
    }
}

void SetPositionFilter(int AViewFilter)
{
    TTableCursor &positions = *DataModulePortfolo->FDTablePOSITIONS;
    const QString text = PositionFilterText(AViewFilter);
    if (positions.Filter() == text)
        return;
    if (!positions.Active()) {
        positions.SetFilter(text);
        positions.SetFiltered(!text.isEmpty());
        return;
    }
    // Re-opening drops a pending edit (notes being typed, a grid cell): store it first.
    positions.CheckBrowseMode();
    const QString symbol = positions.IsEmpty() ? QString() : positions.FieldByName(QStringLiteral("SYMBOL_")).AsString();
    positions.Close();
    positions.SetFilter(text);
    positions.SetFiltered(!text.isEmpty());
    positions.Open();
    if (!symbol.isEmpty())
        positions.Locate(QStringLiteral("SYMBOL_"), symbol);
}
