/*
 * Turns a view filter number into the positions cursor's filter text and applies it, re-opening
 * the cursor when it is open. TAllPositionsGuard switches to all positions for its lifetime and
 * back to a filter at its end.
 */
#include "ViewFilter.h"
#include "Preferences.h"
#include "store/DataModule.h"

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
    // Nothing is done when the text is unchanged, so the cursor is not re-opened needlessly.
    if (positions.Filter() == text)
        return;
    if (!positions.Active()) {
        positions.SetFilter(text);
        positions.SetFiltered(!text.isEmpty());
        return;
    }
    // Re-opening drops a pending edit (notes being typed, a grid cell): store it first.
    positions.CheckBrowseMode();
    const QString symbol = positions.IsEmpty() ? QString() : positions.FieldByName(ColumnNames::SYMBOL_).AsString();
    positions.Close();
    positions.SetFilter(text);
    positions.SetFiltered(!text.isEmpty());
    positions.Open();
    // Locate can only find the symbol when the new filter still shows it.
    if (!symbol.isEmpty())
        positions.Locate(ColumnNames::SYMBOL_, symbol);
}

TAllPositionsGuard::TAllPositionsGuard() : TAllPositionsGuard(-1) {}

TAllPositionsGuard::TAllPositionsGuard(int AViewFilterAfter) : FViewFilterAfter(AViewFilterAfter)
{
    SetPositionFilter(0);
}

TAllPositionsGuard::~TAllPositionsGuard() noexcept(false)
{
    // With -1, the chosen filter is read when the guard ends, so a choice changed meanwhile is the
    // one applied.
    Undo([this] { SetPositionFilter(FViewFilterAfter < 0 ? Preferences().ViewFilter : FViewFilterAfter); });
}
