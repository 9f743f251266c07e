#include "SpreadsheetExports.h"
#include "store/Cursor.h"
#include "store/DataModule.h"
#include "base/Errors.h"
#include "base/Money.h"
#include "base/NumberFormat.h"
#include <QHash>
#include <QPair>

using namespace ExportDetail;

namespace {

const QStringList KTransactionColumns = { "DATE_", "ACTIVITY", "QUANTITY", "PRICE", "TAX", "COMMISSION", "COST",
                                          "PROCEEDS", "REALISED_GAIN", "CURRENT_HOLDING", "HOLDING_COST" };
const QStringList KDividendColumns = { "DATE_", "DESCRIPTION", "QUANTITY", "GROSS", "TAX", "NETCASH" };
// Columns of a positions line: three quoted, then bare.
const QStringList KPositionColumns = { "PORTFOLIO_ID", "SYMBOL_", "STOCK_NAME", "FLAG", "HIGH_TARGET", "LAST_",
                                       "QUANTITY", "MARKET_VALUE", "TODAY_CHANGE", "GAIN", "PURCHASES", "SALES" };
constexpr int KQuotedPositionColumns = 3;
// Empty cells before the transaction or dividend columns of a positions file.
constexpr int KSubLineIndent = 14;
const QString KDetailIndex = QStringLiteral("PORTFOLIO_ID;SYMBOL_;DATE_;ID");

using TRange = QPair<int, int>;   // rows [first, last)
using TPositionKey = QPair<int, QString>;

// Rows of a reader sorted by the portfolio (and symbol) first, grouped by them.
QHash<int, TRange> GroupByPortfolio(const TTableCursor &ACursor)
{
    QHash<int, TRange> groups;
    const int id = ACursor.FieldIndex(QStringLiteral("PORTFOLIO_ID"));
    const int n = ACursor.RecordCount();
    for (int first = 0, r = 1; r <= n; ++r)
        if (r == n || ACursor.RowValue(r, id) != ACursor.RowValue(first, id)) {
            groups.insert(ACursor.RowValue(first, id).toInt(), { first, r });
            first = r;
        }
    return groups;
}

QHash<TPositionKey, TRange> GroupByPosition(const TTableCursor &ACursor)
{
    QHash<TPositionKey, TRange> groups;
    const int id = ACursor.FieldIndex(QStringLiteral("PORTFOLIO_ID"));
    const int symbol = ACursor.FieldIndex(QStringLiteral("SYMBOL_"));
    const int n = ACursor.RecordCount();
    for (int first = 0, r = 1; r <= n; ++r)
        if (r == n || ACursor.RowValue(r, id) != ACursor.RowValue(first, id)
            || ACursor.RowValue(r, symbol) != ACursor.RowValue(first, symbol)) {
            groups.insert({ ACursor.RowValue(first, id).toInt(), ACursor.RowValue(first, symbol).toString() }, { first, r });
            first = r;
        }
    return groups;
}

// The positions in the order of the positions view (its index always leads with the portfolio).
QString PositionsIndex(TDataModulePortfolo &AModule)
{
    QString index = AModule.FDTablePOSITIONS->IndexFieldNames();
    if (!index.startsWith(QLatin1String("PORTFOLIO_ID")))
        index = QStringLiteral("PORTFOLIO_ID;") + index;
    return index;
}

QString AndFilters(const QString &A, const QString &B)
{
    if (A.isEmpty())
        return B;
    if (B.isEmpty())
        return A;
    return QLatin1Char('(') + A + QStringLiteral(") AND (") + B + QLatin1Char(')');
}

void Step(TExportProgress *AProgress, int ADone, int ATotal)
{
    if (AProgress)
        AProgress->Progress(ADone, ATotal);
}

int PositionsOf(const QVector<TPortfolioRef> &APortfolios, const QHash<int, TRange> &AGroups)
{
    int n = 0;
    for (const TPortfolioRef &p : APortfolios) {
        const TRange r = AGroups.value(p.Id, { 0, 0 });
        n += r.second - r.first;
    }
    return n;
}

// For each chosen portfolio that has positions: AHeader(portfolio) once, then ARow(portfolio, row)
// for each of its position rows; progress counts positions.
template <class THeader, class TRow>
void WalkPositions(const QVector<TPortfolioRef> &APortfolios, const QHash<int, TRange> &AByPortfolio,
                   TExportProgress *AProgress, THeader AHeader, TRow ARow)
{
    const int total = PositionsOf(APortfolios, AByPortfolio);
    int done = 0;
    Step(AProgress, done, total);
    for (const TPortfolioRef &p : APortfolios) {
        const TRange rows = AByPortfolio.value(p.Id, { 0, 0 });
        if (rows.first == rows.second)
            continue;
        AHeader(p);
        for (int r = rows.first; r < rows.second; ++r) {
            ARow(p, r);
            Step(AProgress, ++done, total);
        }
    }
}

// A portfolio's header line: its name, then the titles of AColumns.
void AddHeader(TCsvLines &ALines, const QString &AName, const QStringList &AColumns)
{
    ALines.AddQuotedValue(AName);
    for (const QString &c : AColumns)
        ALines.AddQuotedTitle(c);
}

} // namespace

