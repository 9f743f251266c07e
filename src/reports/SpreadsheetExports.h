#pragma once
#include "CsvFile.h"
#include <QDate>
#include <QString>
#include <QVector>
#include <memory>

class TDataModulePortfolo;
class TTableCursor;

// What a long export needs of its progress window (the window itself belongs to the UI).
class TExportProgress
{
public:
    virtual ~TExportProgress() = default;
    // ADone of ATotal steps are done. Throws EAbort when the user stopped the export.
    virtual void Progress(int ADone, int ATotal) = 0;
};

// Options of the positions export, by item index of its radio group.
enum TPositionsOption : int {
    poPositionsOnly = 0,
    poIncludeTransactions = 1,
    poIncludeDividends = 2,
};

// Proposed file names of the exports.
QString PositionsFileName();      // "Portfolio.csv"
QString CapitalGainsFileName();   // "CapitalGains.csv"
QString CashFileName();           // "Cash.csv"
QString WatchListFileName();      // "WatchList.csv"

// The exports read AModule's tables without moving its cursors: pending edits are posted first,
// then every table is read in one statement. With AAllPortfolios false only the current
// portfolio is exported.

// Each portfolio with at least one position shown by the positions view filter in force: a header
// line, then one line per position in the positions' order, each followed by its transactions or
// dividends as AOption asks.
TCsvLines PositionsCsv(TDataModulePortfolo &AModule, int AOption, bool AAllPortfolios, TExportProgress *AProgress = nullptr);

// Each portfolio with at least one position (whatever the view filter): a header line, then every
// transaction with a realised gain or loss dated from AFrom to ATo (an invalid date leaves that end
// open), with the cost of the shares sold.
TCsvLines CapitalGainsCsv(TDataModulePortfolo &AModule, bool AAllPortfolios, const QDate &AFrom, const QDate &ATo,
                          TExportProgress *AProgress = nullptr);
// The capital-gains export of every portfolio, written to AFileName (for callers without a dialog).
void WriteCapitalGainsCsv(TDataModulePortfolo &AModule, const QDate &AFrom, const QDate &ATo, const QString &AFileName);

// Each portfolio, also one without cash rows: a header line and its cash rows.
TCsvLines CashCsv(TDataModulePortfolo &AModule, bool AAllPortfolios, TExportProgress *AProgress = nullptr);

// A header line and every watch-list row by symbol.
TCsvLines WatchListCsv(TDataModulePortfolo &AModule);

// The current position's transactions, without a header; empty when it has none.
TCsvLines TransactionsExtractCsv(TDataModulePortfolo &AModule);
// Writes the transactions extract to "Transactions.CSV" in ADataFolder, replacing an earlier one,
// and returns its path; returns an empty text (and writes nothing) when there are no transactions.
QString ExtractTransactionsToSpreadsheet(TDataModulePortfolo &AModule, const QString &ADataFolder);

// "Date From" of the capital-gains page, derived from "Date To": a year back, starting the day
// after (or the 1st of the next month when the day is the 28th or later).
QDate CapitalGainsDateFrom(const QDate &ADateTo);

namespace ExportDetail {

// A portfolio chosen for an export.
struct TPortfolioRef
{
    int Id = 0;
    QString Name;
    QString CurrencyCode;
};

// Every portfolio in cursor order, or only the current one.
QVector<TPortfolioRef> SelectedPortfolios(TDataModulePortfolo &AModule, bool AAllPortfolios);
// A table read for an export: a cursor of its own reading just AColumns (and the index columns) in
// AIndex order, with AFilter (SQL text written by the program), and its cells by column number.
class TReader
{
public:
    TReader(TDataModulePortfolo &AModule, const QString &ATable, const QStringList &AColumns, const QString &AIndex,
            const QString &AFilter = QString());
    ~TReader();
    TReader(const TReader &) = delete;
    TReader &operator=(const TReader &) = delete;

    const TTableCursor &Cursor() const { return *FCursor; }
    int RowCount() const;
    int ColumnCount() const { return FIndex.size(); }
    // AColumn counts in AColumns.
    QVariant Value(int ARow, int AColumn) const;
    QString Text(int ARow, int AColumn) const;
    // Columns [AFirst, ALast) of a row as quoted or as bare values.
    void AddQuoted(TCsvLines &ALines, int ARow, int AFirst, int ALast) const;
    void AddBare(TCsvLines &ALines, int ARow, int AFirst, int ALast) const;

private:
    std::unique_ptr<TTableCursor> FCursor;
    QVector<int> FIndex;
    QLocale FLocale;
};

// "PORTFOLIO_ID = n" when one portfolio is chosen, else empty.
QString PortfolioFilter(const QVector<TPortfolioRef> &APortfolios, bool AAllPortfolios);
// Posts pending edits of the shared cursors, so that what the user typed is exported.
void PostPendingEdits(TDataModulePortfolo &AModule);

} // namespace ExportDetail
