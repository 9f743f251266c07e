/*
 * Matches a sale against the lot rows of the transactions cursor and writes each lot's remaining
 * holding and cost back as it goes. MatchSale chooses the walk: whole lots front to back or back
 * to front until the sale is covered, a pro-rata share of every lot, or recent lots newest first
 * with the rest pro rata. One TSaleMatch carries the running figures through the per-row steps;
 * only the in-order step raises MatchedQuantity.
 */
#include "LotMatching.h"
#include "CurrencyRules.h"
#include "store/DataModule.h"
#include "store/Helpers.h"
#include <cmath>

namespace {

const QString FDate = QStringLiteral("DATE_");
const QString FHolding = QStringLiteral("CURRENT_HOLDING");
const QString FHoldingCost = QStringLiteral("HOLDING_COST");

// A lot with no date counts as not later than the sale, so it can be matched.
bool LaterThanSale(TTableCursor &ALots, const QDate &ASaleDate)
{
    TField &date = ALots.FieldByName(FDate);
    return !date.IsNull() && date.AsDate() > ASaleDate;
}

void WriteLot(TTableCursor &ALots, double AHeld, double ATake, TMoney ALotCost, TMoney ATakeCost)
{
    ALots.Edit();
    ALots.FieldByName(FHolding).SetAsFloat(AHeld - ATake);
    ALots.FieldByName(FHoldingCost).SetAsMoney(ALotCost - ATakeCost);
    ALots.Post();
}

void PooledWalk(TTableCursor &ALots, TSaleMatch &AMatch)
{
    for (int r = 0; r < ALots.RecordCount(); ++r) {
        ALots.MoveToRow(r);
        MatchLotPooled(ALots, AMatch);
    }
}

} // namespace

double WholeNumberRule(double AQuantity)
{
    const double fraction = AQuantity - std::trunc(AQuantity);
    if (fraction > 0.999 || fraction < 0.001)
        return std::nearbyint(AQuantity);
    return AQuantity;
}

void MatchLotInOrder(TTableCursor &ALots, TSaleMatch &AMatch)
{
    if (LaterThanSale(ALots, AMatch.SaleDate))
        return;
    const double held = FloatOrZero(ALots.FieldByName(FHolding));
    const TMoney lotCost = CurrencyOrZero(ALots.FieldByName(FHoldingCost));
    if (!(held > 0))
        return;
    double take;
    TMoney takeCost;
    // The whole lot goes when the rest of the sale covers it; otherwise just the rest at the lot's
    // average cost: 100 units costing 500 with 40 left to sell give 40 and 200, leaving 60 at 300.
    if (AMatch.Quantity >= held + AMatch.MatchedQuantity) {
        take = held;
        takeCost = lotCost;
    } else {
        take = AMatch.Quantity - AMatch.MatchedQuantity;
        takeCost = TMoney::FromDouble(lotCost.ToDouble() * take / held);
    }
    AMatch.MatchedCost += takeCost;
    AMatch.MatchedQuantity += take;
    WriteLot(ALots, held, take, lotCost, takeCost);
}

void MatchLotPooled(TTableCursor &ALots, TSaleMatch &AMatch)
{
    // A pool of 0 (a stale stored quantity) has no share to give: nothing is matched.
    if (AMatch.Pool == 0)
        return;
    if (LaterThanSale(ALots, AMatch.SaleDate))
        return;
    const double held = FloatOrZero(ALots.FieldByName(FHolding));
    const TMoney lotCost = CurrencyOrZero(ALots.FieldByName(FHoldingCost));
    if (!(held > 0))
        return;
    // With a pool of 200 and 50 to sell, a lot of 80 units costing 400 gives 20 units and 100 of
    // cost.
    const double take = held * AMatch.ToSell / AMatch.Pool;
    const TMoney takeCost = TMoney::FromDouble(take * lotCost.ToDouble() / held);
    AMatch.MatchedCost += takeCost;
    WriteLot(ALots, held, take, lotCost, takeCost);
}

TSaleMatch MatchSale(double AQuantity, const QDate &ASaleDate, int AMethod)
{
    TTableCursor &lots = *DataModulePortfolo->FDTableTRANSACTIONS;
    TTableCursor &position = *DataModulePortfolo->FDTablePOSITIONS;
    TSaleMatch match;
    match.Quantity = AQuantity;
    match.SaleDate = ASaleDate;
    const int count = lots.RecordCount();
    TControlsDisabled quiet{ &lots };

    switch (AMethod) {
    case cgFIFO:
        for (int r = 0; r < count; ++r) {
            lots.MoveToRow(r);
            MatchLotInOrder(lots, match);
            // When the lots run out first, MatchedQuantity stays below Quantity.
            if (match.MatchedQuantity == match.Quantity)
                break;
        }
        break;
    case cgLIFO:
        for (int r = count - 1; r >= 0; --r) {
            lots.MoveToRow(r);
            MatchLotInOrder(lots, match);
            if (match.MatchedQuantity == match.Quantity)
                break;
        }
        break;
    case cgPooled:
        match.ToSell = AQuantity;
        match.Pool = position.IsEmpty() ? 0 : FloatOrZero(position.FieldByName(ColumnNames::QUANTITY));
        PooledWalk(lots, match);
        break;
    case cgPooled30DayLIFO: {
        // Lots dated after the cut-off are taken newest first; the walk stops at the first undated
        // or older lot.
        const QDate cutOff = ASaleDate.addDays(-31);
        for (int r = count - 1; r >= 0; --r) {
            lots.MoveToRow(r);
            TField &date = lots.FieldByName(FDate);
            if (date.IsNull() || !(date.AsDate() > cutOff))
                break;
            MatchLotInOrder(lots, match);
        }
        // Selling 100 with 30 taken from a stored 250 spreads 70 over a pool of 220.
        match.ToSell = AQuantity - match.MatchedQuantity;
        const double stored = position.IsEmpty() ? 0 : FloatOrZero(position.FieldByName(ColumnNames::QUANTITY));
        match.Pool = stored - match.MatchedQuantity;
        PooledWalk(lots, match);
        break;
    }
    // An unknown method matches nothing.
    default:
        break;
    }
    return match;
}

void ReduceLotCost(TTableCursor &ALots, double APerUnitAmount, const QString &ATradingCurrencyCode)
{
    const double held = FloatOrZero(ALots.FieldByName(FHolding));
    if (!(held > 0))
        return;
    // 100 units at 0.25 per unit give 25 before the pence step.
    const TMoney reduction = PenceConvertValue(ATradingCurrencyCode, TMoney::FromDouble(held * APerUnitAmount));
    const TMoney cost = CurrencyOrZero(ALots.FieldByName(FHoldingCost));
    ALots.Edit();
    ALots.FieldByName(FHoldingCost).SetAsMoney(cost - reduction);
    ALots.Post();
}
