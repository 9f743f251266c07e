#pragma once
#include "PriceWriteBack.h"
#include <QList>
#include <QString>

// A price target that a new price reached: the high target (or a position's target) from below,
// or a watch item's low target from above.
struct TTargetCrossing
{
    enum TDirection { Above, Below };
    QString Symbol;
    TDirection Direction = Above;
    double Target = 0;
    double Price = 0;

    bool operator==(const TTargetCrossing &A) const
    {
        return Symbol == A.Symbol && Direction == A.Direction && Target == A.Target;
    }
};

// Collects, during a price write-back, the rows whose new LAST_ crossed HIGH_TARGET (upwards) or
// LOW_TARGET (downwards, where the cursor has one) since the previous LAST_. A row without a
// previous or new price, or with a target of 0 or none, crosses nothing. A symbol held in several
// portfolios with the same target is listed once.
class TTargetCrossings : public TPriceWriteObserver
{
public:
    void BeforeWrite(TTableCursor &ARow) override;
    void AfterWrite(TTableCursor &ARow) override;

    const QList<TTargetCrossing> &Crossings() const { return FCrossings; }
    bool IsEmpty() const { return FCrossings.isEmpty(); }
    void Clear() { FCrossings.clear(); }

    // "2 targets reached", "1 target reached".
    QString StatusText() const;
    // The status text, a colon and every crossing: "2 targets reached: VOD.L above 80.00, BP.L below 4.10".
    QString NoticeText() const;

private:
    void Add(const TTargetCrossing &ACrossing);

    QString FSymbol;
    double FPrevious = 0;
    QList<TTargetCrossing> FCrossings;
};
