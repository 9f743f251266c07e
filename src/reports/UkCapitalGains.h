#pragma once
#include "CsvFile.h"
#include "base/Money.h"
#include <QDate>
#include <QString>
#include <QVector>

class TDataModulePortfolo;
class TExportProgress;

// A UK tax year runs from 6 April to the next 5 April; it is named by the year it starts in.
QDate UkTaxYearFirstDay(int AStartYear);
QDate UkTaxYearLastDay(int AStartYear);
int UkTaxYearOf(const QDate &ADate);
QString UkTaxYearCaption(int AStartYear);   // "2023-24"
// The share identification rules below hold for disposals from 6 April 2008.
constexpr int UkFirstTaxYear = 2008;

// How the stored transactions of one holding take part in share identification.
enum class TShareEventKind {
    Acquisition,     // a purchase (or a reinvested dividend): same day, 30 days, then the pool
    Disposal,        // a sale
    PoolAddition,    // rights issue shares: part of the original holding, straight into the pool
    CostReduction,   // a return of capital or cash for fractions: lowers the pool's cost
    None,
};

struct TShareEvent
{
    QDate Date;
    TShareEventKind Kind = TShareEventKind::None;
    double Quantity = 0;   // units, always positive
    TMoney Amount;         // cost (acquisitions, rights), gross proceeds (disposals), or the reduction
    TMoney Costs;          // costs of disposal: commission and stamp duty of a sale
};

// One stored transaction row as an event of its holding.
TShareEvent ShareEventOf(const QDate &ADate, const QString &AActivity, double AQuantity, TMoney ACost, TMoney AProceeds,
                         TMoney ACommission, TMoney ATax);

enum class TIdentificationRule { SameDay, ThirtyDays, Section104, Unmatched };
QString IdentificationRuleText(TIdentificationRule ARule);

// The part of a disposal identified by one rule.
struct TDisposalMatch
{
    TIdentificationRule Rule = TIdentificationRule::Section104;
    double Quantity = 0;
    QDate Acquired;          // same day and 30 days: the day of the acquisition
    TMoney Proceeds;         // its share of the gross proceeds
    TMoney AllowableCost;    // acquisition cost plus its share of the costs of disposal
    TMoney Gain;             // negative for a loss
    double PoolQuantity = 0; // section 104: the holding after the disposal
    TMoney PoolCost;
};

// One day's disposals of one holding, identified.
struct TUkDisposal
{
    QString PortfolioName;
    QString CurrencyCode;
    QString Symbol;
    QString StockName;
    QDate Date;
    double Quantity = 0;
    TMoney Proceeds;         // gross: what the buyer paid
    TMoney DisposalCosts;    // included in the allowable cost
    TMoney AllowableCost;
    TMoney Gain;
    QVector<TDisposalMatch> Matches;
};

// Identifies every disposal of one holding (events in date order; the same day's disposals count
// as one): first with acquisitions of the same day, then with acquisitions of the following 30
// days, earlier disposals first, then from the section 104 pool at its average cost.
QVector<TUkDisposal> IdentifyDisposals(const QVector<TShareEvent> &AEvents);

// The year's sums in one currency.
struct TUkTotals
{
    QString CurrencyCode;
    int Disposals = 0;
    TMoney Proceeds;
    TMoney AllowableCosts;
    TMoney Gains;    // disposals with a gain, before losses
    TMoney Losses;   // disposals with a loss, as a positive amount
};

struct TUkTaxYearReport
{
    int StartYear = 0;
    QVector<TUkDisposal> Disposals;   // by date, then portfolio, then symbol
    QVector<TUkTotals> Totals;        // one per currency, in order of first disposal
};

// Re-identifies the disposals of the chosen portfolios' stored transactions for one tax year;
// reads only. Every portfolio is a holding of its own.
TUkTaxYearReport UkTaxYearReport(TDataModulePortfolo &AModule, int AStartYear, bool AAllPortfolios,
                                 TExportProgress *AProgress = nullptr);
TCsvLines UkTaxYearCsv(const TUkTaxYearReport &AReport);
QString UkTaxYearFileName(int AStartYear);   // "CapitalGains2023-24.csv"