namespace ExportDetail {

TReader::TReader(TDataModulePortfolo &AModule, const QString &ATable, const QStringList &AColumns, const QString &AIndex,
                 const QString &AFilter)
    : FCursor(std::make_unique<TTableCursor>(AModule.FDConnection1, QStringLiteral("Export") + ATable, ATable))
{
    const QStringList index = AIndex.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TFieldDefs defs;
    for (const TFieldDef &d : SchemaFields(ATable))
        if (AColumns.contains(d.Name) || index.contains(d.Name))
            defs.append(d);
    FCursor->SetFieldDefs(defs);
    FCursor->SetDeclaredFieldsOnly(true);
    FCursor->SetIndexFieldNames(AIndex);
    FCursor->SetFilter(AFilter);
    FCursor->SetFiltered(!AFilter.isEmpty());
    FCursor->Open();
    for (const QString &n : AColumns) {
        const int i = FCursor->FieldIndex(n);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(FCursor->Name(), n));
        FIndex.append(i);
    }
}

TReader::~TReader() = default;

int TReader::RowCount() const
{
    return FCursor->RecordCount();
}

QVariant TReader::Value(int ARow, int AColumn) const
{
    return FCursor->RowValue(ARow, FIndex[AColumn]);
}

QString TReader::Text(int ARow, int AColumn) const
{
    const int i = FIndex[AColumn];
    return CsvFieldText(FCursor->RowValue(ARow, i), FCursor->FieldDefs()[i], FLocale);
}

void TReader::AddQuoted(TCsvLines &ALines, int ARow, int AFirst, int ALast) const
{
    for (int c = AFirst; c < ALast; ++c)
        ALines.AddQuotedValue(Text(ARow, c));
}

void TReader::AddBare(TCsvLines &ALines, int ARow, int AFirst, int ALast) const
{
    for (int c = AFirst; c < ALast; ++c)
        ALines.AddValue(Text(ARow, c));
}

QVector<TPortfolioRef> SelectedPortfolios(TDataModulePortfolo &AModule, bool AAllPortfolios)
{
    QVector<TPortfolioRef> result;
    TTableCursor &portfolios = *AModule.FDTablePORTFOLIOS;
    if (!portfolios.Active() || portfolios.IsEmpty())
        return result;
    const int id = portfolios.FieldIndex(QStringLiteral("ID"));
    const int name = portfolios.FieldIndex(QStringLiteral("PORTFOLIO_NAME"));
    const int currency = portfolios.FieldIndex(QStringLiteral("CURRENCY_CODE"));
    const int first = AAllPortfolios ? 0 : portfolios.CurrentRow();
    const int last = AAllPortfolios ? portfolios.RecordCount() : first + 1;
    for (int r = first; r < last; ++r)
        result.append({ portfolios.RowValue(r, id).toInt(), portfolios.RowValue(r, name).toString(),
                        portfolios.RowValue(r, currency).toString() });
    return result;
}

QString PortfolioFilter(const QVector<TPortfolioRef> &APortfolios, bool AAllPortfolios)
{
    if (AAllPortfolios || APortfolios.isEmpty())
        return QString();
    return QStringLiteral("PORTFOLIO_ID = %1").arg(APortfolios.first().Id);
}

void PostPendingEdits(TDataModulePortfolo &AModule)
{
    for (TTableCursor *c : { AModule.FDTablePORTFOLIOS, AModule.FDTableWATCHLIST })
        if (c->Active())
            c->CheckBrowseMode();
}

} // namespace ExportDetail

QString PositionsFileName() { return QStringLiteral("Portfolio.csv"); }
QString CapitalGainsFileName() { return QStringLiteral("CapitalGains.csv"); }
QString CashFileName() { return QStringLiteral("Cash.csv"); }
QString WatchListFileName() { return QStringLiteral("WatchList.csv"); }

