#pragma once
#include "marketdata/QuoteGrabberBase.h"
#include "base/Money.h"
#include <QString>
#include <QVector>

class TConnection;

// One position's share of the market value, in the local currency.
struct TAllocationPosition
{
    int PortfolioId = 0;
    QString PortfolioName;
    QString Symbol;
    QString Name;
    QString CurrencyCode;   // trading currency in its main unit (GBP for GBp); the portfolio's when empty
    QString Sector;
    TInvestmentType InvestmentType = itUnknown;
    TMoney LocalValue;
};

// The positions of one slice of a donut, and their sum.
struct TAllocationSlice
{
    QString Name;
    TMoney Value;
    QVector<int> Positions;   // indexes into TAllocation::Positions, largest value first
};

enum class TAllocationKind { Portfolio, Currency, Sector, InvestmentType };

// Where the money is: every position with a market value, valued in the local currency so that the
// positions of each portfolio add up exactly to the portfolio's local market value of the last
// totals pass (the Summary page's figure).
struct TAllocation
{
    QVector<TAllocationPosition> Positions;

    TMoney Total() const;
    // Slices by the chosen key, largest first (ties by name).
    QVector<TAllocationSlice> Slices(TAllocationKind AKind) const;
    // Keeps the AMaxSlices - 1 largest slices and joins the rest into one named AOtherName.
    static QVector<TAllocationSlice> JoinSmallSlices(QVector<TAllocationSlice> ASlices, int AMaxSlices,
                                                     const QString &AOtherName);
};

// Reads the allocation of the positions that the view filter AViewFilter (0 to 3) shows. Positions
// without a market value are left out.
TAllocation ReadAllocation(TConnection &AConnection, int AViewFilter);

// Splits ATotal over parts in proportion to AWeights so that the parts add up to ATotal exactly
// (largest remainders get the odd ten-thousandths).
QVector<TMoney> SplitInProportion(TMoney ATotal, const QVector<TMoney> &AWeights);

// Caption of an investment kind in charts.
QString InvestmentTypeCaption(TInvestmentType AType);
