#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// How big a generated book is.
struct TBookShape
{
    int Portfolios = 50;
    int Positions = 5000;
    int TransactionsPerPosition = 20;
    int Cash = 20000;
    int WatchList = 500;

    int Transactions() const { return Positions * TransactionsPerPosition; }
    // Data rows of the book, settings and exchanges left out.
    int Rows() const { return Portfolios + Positions + Transactions() + Cash + WatchList; }
    // Part of the cache file names: a changed shape makes a new book.
    QString Key() const;

    // 50 portfolios, 5,000 positions, 100,000 transactions, 20,000 cash rows, 500 watched symbols.
    static TBookShape Large();
    // The large book scaled to ATransactions transactions (20 a position, a cash row per 5
    // transactions, a watched symbol per 200, at most 50 portfolios).
    static TBookShape WithTransactions(int ATransactions);
};

// One table's rows in the order they are written: the column names once, then one value list per
// row (a null QVariant is a null; doubles are decimals, QDates dates).
struct TBookTable
{
    QString Name;
    QString ExportType;   // the two letters of the export file's records
    QStringList Columns;
    // Column whose value a generator fills ("ID"), or empty.
    QString GeneratorColumn;
    QString Generator;
};

struct TBookPosition
{
    QVariantList Position;
    QVector<QVariantList> Transactions;
};

struct TBookPortfolio
{
    QVariantList Portfolio;
    QVector<QVariantList> Cash;
    QVector<TBookPosition> Positions;
};

// A book whose lots and sales add up to the stored position totals: per position the lots'
// CURRENT_HOLDING sum to QUANTITY and their HOLDING_COST to PURCHASES, the sales' PROCEEDS to SALES
// and their REALISED_GAIN to REALISED_GAIN. Portfolios cycle GBP, USD, EUR; the positions of the GBP
// portfolios are priced in pence (GBp). Built from a fixed seed: the same shape gives the same rows.
struct TBook
{
    static const TBookTable Settings, Portfolios, Cash, Positions, Transactions, WatchList;

    QVector<QVariantList> SettingRows;
    QVector<TBookPortfolio> PortfolioRows;
    QVector<QVariantList> WatchListRows;

    static TBook Generate(const TBookShape &AShape);

    // Inserts every row into an empty database (made by scripts/create-database) in one transaction.
    void WriteToDatabase(const QString &ADatabasePath) const;
    // The export file of the older edition holding the same rows (UTF-16 with byte-order mark);
    // numbers and dates in the current locale's formats, as the import reads them.
    void WriteExportFile(const QString &APath) const;
    // An isql-fb script inserting the same rows in one transaction, between two time stamps.
    void WriteInsertScript(const QString &APath) const;
};

// The path of a database holding the book of AShape, built once and kept under the build folder.
QString CachedBook(const TBookShape &AShape);
// An empty database made by scripts/create-database, built once and kept.
QString CachedEmptyDatabase();
// The folder for cached books and run copies (build/bench).
QString BenchFolder();