TCsvLines PositionsCsv(TDataModulePortfolo &AModule, int AOption, bool AAllPortfolios, TExportProgress *AProgress)
{
    PostPendingEdits(AModule);
    const QVector<TPortfolioRef> portfolios = SelectedPortfolios(AModule, AAllPortfolios);
    const QString portfolioFilter = PortfolioFilter(portfolios, AAllPortfolios);
    TTableCursor &view = *AModule.FDTablePOSITIONS;
    const QString viewFilter = view.Filtered() ? view.Filter().trimmed() : QString();
    const TReader positions(AModule, QStringLiteral("POSITIONS"), KPositionColumns, PositionsIndex(AModule),
                            AndFilters(viewFilter, portfolioFilter));
    const QHash<int, TRange> byPortfolio = GroupByPortfolio(positions.Cursor());

    // The transactions or the dividends of the chosen portfolios, grouped by position.
    QStringList detailColumns;
    std::unique_ptr<TReader> details;
    if (AOption == poIncludeTransactions) {
        detailColumns = KTransactionColumns;
        details = std::make_unique<TReader>(AModule, QStringLiteral("TRANSACTIONS"), detailColumns, KDetailIndex, portfolioFilter);
    } else if (AOption == poIncludeDividends) {
        detailColumns = KDividendColumns;
        details = std::make_unique<TReader>(AModule, QStringLiteral("DIVIDENDS"), detailColumns, KDetailIndex, portfolioFilter);
    }
    const QHash<TPositionKey, TRange> byPosition = details ? GroupByPosition(details->Cursor()) : QHash<TPositionKey, TRange>();

    TCsvLines lines;
    WalkPositions(
        portfolios, byPortfolio, AProgress,
        [&](const TPortfolioRef &P) {
            AddHeader(lines, P.Name, KPositionColumns);
            lines.AddEmpty();
            for (const QString &c : std::as_const(detailColumns))
                lines.AddQuotedTitle(c);
            lines.EndLine();
        },
        [&](const TPortfolioRef &P, int ARow) {
            lines.AddEmpty();
            positions.AddQuoted(lines, ARow, 0, KQuotedPositionColumns);
            positions.AddBare(lines, ARow, KQuotedPositionColumns, positions.ColumnCount());
            lines.EndLine();
            if (!details)
                return;
            const TRange sub = byPosition.value({ P.Id, positions.Value(ARow, 1).toString() }, { 0, 0 });
            for (int d = sub.first; d < sub.second; ++d) {
                lines.AddEmpty(KSubLineIndent);
                details->AddQuoted(lines, d, 0, 2);
                details->AddBare(lines, d, 2, details->ColumnCount());
                lines.EndLine();
            }
        });
    return lines;
}

TCsvLines CapitalGainsCsv(TDataModulePortfolo &AModule, bool AAllPortfolios, const QDate &AFrom, const QDate &ATo,
                          TExportProgress *AProgress)
{
    PostPendingEdits(AModule);
    const QVector<TPortfolioRef> portfolios = SelectedPortfolios(AModule, AAllPortfolios);
    const QString portfolioFilter = PortfolioFilter(portfolios, AAllPortfolios);
    // Every position, whatever the view shows: sold-out positions have the sales.
    const TReader positions(AModule, QStringLiteral("POSITIONS"), { "SYMBOL_" }, PositionsIndex(AModule), portfolioFilter);
    const QHash<int, TRange> byPortfolio = GroupByPortfolio(positions.Cursor());
    const TReader sales(AModule, QStringLiteral("TRANSACTIONS"),
                        { "DATE_", "ACTIVITY", "QUANTITY", "PRICE", "TAX", "COMMISSION", "PROCEEDS", "REALISED_GAIN" },
                        KDetailIndex, AndFilters(QStringLiteral("REALISED_GAIN <> 0"), portfolioFilter));
    const QHash<TPositionKey, TRange> byPosition = GroupByPosition(sales.Cursor());
    const QStringList titles = { "PORTFOLIO_ID", "SYMBOL_", "DATE_", "ACTIVITY", "QUANTITY", "PRICE", "TAX", "COMMISSION",
                                 "COST", "PROCEEDS", "REALISED_GAIN" };
    const QLocale locale;

    TCsvLines lines;
    WalkPositions(
        portfolios, byPortfolio, AProgress,
        [&](const TPortfolioRef &P) {
            AddHeader(lines, P.Name, titles);
            lines.EndLine();
        },
        [&](const TPortfolioRef &P, int ARow) {
            const QString symbol = positions.Value(ARow, 0).toString();
            const TRange sub = byPosition.value({ P.Id, symbol }, { 0, 0 });
            for (int s = sub.first; s < sub.second; ++s) {
                const QDate date = sales.Value(s, 0).toDate();
                if ((AFrom.isValid() && date < AFrom) || (ATo.isValid() && date > ATo))
                    continue;
                // The cost of the shares sold: proceeds less the realised gain.
                const TMoney cost = TMoney::FromDouble(sales.Value(s, 6).toDouble())
                                  - TMoney::FromDouble(sales.Value(s, 7).toDouble());
                lines.AddEmpty();
                lines.AddQuotedValue(QString::number(P.Id));
                lines.AddQuotedValue(symbol);
                sales.AddQuoted(lines, s, 0, 2);
                sales.AddBare(lines, s, 2, 6);
                lines.AddValue(FloatToStr(cost.ToDouble(), 2, locale));
                sales.AddBare(lines, s, 6, 8);
                lines.EndLine();
            }
        });
    return lines;
}

