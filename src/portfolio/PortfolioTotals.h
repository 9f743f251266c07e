#pragma once
#include "base/Money.h"
#include <QDate>
#include <QString>
#include <functional>

class TDataModulePortfolo;

// Grand totals over all portfolios, in the local currency.
struct TPortfolioTotals
{
    TMoney Cost;
    TMoney Gain;
    TMoney MarketValue;
    TMoney RealisedGain;
    TMoney Cash;
    // What the footer shows as the overall total: market value plus cash.
    TMoney Total() const { return MarketValue + Cash; }
};

// Converts an amount in ACurrencyCode into the local currency.
using TToLocalCurrency = std::function<TMoney(const QString &ACurrencyCode, TMoney AValue)>;

// Recomputes the totals of every portfolio row (its own currency and local) from its positions and
// returns the grand totals. Counts every position whatever the view filter, then re-applies
// AViewFilter and returns to the portfolio and position that were current, also after a failure.
// A completed pass stores the portfolios' snapshot of ASnapshotDay (see PortfolioSnapshots.h).
TPortfolioTotals UpdatePortfolioTotals(TDataModulePortfolo &AModule, const TToLocalCurrency &AToLocal, int AViewFilter,
                                       const QString &ALocalCurrencyCode = QString(),
                                       const QDate &ASnapshotDay = QDate::currentDate());

// A footer amount: the money pattern "#,.00" in the program's number format, red when negative.
struct TFooterAmount
{
    QString Text;
    bool Negative = false;
};
TFooterAmount FooterAmount(double AValue);
