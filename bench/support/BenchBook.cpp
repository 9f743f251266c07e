/*
 * Generates a reproducible portfolio book from a fixed-seed number stream and writes it three
 * ways: straight into a Firebird database, as a tilde-and-pipe export file, and as an isql script
 * of literal inserts. Generate builds the settings, then portfolios with cash rows and positions,
 * each position with buys and sales whose first-in-first-out lots are totalled into the position
 * row, then a watch list. VisitRows fixes one row order, shared by the database writer and the
 * script, in which a portfolio comes before its rows and a position before its transactions.
 * CachedBook and CachedEmptyDatabase keep built databases under the bench folder, named by shape,
 * generator version and schema hash, so each is built once per change.
 */
#include "BenchBook.h"
#include "TestDatabase.h"
#include "base/Money.h"
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>

namespace {

// Bump when the generated rows change, so cached books are rebuilt.
const int KGeneratorVersion = 1;

// Suffix and exchange code pairs, written as EX records in the export file and as EXCHANGES rows
// in the insert script.
const QList<QStringList> KExchanges = { { "L", "LSE" }, { "PA", "EURONEXT" }, { "DE", "XETR" }, { "TO", "TSX" }, { "AX", "ASX" } };

// A fixed-seed stream of numbers (splitmix64): the same book on every machine.
class TSeries
{
public:
    explicit TSeries(quint64 ASeed) : FState(ASeed) {}
    // Each call advances the state by a fixed step and mixes it, so every value depends only on
    // the seed and the number of calls before it.
    quint64 Next()
    {
        quint64 z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Inclusive on both ends: Between(20, 400) has 381 outcomes. AHigh must not be below ALow.
    int Between(int ALow, int AHigh) { return ALow + int(Next() % quint64(AHigh - ALow + 1)); }

private:
    quint64 FState;
};

// Amounts enter rows as doubles, which SqlLiteral and ExportText then print as decimals.
QVariant Money(TMoney AValue) { return AValue.ToDouble(); }
// A null QVariant becomes SQL NULL in the database and script, and an empty field in the export
// file.
QVariant Null() { return QVariant(); }

// A price in hundredths (pence or cents) as money of the trading currency.
TMoney Price(int AHundredths) { return TMoney::FromRaw(qint64(AHundredths) * 100); }

// Value in the portfolio's currency of AQuantity units at APrice (pence priced: a hundredth).
TMoney Consideration(qint64 AQuantity, TMoney APrice, bool APence)
{
    // For pence-priced stock dividing by 100 turns pence into pounds, so 100 units at 150.00p give
    // 150.00.
    const TMoney value = TMoney::FromRaw(APrice.Raw() * AQuantity);
    return APence ? value / 100.0 : value;
}

QString SchemaHash()
{
    QFile f(QStringLiteral(KIVO_SOURCE_DIR "/db/schema.sql"));
    f.open(QIODevice::ReadOnly);
    // The first ten hex digits of the schema's SHA-1 go into cache file names, so any edit to the
    // schema makes new cached databases.
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex().left(10));
}

// A buy lot for first-in-first-out matching: how many of its units are still held and the cost of
// that remainder, both reduced as sales take from it.
struct TLot
{
    int Row;   // index of the lot's transaction row
    qint64 Held;
    TMoney HoldingCost;
};

// Builds one position's transaction rows and its summary row so the totals agree: buys make lots,
// sales take from the oldest lots first, and what stays in the lots becomes CURRENT_HOLDING,
// HOLDING_COST and PURCHASES. ARandom is shared by the whole book, so the draws made here fix
// every later row.
TBookPosition MakePosition(const TBookShape &AShape, int AIndex, int APortfolioId, const QString &ACurrency, TSeries &ARandom)
{
    const bool pence = ACurrency == QLatin1String("GBP");
    // Symbols run S00001, S00002 and on from the book-wide index, so they are unique across
    // portfolios.
    const QString symbol = QStringLiteral("S%1").arg(AIndex + 1, 5, 10, QLatin1Char('0'));
    // Pence-priced stock costs 80.00p to 2000.00p, other stock 10.00 to 300.00.
    const int basePrice = pence ? ARandom.Between(8000, 200000) : ARandom.Between(1000, 30000);   // hundredths
    // Every tenth position sells out on its last transaction.
    const bool soldOut = AIndex % 10 == 9;
    // On Price's scale 99500 raw is 995 hundredths, a commission of 9.95.
    const TMoney commission = TMoney::FromRaw(99500);

    TBookPosition p;
    QVector<TLot> lots;
    qint64 held = 0;
    TMoney sales, realised;
    const int n = AShape.TransactionsPerPosition;
    // Positions start up to 29 days apart, and each transaction comes 20 to 200 days after the one
    // before.
    QDate date = QDate(2005, 1, 3).addDays(AIndex % 30);
    for (int k = 0; k < n; ++k, date = date.addDays(ARandom.Between(20, 200))) {
        // Each trade is within a fifth of the base price either way.
        const TMoney price = Price(basePrice + ARandom.Between(-basePrice / 5, basePrice / 5));
        const bool last = k == n - 1;
        // A step buys whenever nothing is held; otherwise steps with k % 5 == 4 sell, as does the
        // last step of a sold-out position.
        if (held == 0 || (k % 5 != 4 && !(last && soldOut))) {
            const qint64 quantity = ARandom.Between(20, 400);
            const TMoney consideration = Consideration(quantity, price, pence);
            // Only pence-priced buys pay tax, half a percent of the consideration.
            const TMoney tax = pence ? consideration * 0.005 : TMoney();
            const TMoney cost = consideration + tax + commission;
            // Row is the index the buy row is about to take, so the lot's remainder can be written
            // into it after the loop.
            lots.append({ int(p.Transactions.size()), quantity, cost });
            held += quantity;
            p.Transactions.append({ APortfolioId, symbol, date, QStringLiteral("Buy"), double(quantity), Money(price),
                                    Money(tax), Money(commission), Money(cost), Null(), Null(), Null(), Null() });
            continue;
        }
        // A sale takes two fifths of the holding, at least one unit, or all of it when the
        // position sells out; 500 held gives 200.
        const qint64 quantity = (last && soldOut) ? held : qMax<qint64>(1, held * 2 / 5);
        const TMoney proceeds = Consideration(quantity, price, pence) - commission;
        TMoney costOfSold;
        qint64 left = quantity;
        for (TLot &lot : lots) {   // first in, first out
            if (left == 0)
                break;
            const qint64 take = qMin(left, lot.Held);
            // Lots emptied by earlier sales are passed over.
            if (take == 0)
                continue;
            // A lot taken whole gives up its full cost so it ends at exactly zero; a part gives
            // its share, so 50 of 200 units take a quarter of the cost.
            const TMoney part = take == lot.Held ? lot.HoldingCost : lot.HoldingCost * (double(take) / double(lot.Held));
            lot.Held -= take;
            lot.HoldingCost -= part;
            costOfSold += part;
            left -= take;
        }
        held -= quantity;
        sales += proceeds;
        // Realised gain is proceeds less the matched cost, so the sale rows' REALISED_GAIN add up
        // to the position's.
        realised += proceeds - costOfSold;
        // Columns follow TBook::Transactions; a sale leaves TAX, COST, CURRENT_HOLDING and
        // HOLDING_COST null.
        p.Transactions.append({ APortfolioId, symbol, date, QStringLiteral("Sell"), double(quantity), Money(price), Null(),
                                Money(commission), Null(), Money(proceeds), Money(proceeds - costOfSold), Null(), Null() });
    }
    // Each lot row shows what of it is still held; together they make the position.
    TMoney purchases;
    for (const TLot &lot : std::as_const(lots)) {
        // Indices 11 and 12 are CURRENT_HOLDING and HOLDING_COST; sale rows keep them null.
        p.Transactions[lot.Row][11] = double(lot.Held);
        p.Transactions[lot.Row][12] = Money(lot.HoldingCost);
        purchases += lot.HoldingCost;
    }
    const TMoney lastPrice = Price(basePrice + ARandom.Between(-basePrice / 10, basePrice / 10));
    // Market value is what is still held at a last price within a tenth of the base.
    const TMoney value = Consideration(held, lastPrice, pence);
    const QString currency = pence ? QStringLiteral("GBp") : ACurrency;
    const int type = AIndex % 50 == 49 ? 1 : 2;   // now and then a price kept by hand
    // Values in TBook::Positions column order; GAIN is value less the remaining cost, and SALES
    // and REALISED_GAIN stay null when nothing was sold.
    p.Position = { APortfolioId, symbol, QStringLiteral("Company %1 plc").arg(AIndex + 1), Money(lastPrice), double(held),
                   Money(value), Money(Price(ARandom.Between(-300, 300))), Money(value - purchases), Money(purchases),
                   sales.IsZero() ? Null() : Money(sales), realised.IsZero() ? Null() : Money(realised),
                   double(ARandom.Between(50, 400)) / 10.0, Money(TMoney::FromRaw(ARandom.Between(1, 50000) * 100)),
                   double(ARandom.Between(0, 800)) / 100.0, double(ARandom.Between(100, 900000)), type, currency,
                   QStringLiteral("Sector %1").arg(AIndex % 11) };
    return p;
}

// Null becomes NULL, doubles get five decimals, whole numbers stay as they are, dates are quoted
// in ISO form and anything else is quoted with each quote doubled, so O'Neil becomes 'O''Neil'.
QString SqlLiteral(const QVariant &AValue)
{
    if (AValue.isNull())
        return QStringLiteral("NULL");
    switch (AValue.typeId()) {
    case QMetaType::Double:
        return QString::number(AValue.toDouble(), 'f', 5);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return AValue.toString();
    case QMetaType::QDate:
        return QLatin1Char('\'') + AValue.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + AValue.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
}

// The value as the import reads it back: the locale's number and short-date formats.
QString ExportText(const QVariant &AValue)
{
    if (AValue.isNull())
        return QString();
    switch (AValue.typeId()) {
    case QMetaType::Double:
        // Dropping the group separator turns a locale's 1,234.5000 into 1234.5000.
        return QLocale().toString(AValue.toDouble(), 'f', 4).remove(QLocale().groupSeparator());
    case QMetaType::QDate:
        return QLocale().toString(AValue.toDate(), QLocale::ShortFormat);
    default:
        return AValue.toString();
    }
}

// Visits every row in export order: settings, exchanges, then each portfolio with its cash and
// positions (each with its transactions), then the watch list.
template <typename TVisit>
void VisitRows(const TBook &ABook, TVisit AVisit)
{
    for (const QVariantList &row : ABook.SettingRows)
        AVisit(TBook::Settings, row);
    for (const TBookPortfolio &p : ABook.PortfolioRows) {
        // Cash and position rows follow the portfolio they name, and transactions follow their
        // position.
        AVisit(TBook::Portfolios, p.Portfolio);
        for (const QVariantList &row : p.Cash)
            AVisit(TBook::Cash, row);
        for (const TBookPosition &pos : p.Positions) {
            AVisit(TBook::Positions, pos.Position);
            for (const QVariantList &row : pos.Transactions)
                AVisit(TBook::Transactions, row);
        }
    }
    for (const QVariantList &row : ABook.WatchListRows)
        AVisit(TBook::WatchList, row);
}

// Tables with a generator get its column filled by GEN_ID ahead of the rest, so Cash gives "INSERT
// INTO CASH (ID, PORTFOLIO_ID, …) VALUES (GEN_ID(CASH_GEN, 1), …)". AValues needs one entry per
// column in Columns.
QString InsertSql(const TBookTable &ATable, const QStringList &AValues)
{
    QStringList columns = ATable.Columns;
    QStringList values = AValues;
    if (!ATable.Generator.isEmpty()) {
        columns.prepend(ATable.GeneratorColumn);
        values.prepend(QStringLiteral("GEN_ID(%1, 1)").arg(ATable.Generator));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(ATable.Name, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

} // namespace

// Settings, positions and the watch list have no generator column.
const TBookTable TBook::Settings{ QStringLiteral("SYSTEM_SETTINGS"), QStringLiteral("SE"),
                                  { "USER_ID", "COMPONENT", "SECTION", "ITEM", "SETTING" }, {}, {} };
const TBookTable TBook::Portfolios{ QStringLiteral("PORTFOLIOS"), QStringLiteral("PF"),
                                    { "PORTFOLIO_NAME", "DEFAULT_EXCHANGE", "CURRENCY_CODE", "CASH" },
                                    QStringLiteral("ID"), QStringLiteral("PORTFOLIOS_GEN") };
const TBookTable TBook::Cash{ QStringLiteral("CASH"), QStringLiteral("CA"),
                              { "PORTFOLIO_ID", "DATE_", "DESCRIPTION", "RECEIPT", "PAYMENT", "BALANCE" },
                              QStringLiteral("ID"), QStringLiteral("CASH_GEN") };
const TBookTable TBook::Positions{ QStringLiteral("POSITIONS"), QStringLiteral("PO"),
                                   { "PORTFOLIO_ID", "SYMBOL_", "STOCK_NAME", "LAST_", "QUANTITY", "MARKET_VALUE",
                                     "TODAY_CHANGE", "GAIN", "PURCHASES", "SALES", "REALISED_GAIN", "PE", "EPS", "YIELD",
                                     "MARKET_CAP", "INVESTMENT_TYPE", "CURRENCY_CODE", "SECTOR" },
                                   {}, {} };
const TBookTable TBook::Transactions{ QStringLiteral("TRANSACTIONS"), QStringLiteral("TR"),
                                      { "PORTFOLIO_ID", "SYMBOL_", "DATE_", "ACTIVITY", "QUANTITY", "PRICE", "TAX",
                                        "COMMISSION", "COST", "PROCEEDS", "REALISED_GAIN", "CURRENT_HOLDING", "HOLDING_COST" },
                                      QStringLiteral("ID"), QStringLiteral("TRANSACTIONS_GEN") };
const TBookTable TBook::WatchList{ QStringLiteral("WATCH_LIST"), QStringLiteral("WL"),
                                   { "SYMBOL_", "STOCK_NAME", "LAST_", "HIGH_TARGET", "INVESTMENT_TYPE", "CURRENCY_CODE" }, {}, {} };

QString TBookShape::Key() const
{
    // The large book gives "50-5000-20-20000-500".
    return QStringLiteral("%1-%2-%3-%4-%5").arg(Portfolios).arg(Positions).arg(TransactionsPerPosition).arg(Cash).arg(WatchList);
}

TBookShape TBookShape::Large()
{
    return TBookShape();
}

TBookShape TBookShape::WithTransactions(int ATransactions)
{
    TBookShape s;
    // 1000 transactions give 50 positions, 50 portfolios, 200 cash rows and 5 watched symbols; 100
    // give 5, 5, 20 and 1, as portfolios never outnumber positions.
    s.Positions = qMax(1, ATransactions / s.TransactionsPerPosition);
    s.Portfolios = qMin(50, s.Positions);
    s.Cash = ATransactions / 5;
    s.WatchList = qMax(1, ATransactions / 200);
    return s;
}

// Draws come in a fixed order, cash then positions for each portfolio, then the watch list, so
// changing any draw changes every later row; KGeneratorVersion then needs a bump so old cached
// books are not reused.
TBook TBook::Generate(const TBookShape &AShape)
{
    TBook book;
    const QString d = QStringLiteral("Default");
    book.SettingRows = { { d, d, QStringLiteral("Settings"), QStringLiteral("LocalCurrencyCode"), QStringLiteral("GBP") },
                         { d, d, QStringLiteral("Settings"), QStringLiteral("CheckUpdates"), QStringLiteral("No") },
                         { d, d, QStringLiteral("Settings"), QStringLiteral("RadioGroupCGCalc"), QStringLiteral("3") },
                         { d, d, QStringLiteral("Info"), QStringLiteral("UsageInterval"), QStringLiteral("1000000") },
                         { d, d, QStringLiteral("FormMain"), QStringLiteral("Maximized"), QStringLiteral("No") } };
    TSeries random(20240101);
    const QStringList currencies = { QStringLiteral("GBP"), QStringLiteral("USD"), QStringLiteral("EUR") };
    const QStringList exchanges = { QStringLiteral("L  LSE"), QString(), QStringLiteral("DE  XETR") };
    int position = 0;
    for (int i = 0; i < AShape.Portfolios; ++i) {
        const int id = i + 1;
        const QString currency = currencies[i % 3];
        TBookPortfolio p;
        // Cash: a deposit, then payments and receipts with their running balance.
        const int cashRows = AShape.Cash / AShape.Portfolios + (i < AShape.Cash % AShape.Portfolios ? 1 : 0);
        TMoney balance;
        QDate date(2005, 1, 1);
        for (int r = 0; r < cashRows; ++r, date = date.addDays(random.Between(1, 10))) {
            // Later amounts are 10.00 to 5000.00 in hundredths.
            const TMoney amount = r == 0 ? TMoney::FromInt(250000) : TMoney::FromRaw(qint64(random.Between(1000, 500000)) * 100);
            // The first row is a receipt and draws no number here; later rows are receipts one
            // time in three, so the balance can fall below zero.
            const bool receipt = r == 0 || random.Between(0, 2) == 0;
            balance += receipt ? amount : -amount;
            p.Cash.append({ id, date, QStringLiteral("Cash item %1").arg(r + 1), receipt ? Money(amount) : Null(),
                            receipt ? Null() : Money(amount), Money(balance) });
        }
        // By place in the cycle, GBP portfolios default to LSE, USD portfolios to none and EUR
        // portfolios to XETR.
        const QVariant exchange = exchanges[i % 3].isEmpty() ? Null() : QVariant(exchanges[i % 3]);
        // CASH is the final running balance; the portfolio's number, i + 1, is also the
        // PORTFOLIO_ID of its cash and position rows.
        p.Portfolio = { QStringLiteral("Portfolio %1").arg(id, 2, 10, QLatin1Char('0')), exchange, currency, Money(balance) };
        const int positions = AShape.Positions / AShape.Portfolios + (i < AShape.Positions % AShape.Portfolios ? 1 : 0);
        for (int k = 0; k < positions; ++k)
            p.Positions.append(MakePosition(AShape, position++, id, currency, random));
        book.PortfolioRows.append(p);
    }
    for (int w = 0; w < AShape.WatchList; ++w) {
        // Each watched symbol gets a high target 1.2 times its last price.
        const TMoney last = Price(random.Between(500, 50000));
        book.WatchListRows.append({ QStringLiteral("W%1").arg(w + 1, 4, 10, QLatin1Char('0')),
                                    QStringLiteral("Watched %1 Inc").arg(w + 1), Money(last), Money(last * 1.2), 2,
                                    QStringLiteral("USD") });
    }
    return book;
}

void TBook::WriteToDatabase(const QString &ADatabasePath) const
{
    const QString name = QStringLiteral("bench-book-writer");
    {
        // A named connection stays apart from the default one; the scope closes before
        // removeDatabase, which needs every QSqlDatabase copy gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(ADatabasePath);
        db.setUserName(QStringLiteral("sysdba"));
        db.setPassword(DatabasePassword());
        if (!db.open())
            qFatal("Cannot open %s: %s", qPrintable(ADatabasePath), qPrintable(db.lastError().text()));
        // All inserts share one transaction; any failure ends the process through qFatal before
        // commit.
        db.transaction();
        QHash<QString, QSqlQuery *> inserts;
        auto exec = [&](const QString &ASql) {
            QSqlQuery q(db);
            if (!q.exec(ASql))
                qFatal("%s: %s", qPrintable(ASql), qPrintable(q.lastError().text()));
        };
        // Clears the settings already there so the book's settings are the only ones.
        exec(QStringLiteral("DELETE FROM SYSTEM_SETTINGS"));
        VisitRows(*this, [&](const TBookTable &ATable, const QVariantList &ARow) {
            // The reference points into the hash, so the query prepared below is kept for the
            // table's later rows.
            QSqlQuery *&q = inserts[ATable.Name];
            if (!q) {
                q = new QSqlQuery(db);
                // One placeholder per column; the generator column is filled in the statement
                // itself, so rows bind only their own values, by position.
                if (!q->prepare(InsertSql(ATable, QStringList(QVector<QString>(ATable.Columns.size(), QStringLiteral("?")).toList()))))
                    qFatal("%s: %s", qPrintable(ATable.Name), qPrintable(q->lastError().text()));
            }
            for (int i = 0; i < ARow.size(); ++i)
                q->bindValue(i, ARow[i]);
            if (!q->exec())
                qFatal("Insert into %s: %s", qPrintable(ATable.Name), qPrintable(q->lastError().text()));
        });
        qDeleteAll(inserts);
        if (!db.commit())
            qFatal("Commit: %s", qPrintable(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TBook::WriteExportFile(const QString &APath) const
{
    QString text;
    // Each field becomes "~field|," and each record ends with "|/,", so {"EX","YAHOO"} gives
    // "~EX|,~YAHOO|,|/,".
    auto record = [&text](const QStringList &AFields) {
        for (const QString &f : AFields)
            text += QLatin1Char('~') + f + QStringLiteral("|,");
        text += QStringLiteral("|/,");
    };
    // A header is the table's two letters then its column names; the generator column is left out,
    // as data rows hold no ID.
    auto header = [&](const TBookTable &ATable) { record(QStringList(ATable.ExportType) + ATable.Columns); };
    auto data = [&](const TBookTable &ATable, const QVariantList &ARow) {
        QStringList fields(ATable.ExportType);
        for (const QVariant &v : ARow)
            fields << ExportText(v);
        record(fields);
    };
    header(Settings);
    for (const QVariantList &row : SettingRows)
        data(Settings, row);
    record({ QStringLiteral("EX"), QStringLiteral("YAHOO"), QStringLiteral("TRADINGVIEW") });
    for (const QStringList &e : KExchanges)
        record(QStringList(QStringLiteral("EX")) + e);
    // All four headers come before any of their rows, which then follow portfolio by portfolio.
    for (const TBookTable *t : { &Portfolios, &Cash, &Positions, &Transactions })
        header(*t);
    // DV and UR headers are written with no rows after them.
    record({ QStringLiteral("DV"), QStringLiteral("DATE_"), QStringLiteral("NETCASH") });
    for (const TBookPortfolio &p : PortfolioRows) {
        data(Portfolios, p.Portfolio);
        for (const QVariantList &row : p.Cash)
            data(Cash, row);
        for (const TBookPosition &pos : p.Positions) {
            data(Positions, pos.Position);
            for (const QVariantList &row : pos.Transactions)
                data(Transactions, row);
        }
    }
    header(WatchList);
    for (const QVariantList &row : WatchListRows)
        data(WatchList, row);
    record({ QStringLiteral("UR"), QStringLiteral("SYMBOL_"), QStringLiteral("DESCRIPTION"), QStringLiteral("URL") });

    QDir().mkpath(QFileInfo(APath).path());
    QFile f(APath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("Cannot write %s", qPrintable(APath));
    // The byte-order mark, then the string's UTF-16 code units as they are, two bytes each.
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

void TBook::WriteInsertScript(const QString &APath) const
{
    QFile f(APath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        qFatal("Cannot write %s", qPrintable(APath));
    QTextStream out(&f);
    // SET LIST ON makes isql print each column as name and value, the shape IsqlMs's STAMP pattern
    // reads; the two stamps bracket the inserts.
    out << "SET LIST ON;\nSELECT CAST('NOW' AS TIMESTAMP) AS STAMP0 FROM RDB$DATABASE;\n";
    // The import replaces the settings and the exchanges.
    out << "DELETE FROM SYSTEM_SETTINGS;\nDELETE FROM EXCHANGES;\n";
    for (const QStringList &e : KExchanges)
        out << "INSERT INTO EXCHANGES (YAHOO, TRADINGVIEW) VALUES ('" << e[0] << "', '" << e[1] << "');\n";
    // Same row order and generator handling as WriteToDatabase, with values written as literals.
    VisitRows(*this, [&](const TBookTable &ATable, const QVariantList &ARow) {
        QStringList values;
        for (const QVariant &v : ARow)
            values << SqlLiteral(v);
        out << InsertSql(ATable, values) << ";\n";
    });
    out << "COMMIT;\nSELECT CAST('NOW' AS TIMESTAMP) AS STAMP1 FROM RDB$DATABASE;\n";
}

QString BenchFolder()
{
    const QString folder = QStringLiteral(KIVO_BENCH_DIR);
    // Made on every call so callers can write into it at once.
    QDir().mkpath(folder);
    return folder;
}

QString CachedEmptyDatabase()
{
    const QString path = BenchFolder() + QStringLiteral("/empty-%1.fdb").arg(SchemaHash());
    if (QFile::exists(path))
        return path;
    // The temporary folder sits inside the bench folder so the rename stays on one file system;
    // the folder and its leftovers go when dir leaves scope.
    QTemporaryDir dir(BenchFolder() + QStringLiteral("/make-XXXXXX"));
    QString output;
    if (!TTestDatabase::CreateDatabase(dir.path(), &output))
        qFatal("Cannot create a database: %s", qPrintable(output));
    if (!QFile::rename(dir.path() + QStringLiteral("/PORTFOLIO.FDB"), path))
        qFatal("Cannot keep %s", qPrintable(path));
    return path;
}

QString CachedBook(const TBookShape &AShape)
{
    // A change to the shape, the generator version or the schema gives a new file name and so a
    // new book.
    const QString path = BenchFolder() + QStringLiteral("/book-%1-v%2-%3.fdb").arg(AShape.Key()).arg(KGeneratorVersion).arg(SchemaHash());
    if (QFile::exists(path))
        return path;
    std::printf("Building the book of %d transactions (once; kept as %s)...\n", AShape.Transactions(), qPrintable(path));
    std::fflush(stdout);
    // Building under a .part name and renaming at the end means a build cut short never leaves a
    // file the exists check above would accept.
    const QString temporary = path + QStringLiteral(".part");
    // Removes a part file left by an earlier interrupted build.
    QFile::remove(temporary);
    if (!QFile::copy(CachedEmptyDatabase(), temporary))
        qFatal("Cannot copy the empty database to %s", qPrintable(temporary));
    TBook::Generate(AShape).WriteToDatabase(temporary);
    if (!QFile::rename(temporary, path))
        qFatal("Cannot keep %s", qPrintable(path));
    return path;
}
