#pragma once
#include "PortfolioTotals.h"
#include "base/Money.h"
#include <QDate>
#include <QPair>
#include <QString>
#include <QVector>

class TConnection;

struct TDatedAmount
{
    QDate Date;
    TMoney Value;
};
// Points in date order, one per date.
using TDatedSeries = QVector<TDatedAmount>;

// The value of the last point on or before ADate; 0 before the first point.
TMoney StepValueAt(const TDatedSeries &ASeries, const QDate &ADate);

// How the money of one portfolio, or of all, has moved, in the local currency.
struct TValueHistory
{
    // Market value on the days it is known: the daily snapshots, and before the first snapshot the
    // days on which the price history has a close for every symbol then held.
    TDatedSeries MarketValue;
    // Cash balance after each day with cash rows, from the first row on (a step line).
    TDatedSeries Cash;
    // Capital invested after each day with transactions: purchases less sale proceeds and returned
    // capital, from the first transaction on (a step line).
    TDatedSeries Invested;

    // The first date of any series; invalid when there is none.
    QDate FirstDate() const;
    // The part from AFrom on: step lines start with their value on AFrom, the market value line with
    // its last point before AFrom so that it enters the range.
    TValueHistory From(const QDate &AFrom) const;
};

enum class TChartRange { OneMonth, SixMonths, OneYear, FiveYears, All };

// First day of a range ending on AToday; invalid for All.
QDate RangeStart(TChartRange ARange, const QDate &AToday);

struct TValueHistoryRequest
{
    int PortfolioId = -1;          // negative: all portfolios together
    QString LocalCurrencyCode;     // snapshots of another local currency are converted again
    TToLocalCurrency ToLocal;      // amounts of a currency into the local one (today's rates)
    QDate Today = QDate::currentDate();
};

// The portfolios to choose from: ID and name, in ID order.
QVector<QPair<int, QString>> ChartPortfolios(TConnection &AConnection);

// Builds the history from the stored snapshots, transactions, cash rows and price history. Amounts
// without a figure of their day (transactions, cash rows, closes, older snapshots in another
// local currency) are converted at today's rates.
TValueHistory ReadValueHistory(TConnection &AConnection, const TValueHistoryRequest &ARequest);