void WriteCapitalGainsCsv(TDataModulePortfolo &AModule, const QDate &AFrom, const QDate &ATo, const QString &AFileName)
{
    WriteCsvFile(AFileName, CapitalGainsCsv(AModule, true, AFrom, ATo));
}

TCsvLines CashCsv(TDataModulePortfolo &AModule, bool AAllPortfolios, TExportProgress *AProgress)
{
    PostPendingEdits(AModule);
    const QVector<TPortfolioRef> portfolios = SelectedPortfolios(AModule, AAllPortfolios);
    const QStringList columns = { "DATE_", "DESCRIPTION", "RECEIPT", "PAYMENT", "BALANCE" };
    const TReader cash(AModule, QStringLiteral("CASH"), columns, QStringLiteral("PORTFOLIO_ID;DATE_;ID"),
                       PortfolioFilter(portfolios, AAllPortfolios));
    const QHash<int, TRange> byPortfolio = GroupByPortfolio(cash.Cursor());

    TCsvLines lines;
    int done = 0;
    Step(AProgress, done, portfolios.size());
    for (const TPortfolioRef &p : portfolios) {
        AddHeader(lines, p.Name, columns);
        lines.EndLine();
        const TRange rows = byPortfolio.value(p.Id, { 0, 0 });
        for (int r = rows.first; r < rows.second; ++r) {
            lines.AddEmpty();
            cash.AddQuoted(lines, r, 0, 2);
            cash.AddBare(lines, r, 2, cash.ColumnCount());
            lines.EndLine();
        }
        Step(AProgress, ++done, portfolios.size());
    }
    return lines;
}

TCsvLines WatchListCsv(TDataModulePortfolo &AModule)
{
    PostPendingEdits(AModule);
    const QStringList columns = { "SYMBOL_", "STOCK_NAME", "HIGH_TARGET", "LOW_TARGET", "LAST_", "TODAY_CHANGE",
                                  "YEAR_TARGET", "PE", "FWD_PE", "EPS", "FWD_EPS", "YIELD", "COVER" };
    const TReader watch(AModule, QStringLiteral("WATCH_LIST"), columns, QStringLiteral("SYMBOL_"));
    TCsvLines lines;
    for (const QString &c : columns)
        lines.AddQuotedTitle(c);
    lines.EndLine();
    for (int r = 0; r < watch.RowCount(); ++r) {
        watch.AddQuoted(lines, r, 0, 2);
        watch.AddBare(lines, r, 2, watch.ColumnCount());
        lines.EndLine();
    }
    return lines;
}

TCsvLines TransactionsExtractCsv(TDataModulePortfolo &AModule)
{
    TCsvLines lines;
    TTableCursor &transactions = *AModule.FDTableTRANSACTIONS;
    if (!transactions.Active())
        return lines;
    transactions.CheckBrowseMode();
    QVector<int> columns;
    for (const QString &c : KTransactionColumns)
        columns.append(transactions.FieldIndex(c));
    const QLocale locale;
    for (int r = 0; r < transactions.RecordCount(); ++r) {
        for (int i = 0; i < columns.size(); ++i) {
            const QString text = CsvFieldText(transactions.RowValue(r, columns[i]), transactions.FieldDefs()[columns[i]], locale);
            if (i < 2)
                lines.AddQuotedValue(text);
            else
                lines.AddValue(text);
        }
        lines.EndLine();
    }
    return lines;
}

QString ExtractTransactionsToSpreadsheet(TDataModulePortfolo &AModule, const QString &ADataFolder)
{
    const TCsvLines lines = TransactionsExtractCsv(AModule);
    if (lines.IsEmpty())
        return QString();
    const QString fileName = ADataFolder + QStringLiteral("Transactions.CSV");
    WriteCsvFile(fileName, lines);
    return fileName;
}

QDate CapitalGainsDateFrom(const QDate &ADateTo)
{
    if (!ADateTo.isValid())
        return QDate();
    int year = ADateTo.year() - 1, month = ADateTo.month(), day = ADateTo.day() + 1;
    if (ADateTo.day() >= 28) {
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return QDate(year, month, day);
}
