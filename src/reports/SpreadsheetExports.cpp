#include "SpreadsheetExports.h"
#include "store/Cursor.h"
#include "store/DataModule.h"
#include "store/Errors.h"
#include "store/Money.h"
#include "store/NumberFormat.h"
#include <QHash>
#include <QPair>

using namespace ExportDetail;

namespace {

const QStringList KTransactionColumns = { "DATE_", "ACTIVITY", "QUANTITY", "PRICE", "TAX", "COMMISSION", "COST",
                                          "PROCEEDS", "REALISED_GAIN", "CURRENT_HOLDING", "HOLDING_COST" };
const QStringList KDividendColumns = { "DATE_", "DESCRIPTION", "QUANTITY", "GROSS", "TAX", "NETCASH" };
// Columns of a positions line: quoted, then bare.
const QStringList KPositionQuoted = { "PORTFOLIO_ID", "SYMBOL_", "STOCK_NAME" };
const QStringList KPositionBare = { "FLAG", "HIGH_TARGET", "LAST_", "QUANTITY", "MARKET_VALUE", "TODAY_CHANGE",
                                    "GAIN", "PURCHASES", "SALES" };
// Empty cells before the transaction or dividend columns of a positions file.
constexpr int KSubLineIndent = 14;

using TRange = QPair<int, int>;   // rows [first, last)

// Rows of a reader sorted by its key columns first, grouped by those columns.
template <class TKey, class TMakeKey>
QHash<TKey, TRange> GroupRows(const TTableCursor &ACursor, TMakeKey AMakeKey)
{
    QHash<TKey, TRange> groups;
    const int n = ACursor.RecordCount();
    int first = 0;
    for (int r = 1; r <= n; ++r)
        if (r == n || !(AMakeKey(r) == AMakeKey(first))) {
            groups.insert(AMakeKey(first), { first, r });
            first = r;
        }
    return groups;
}

using TPositionKey = QPair<int, QString>;

QHash<int, TRange> GroupByPortfolio(const TTableCursor &ACursor)
{
    const int id = ACursor.FieldIndex(QStringLiteral("PORTFOLIO_ID"));
    return GroupRows<int>(ACursor, [&](int ARow) { return ACursor.RowValue(ARow, id).toInt(); });
}

QHash<TPositionKey, TRange> GroupByPosition(const TTableCursor &ACursor)
{
    const int id = ACursor.FieldIndex(QStringLiteral("PORTFOLIO_ID"));
    const int symbol = ACursor.FieldIndex(QStringLiteral("SYMBOL_"));
    return GroupRows<TPositionKey>(ACursor, [&](int ARow) {
        return TPositionKey(ACursor.RowValue(ARow, id).toInt(), ACursor.RowValue(ARow, symbol).toString());
    });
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

} // namespace

namespace ExportDetail {

TColumns::TColumns(const TTableCursor &ACursor, const QStringList &ANames) : FCursor(ACursor)
{
    for (const QString &n : ANames) {
        const int i = ACursor.FieldIndex(n);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(ACursor.Name(), n));
        FIndex.append(i);
    }
}

QVariant TColumns::Value(int ARow, int AColumn) const
{
    return FCursor.RowValue(ARow, FIndex[AColumn]);
}

QString TColumns::Text(int ARow, int AColumn) const
{
    return CsvFieldText(Value(ARow, AColumn), FCursor.FieldDefs()[FIndex[AColumn]].Kind, FLocale);
}

void TColumns::AddQuoted(TCsvLines &ALines, int ARow, int AFirst, int ALast) const
{
    for (int c = AFirst; c < ALast; ++c)
        ALines.AddQuotedValue(Text(ARow, c));
}

void TColumns::AddBare(TCsvLines &ALines, int ARow, int AFirst, int ALast) const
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

std::unique_ptr<TTableCursor> OpenReader(TDataModulePortfolo &AModule, const QString &ATable, const QString &AIndex,
                                         const QString &AFilter)
{
    auto cursor = std::make_unique<TTableCursor>(AModule.FDConnection1, QStringLiteral("Export") + ATable, ATable);
    cursor->SetFieldDefs(SchemaFields(ATable));
    cursor->SetIndexFieldNames(AIndex);
    cursor->SetFilter(AFilter);
    cursor->SetFiltered(!AFilter.isEmpty());
    cursor->Open();
    return cursor;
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
    const auto positions = OpenReader(AModule, QStringLiteral("POSITIONS"), PositionsIndex(AModule),
                                      AndFilters(viewFilter, portfolioFilter));
    const TColumns positionColumns(*positions, KPositionQuoted + KPositionBare);
    const QHash<int, TRange> byPortfolio = GroupByPortfolio(*positions);

    // The transactions or the dividends of the chosen portfolios, grouped by position.
    std::unique_ptr<TTableCursor> details;
    QStringList detailColumns;
    int quotedDetails = 2;
    if (AOption == poIncludeTransactions) {
        details = OpenReader(AModule, QStringLiteral("TRANSACTIONS"), QStringLiteral("PORTFOLIO_ID;SYMBOL_;DATE_;ID"),
                             portfolioFilter);
        detailColumns = KTransactionColumns;
    } else if (AOption == poIncludeDividends) {
        details = OpenReader(AModule, QStringLiteral("DIVIDENDS"), QStringLiteral("PORTFOLIO_ID;SYMBOL_;DATE_;ID"),
                             portfolioFilter);
        detailColumns = KDividendColumns;
    }
    std::unique_ptr<TColumns> detailCells;
    QHash<TPositionKey, TRange> byPosition;
    if (details) {
        detailCells = std::make_unique<TColumns>(*details, detailColumns);
        byPosition = GroupByPosition(*details);
    }

    TCsvLines lines;
    const int total = PositionsOf(portfolios, byPortfolio);
    int done = 0;
    Step(AProgress, done, total);
    for (const TPortfolioRef &p : portfolios) {
        const TRange rows = byPortfolio.value(p.Id, { 0, 0 });
        if (rows.first == rows.second)
            continue;
        lines.AddQuotedValue(p.Name);
        for (const QString &c : KPositionQuoted + KPositionBare)
            lines.AddQuotedTitle(c);
        lines.AddEmpty();
        for (const QString &c : std::as_const(detailColumns))
            lines.AddQuotedTitle(c);
        lines.EndLine();
        for (int r = rows.first; r < rows.second; ++r) {
            lines.AddEmpty();
            positionColumns.AddQuoted(lines, r, 0, KPositionQuoted.size());
            positionColumns.AddBare(lines, r, KPositionQuoted.size(), positionColumns.Count());
            lines.EndLine();
            if (detailCells) {
                const TPositionKey key(p.Id, positionColumns.Value(r, 1).toString());
                const TRange sub = byPosition.value(key, { 0, 0 });
                for (int d = sub.first; d < sub.second; ++d) {
                    lines.AddEmpty(KSubLineIndent);
                    detailCells->AddQuoted(lines, d, 0, quotedDetails);
                    detailCells->AddBare(lines, d, quotedDetails, detailCells->Count());
                    lines.EndLine();
                }
            }
            Step(AProgress, ++done, total);
        }
    }
    return lines;
}

TCsvLines CapitalGainsCsv(TDataModulePortfolo &AModule, bool AAllPortfolios, const QDate &AFrom, const QDate &ATo,
                          TExportProgress *AProgress)
{
    PostPendingEdits(AModule);
    const QVector<TPortfolioRef> portfolios = SelectedPortfolios(AModule, AAllPortfolios);
    const QString portfolioFilter = PortfolioFilter(portfolios, AAllPortfolios);
    // Every position, whatever the view shows: sold-out positions have the sales.
    const auto positions = OpenReader(AModule, QStringLiteral("POSITIONS"), PositionsIndex(AModule), portfolioFilter);
    const int positionSymbol = positions->FieldIndex(QStringLiteral("SYMBOL_"));
    const QHash<int, TRange> byPortfolio = GroupByPortfolio(*positions);
    const auto sales = OpenReader(AModule, QStringLiteral("TRANSACTIONS"), QStringLiteral("PORTFOLIO_ID;SYMBOL_;DATE_;ID"),
                                  AndFilters(QStringLiteral("REALISED_GAIN <> 0"), portfolioFilter));
    const TColumns cells(*sales, { "DATE_", "ACTIVITY", "QUANTITY", "PRICE", "TAX", "COMMISSION", "PROCEEDS",
                                   "REALISED_GAIN" });
    const QHash<TPositionKey, TRange> byPosition = GroupByPosition(*sales);
    const QLocale locale;

    TCsvLines lines;
    const int total = PositionsOf(portfolios, byPortfolio);
    int done = 0;
    Step(AProgress, done, total);
    for (const TPortfolioRef &p : portfolios) {
        const TRange rows = byPortfolio.value(p.Id, { 0, 0 });
        if (rows.first == rows.second)
            continue;
        lines.AddQuotedValue(p.Name);
        for (const char *c : { "PORTFOLIO_ID", "SYMBOL_", "DATE_", "ACTIVITY", "QUANTITY", "PRICE", "TAX", "COMMISSION",
                               "COST", "PROCEEDS", "REALISED_GAIN" })
            lines.AddQuotedTitle(QLatin1String(c));
        lines.EndLine();
        const QString portfolioId = QString::number(p.Id);
        for (int r = rows.first; r < rows.second; ++r) {
            const QString symbol = positions->RowValue(r, positionSymbol).toString();
            const TRange sub = byPosition.value({ p.Id, symbol }, { 0, 0 });
            for (int s = sub.first; s < sub.second; ++s) {
                const QDate date = cells.Value(s, 0).toDate();
                if ((AFrom.isValid() && date < AFrom) || (ATo.isValid() && date > ATo))
                    continue;
                const TMoney proceeds = TMoney::FromDouble(cells.Value(s, 6).toDouble());
                const TMoney realised = TMoney::FromDouble(cells.Value(s, 7).toDouble());
                lines.AddEmpty();
                lines.AddQuotedValue(portfolioId);
                lines.AddQuotedValue(symbol);
                cells.AddQuoted(lines, s, 0, 2);
                cells.AddBare(lines, s, 2, 6);
                lines.AddValue(FloatToStr((proceeds - realised).ToDouble(), 2, locale));
                cells.AddBare(lines, s, 6, 8);
                lines.EndLine();
            }
            Step(AProgress, ++done, total);
        }
    }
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
    const auto cash = OpenReader(AModule, QStringLiteral("CASH"), QStringLiteral("PORTFOLIO_ID;DATE_;ID"),
                                 PortfolioFilter(portfolios, AAllPortfolios));
    const TColumns cells(*cash, { "DATE_", "DESCRIPTION", "RECEIPT", "PAYMENT", "BALANCE" });
    const QHash<int, TRange> byPortfolio = GroupByPortfolio(*cash);

    TCsvLines lines;
    int done = 0;
    Step(AProgress, done, portfolios.size());
    for (const TPortfolioRef &p : portfolios) {
        lines.AddQuotedValue(p.Name);
        for (const char *c : { "DATE_", "DESCRIPTION", "RECEIPT", "PAYMENT", "BALANCE" })
            lines.AddQuotedTitle(QLatin1String(c));
        lines.EndLine();
        const TRange rows = byPortfolio.value(p.Id, { 0, 0 });
        for (int r = rows.first; r < rows.second; ++r) {
            lines.AddEmpty();
            cells.AddQuoted(lines, r, 0, 2);
            cells.AddBare(lines, r, 2, 5);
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
    const auto watch = OpenReader(AModule, QStringLiteral("WATCH_LIST"), QStringLiteral("SYMBOL_"));
    const TColumns cells(*watch, columns);
    TCsvLines lines;
    for (const QString &c : columns)
        lines.AddQuotedTitle(c);
    lines.EndLine();
    for (int r = 0; r < watch->RecordCount(); ++r) {
        cells.AddQuoted(lines, r, 0, 2);
        cells.AddBare(lines, r, 2, cells.Count());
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
    const TColumns cells(transactions, KTransactionColumns);
    for (int r = 0; r < transactions.RecordCount(); ++r) {
        cells.AddQuoted(lines, r, 0, 2);
        cells.AddBare(lines, r, 2, cells.Count());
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
