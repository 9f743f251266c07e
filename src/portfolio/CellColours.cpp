#include "CellColours.h"
#include "base/NumberFormat.h"

namespace {

TCellBackground FlagColour(const QString &AFlag)
{
    if (AFlag == QLatin1String("Add"))
        return TCellBackground::Gold;
    if (AFlag == QLatin1String("Strong"))
        return TCellBackground::PaleGreen;
    if (AFlag == QLatin1String("Weak"))
        return TCellBackground::Silver;
    if (AFlag == QLatin1String("Source"))
        return TCellBackground::Yellow;
    if (AFlag == QLatin1String("Sell"))
        return TCellBackground::Red;
    return TCellBackground::White;
}

bool IsEmptyValue(const QVariant &AValue, const QString &AText)
{
    return AValue.isNull() || AText.isEmpty();
}

} // namespace

TCellColours CellColours(const TCellInput &ACell)
{
    TCellColours c;
    const QString text = ACell.Text.trimmed();
    const QString &field = ACell.FieldName;

    if (field == QLatin1String("SYMBOL_")) {
        c.Background = TCellBackground::InfoTip;
    } else if (field == QLatin1String("LAST_")) {
        if (!ACell.InvestmentType.isNull() && ACell.InvestmentType.toInt() == 1)
            c.Background = TCellBackground::Silver;
        else if (ACell.Stale && !IsEmptyValue(ACell.Value, text))
            c.Background = TCellBackground::Stale;
    } else if (field == QLatin1String("FLAG")) {
        c.Background = FlagColour(text);
    } else if (field == QLatin1String("REVIEW")) {
        if (!IsEmptyValue(ACell.Value, text)) {
            const double d = DateToDateTime(ACell.Value.toDate()) - ACell.Now;
            if (d < 1)
                c.Background = TCellBackground::Red;
            else if (d < 8)
                c.Background = TCellBackground::Yellow;
        }
    } else if (field == QLatin1String("HIGH_TARGET")) {
        if (!IsEmptyValue(ACell.Value, text)) {
            const double last = ACell.Last.isNull() ? 0.0 : ACell.Last.toDouble();
            const double g = ACell.Value.toDouble() - last;
            if (g < 0)
                c.Background = TCellBackground::PaleGreen;
            else if (g < last / 20)
                c.Background = TCellBackground::Aquamarine;
        }
    } else if (field == QLatin1String("LOW_TARGET")) {
        // A watch item's low target, mirrored: green once the price is below it, aquamarine within
        // 5 % above it. Without a price there is nothing to compare.
        const double last = ACell.Last.isNull() ? 0.0 : ACell.Last.toDouble();
        if (!IsEmptyValue(ACell.Value, text) && last > 0) {
            const double g = last - ACell.Value.toDouble();
            if (g < 0)
                c.Background = TCellBackground::PaleGreen;
            else if (g < last / 20)
                c.Background = TCellBackground::Aquamarine;
        }
    } else {
        double number = 0;
        c.Text = !text.isEmpty() && TryStrToFloat(text, number) && number < 0 ? TCellTextColour::Red
                                                                               : TCellTextColour::Normal;
    }
    return c;
}

unsigned CellBackgroundRgb(TCellBackground ABackground)
{
    switch (ABackground) {
    case TCellBackground::White: return 0xFFFFFF;
    case TCellBackground::InfoTip: return 0xFFFFE1;
    case TCellBackground::Silver: return 0xC0C0C0;
    case TCellBackground::Gold: return 0xFFD700;
    case TCellBackground::PaleGreen: return 0x98FB98;
    case TCellBackground::Aquamarine: return 0x7FFFD4;
    case TCellBackground::Yellow: return 0xFFFF00;
    case TCellBackground::Red: return 0xFF0000;
    case TCellBackground::Stale: return 0xFFD8A8;
    }
    return 0xFFFFFF;
}
