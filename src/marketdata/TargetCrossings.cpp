/*
 * Watches a price write-back row by row. BeforeWrite notes the row's symbol and old LAST_, and
 * AfterWrite compares that with the new LAST_ and the targets. Add gathers the crossings for the
 * status and notice texts.
 */
#include "TargetCrossings.h"
#include "store/Cursor.h"
#include "store/Helpers.h"
#include "base/NumberFormat.h"

namespace {
// Gives 0 for a field the cursor lacks, so a target it has no column for never fires.
double NumberOrZero(TTableCursor &ARow, const QString &AField)
{
    TField *field = ARow.FindField(AField);
    return field ? FloatOrZero(*field) : 0.0;
}
} // namespace

void TTargetCrossings::BeforeWrite(TTableCursor &ARow)
{
    FSymbol = ARow.FieldByName(QStringLiteral("SYMBOL_")).AsString();
    FPrevious = NumberOrZero(ARow, QStringLiteral("LAST_"));
}

void TTargetCrossings::AfterWrite(TTableCursor &ARow)
{
    const QString symbol = ARow.FieldByName(QStringLiteral("SYMBOL_")).AsString();
    // Only a BeforeWrite for the same symbol supplies the old price. Clearing it keeps a later row
    // from reusing it.
    const double previous = symbol == FSymbol ? FPrevious : 0.0;
    FSymbol.clear();
    const double price = NumberOrZero(ARow, QStringLiteral("LAST_"));
    if (previous == 0 || price == 0)
        return;
    const double high = NumberOrZero(ARow, QStringLiteral("HIGH_TARGET"));
    // The old price must lie strictly on the far side. Old 78, new 80.5 and high 80 give Above at
    // 80; an old price already at 80 gives nothing.
    if (high > 0 && previous < high && price >= high)
        Add({ symbol, TTargetCrossing::Above, high, price });
    const double low = NumberOrZero(ARow, QStringLiteral("LOW_TARGET"));
    if (low > 0 && previous > low && price <= low)
        Add({ symbol, TTargetCrossing::Below, low, price });
}

void TTargetCrossings::Add(const TTargetCrossing &ACrossing)
{
    // Equality ignores Price, so the first price seen for a symbol, direction and target is kept.
    if (!FCrossings.contains(ACrossing))
        FCrossings << ACrossing;
}

QString TTargetCrossings::StatusText() const
{
    return FCrossings.size() == 1 ? QStringLiteral("1 target reached")
                                  : QStringLiteral("%1 targets reached").arg(FCrossings.size());
}

QString TTargetCrossings::NoticeText() const
{
    QStringList items;
    for (const TTargetCrossing &c : FCrossings)
        items << QStringLiteral("%1 %2 %3")
                     .arg(c.Symbol, c.Direction == TTargetCrossing::Above ? QStringLiteral("above") : QStringLiteral("below"),
                          FormatFloat(QStringLiteral("#,0.00"), c.Target));
    return StatusText() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
}
