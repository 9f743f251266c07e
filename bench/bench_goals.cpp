// The figures users judge the program by, each measured beside the engine's own tools (or a bare
// loop) in the same run, as ratios with their goals. Run by `make bench`.
#include "BenchBook.h"
#include "BenchTools.h"
#include "TestDatabase.h"
#include "accounting/CurrencyRules.h"
#include "accounting/PositionRules.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/HttpClient.h"
#include "marketdata/PriceWriteBack.h"
#include "marketdata/QuoteBooks.h"
#include "marketdata/QuoteGrabber.h"
#include "portfolio/PortfolioTotals.h"
#include "reports/SpreadsheetExports.h"
#include "store/DataImport.h"
#include "store/Settings.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {

void Say(const QString &AText)
{
    std::fprintf(stderr, "  %s\n", qPrintable(AText));
}

// A fresh folder under the bench folder holding a copy of ADatabase as PORTFOLIO.FDB.
QString CopyToRunFolder(const QString &ADatabase, const QString &AName)
{
    const QString folder = BenchFolder() + QStringLiteral("/run-") + AName + QLatin1Char('/');
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("data"));
    if (!QFile::copy(ADatabase, folder + QStringLiteral("data/PORTFOLIO.FDB")))
        qFatal("Cannot copy %s into %s", qPrintable(ADatabase), qPrintable(folder));
    return folder;
}

// The data module on the database of a data folder, installed as the process's module.
class TSession
{
public:
    explicit TSession(const QString &ADataFolder)
    {
        DataFolder = ADataFolder;
        FModule = std::make_unique<TDataModulePortfolo>(ADataFolder);
        DataModulePortfolo = FModule.get();
        InstallPositionRules(*FModule);
    }
    ~TSession() { FModule.reset(); }
    TDataModulePortfolo &Module() { return *FModule; }
    QSqlDatabase Db() { return FModule->FDConnection1->Db(); }

    void OpenAll() { OpenMainCursors(*FModule); }
    void Close() { FModule->FDConnection1->Close(); }

    // Every outside address at the stand-in: nothing leaves the machine.
    void PointServicesAt(const QString &ABaseUrl)
    {
        FModule->FDConnection1->Open();
        FModule->FDTableSETTINGS->Open();
        using namespace SettingNames;
        for (const QString &item : { QuoteHost, QuoteFallbackHost, QuotePageBase, RatesHost, IndexPageBase })
            WriteSetting(Services, item, ABaseUrl);
    }

private:
    std::unique_ptr<TDataModulePortfolo> FModule;
};

// Best of ARuns for two measurements taken in turn, so that both see the same noise.
QPair<double, double> BestOfPairs(int ARuns, const std::function<double()> &AOurs, const std::function<double()> &AAgainst)
{
    double ours = -1, against = -1;
    for (int i = 0; i < ARuns; ++i) {
        const double a = AOurs();
        const double b = AAgainst();
        if (a >= 0 && (ours < 0 || a < ours))
            ours = a;
        if (b >= 0 && (against < 0 || b < against))
            against = b;
    }
    return { ours, against };
}

// ---------------------------------------------------------------- start-up

struct TStartUp
{
    double OursMs = -1;
    double IsqlMs = -1;
    long PeakRssKb = 0;
    int Transactions = 0;
    int Rows = 0;
};

QString ReadEveryRowScript()
{
    const QString path = BenchFolder() + QStringLiteral("/read-every-row.sql");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    for (const char *t : { "SYSTEM_SETTINGS", "EXCHANGES", "PORTFOLIOS", "POSITIONS", "TRANSACTIONS", "DIVIDENDS", "CASH",
                           "WATCH_LIST", "URLS" })
        f.write(QByteArray("SELECT * FROM ") + t + ";\n");
    return path;
}

// The real program started on a copy of the book under the offscreen platform, from its start to
// the main window showing the totals; isql-fb reading every row of the book's tables beside it.
TStartUp MeasureStartUp(const TBookShape &AShape, const TStandIn &AStandIn, int ARuns)
{
    TStartUp result;
    result.Transactions = AShape.Transactions();
    result.Rows = AShape.Rows();
    const QString folder = CopyToRunFolder(CachedBook(AShape), QStringLiteral("startup-%1").arg(AShape.Transactions()));
    const QString database = folder + QStringLiteral("data/PORTFOLIO.FDB");
    {
        TSession session(folder + QStringLiteral("data/"));
        session.PointServicesAt(AStandIn.BaseUrl());
    }
    // The data folder is found beside the program's folder, so the program runs from a copy.
    QDir().mkpath(folder + QStringLiteral("release"));
    const QString program = folder + QStringLiteral("release/KivoPortfolio");
    if (!QFile::copy(QStringLiteral(KIVO_PROGRAM), program))
        qFatal("Cannot copy the program %s (run make build first)", KIVO_PROGRAM);
    QTemporaryDir home, runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TChildOptions options;
    options.Marker = "KIVO_STARTUP_COMPLETE";
    options.TimeoutMs = 180000;
    options.Environment = { QStringLiteral("KIVO_EXIT_AFTER_STARTUP=1"), QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                            QStringLiteral("HOME=") + home.path(), QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path(),
                            QStringLiteral("XDG_DATA_HOME=") + home.path() + QStringLiteral("/data"),
                            QStringLiteral("XDG_CONFIG_HOME=") + home.path() + QStringLiteral("/config"),
                            QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1"),
                            QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-background-networking") };
    const QString script = ReadEveryRowScript();
    const auto best = BestOfPairs(
        ARuns,
        [&] {
            const TChildRun run = RunChild(program, {}, options);
            if (!run.MarkerSeen) {
                Say(QStringLiteral("the program did not report a complete start-up:\n") + QString::fromLocal8Bit(run.Output.right(3000)));
                return -1.0;
            }
            result.PeakRssKb = qMax(result.PeakRssKb, run.PeakRssKb);
            return run.Ms;
        },
        [&] { return IsqlProcessMs(database, script); });
    result.OursMs = best.first;
    result.IsqlMs = best.second;
    return result;
}

// ---------------------------------------------------------------- totals

double AggregateMs(QSqlDatabase ADb, QHash<int, double> *ACost = nullptr)
{
    return TimeMs([&] {
        QSqlQuery q(ADb);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT P.ID, P.CURRENCY_CODE, P.CASH, SUM(S.MARKET_VALUE), SUM(S.GAIN), SUM(S.PURCHASES), "
                                   "SUM(S.REALISED_GAIN) FROM PORTFOLIOS P LEFT JOIN POSITIONS S ON S.PORTFOLIO_ID = P.ID "
                                   "GROUP BY P.ID, P.CURRENCY_CODE, P.CASH")))
            qFatal("The aggregate query failed");
        while (q.next())
            if (ACost)
                ACost->insert(q.value(0).toInt(), q.value(5).toDouble());
    });
}

QPair<double, double> MeasureTotals(const TStandIn &AStandIn, int ARuns)
{
    const QString folder = CopyToRunFolder(CachedBook(TBookShape::Large()), QStringLiteral("totals"));
    TSession session(folder + QStringLiteral("data/"));
    session.PointServicesAt(AStandIn.BaseUrl());
    session.OpenAll();
    TCurrencyConverter converter;
    converter.SetLocalCurrencyCode(QStringLiteral("GBP"));
    const TToLocalCurrency toLocal = [&converter](const QString &ACode, TMoney AValue) { return converter.ToLocalCurrency(ACode, AValue); };
    UpdatePortfolioTotals(session.Module(), toLocal, 0);   // the rates are fetched once, as at start-up
    QStringList symbols;
    {
        QSqlQuery q(session.Db());
        q.exec(QStringLiteral("SELECT MIN(SYMBOL_) FROM POSITIONS GROUP BY PORTFOLIO_ID"));
        while (q.next())
            symbols << QLatin1Char('\'') + q.value(0).toString() + QLatin1Char('\'');
    }
    const QString firstSymbols = symbols.join(QStringLiteral(", "));

    const auto best = BestOfPairs(
        ARuns,
        [&] {
            // Every portfolio gets new totals to write: one position of each moves. The engine
            // then sweeps the old row versions before either side is timed.
            QSqlQuery(session.Db()).exec(QStringLiteral("UPDATE POSITIONS SET MARKET_VALUE = MARKET_VALUE + 0.01 "
                                                        "WHERE SYMBOL_ IN (%1)").arg(firstSymbols));
            AggregateMs(session.Db());
            return TimeMs([&] { UpdatePortfolioTotals(session.Module(), toLocal, 0); });
        },
        [&] { return AggregateMs(session.Db()); });

    // The pass must have stored what the engine sums.
    QHash<int, double> cost;
    AggregateMs(session.Db(), &cost);
    QSqlQuery q(session.Db());
    q.exec(QStringLiteral("SELECT ID, COST FROM PORTFOLIOS"));
    while (q.next())
        if (qAbs(q.value(1).toDouble() - cost.value(q.value(0).toInt())) > 0.00005)
            Say(QStringLiteral("totals differ from the engine's sums for portfolio %1").arg(q.value(0).toInt()));
    return best;
}

// ---------------------------------------------------------------- price update run

class TQuietProgress : public TPricesProgress
{
public:
    void StartRun(int) override { FLines.clear(); }
    void AddLogLine(const QString &ALine) override { FLines << ALine; }
    void StepIt() override {}
    bool Aborted() const override { return false; }
    void FinishRun() override {}
    int Lines() const { return int(FLines.size()); }

private:
    QStringList FLines;
};

double BareLoopMs(const QList<QUrl> &AUrls)
{
    return TimeMs([&] {
        QNetworkAccessManager manager;
        for (const QUrl &url : AUrls) {
            QNetworkRequest request(url);
            request.setRawHeader("Accept", THttpClient::BrowserAccept);
            request.setHeader(QNetworkRequest::UserAgentHeader, THttpClient::BrowserUserAgent);
            QNetworkReply *reply = manager.get(request);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            if (reply->readAll().isEmpty())
                qFatal("The stand-in gave an empty reply");
            reply->deleteLater();
        }
    });
}

QPair<double, double> MeasurePriceUpdate(const TStandIn &AStandIn, int ARuns, int AQuotes)
{
    const QString folder = CopyToRunFolder(CachedBook(TBookShape::WithTransactions(1000)), QStringLiteral("prices"));
    TSession session(folder + QStringLiteral("data/"));
    session.PointServicesAt(AStandIn.BaseUrl());
    session.OpenAll();
    TQuoteGrabber book;
    TQuietProgress progress;
    book.SetPricesProgressDlg(&progress);
    QList<QUrl> urls;
    for (int i = 0; i < AQuotes; ++i) {
        TStockQuote *quote = book.QuoteAdd(QStringLiteral("S%1").arg(i + 1, 5, 10, QLatin1Char('0')), itEquity, QStringLiteral("GBP"));
        urls << TQuoteGrabber::QuoteAddress(AStandIn.BaseUrl(), quote->YahooSymbol);
    }
    const auto best = BestOfPairs(
        ARuns,
        [&] {
            const double ms = TimeMs([&] { book.UpdatePrices(); });
            for (int i = 0; i < book.QuoteCount(); ++i)
                if (!book.Quotes(i)->UpdateSuccess)
                    qFatal("Quote %d was not filled", i);
            return ms;
        },
        [&] { return BareLoopMs(urls); });
    return best;
}

// ---------------------------------------------------------------- write-back

// The update statements the write-back made, as isql-fb runs them: every written column of every
// position whose price comes from the service.
QString WriteBackScript(QSqlDatabase ADb, int ARun)
{
    const QString columns = QStringLiteral("LAST_, TODAY_CHANGE, PE, FWD_PE, EPS, FWD_EPS, YIELD, FINANCIAL_YEAR, MARKET_CAP, "
                                           "CURRENCY_CODE, MARKET_VALUE, GAIN");
    const QStringList names = columns.split(QStringLiteral(", "));
    const QString path = BenchFolder() + QStringLiteral("/write-back-%1.sql").arg(ARun);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    QTextStream out(&f);
    out << "SET LIST ON;\nSELECT CAST('NOW' AS TIMESTAMP) AS STAMP0 FROM RDB$DATABASE;\n";
    QSqlQuery q(ADb);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT ID, ") + columns + QStringLiteral(" FROM POSITIONS WHERE INVESTMENT_TYPE <> 1 ORDER BY PORTFOLIO_ID, SYMBOL_"));
    int rows = 0;
    while (q.next()) {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = q.value(i + 1);
            const QString text = v.isNull() ? QStringLiteral("NULL")
                : v.typeId() == QMetaType::QDate ? QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'')
                : v.typeId() == QMetaType::QString ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'')
                : QString::number(v.toDouble() + 0.0001 * (ARun % 2), 'f', 4);
            sets << names[i] + QStringLiteral(" = ") + text;
        }
        out << "UPDATE POSITIONS SET " << sets.join(QStringLiteral(", ")) << " WHERE ID = " << q.value(0).toInt() << ";\n";
        ++rows;
    }
    out << "COMMIT;\nSELECT CAST('NOW' AS TIMESTAMP) AS STAMP1 FROM RDB$DATABASE;\n";
    if (rows == 0)
        qFatal("No position to write back");
    return path;
}

QPair<double, double> MeasureWriteBack(const TStandIn &AStandIn, int ARuns)
{
    const QString folder = CopyToRunFolder(CachedBook(TBookShape::Large()), QStringLiteral("write-back"));
    TSession session(folder + QStringLiteral("data/"));
    session.PointServicesAt(AStandIn.BaseUrl());
    session.OpenAll();
    TDataModulePortfolo &m = session.Module();
    TQuoteGrabber book;
    book.SetDataSet(m.FDTablePOSITIONS);
    book.CurrencyConverter()->SetLocalCurrencyCode(QStringLiteral("GBP"));
    InstallCurrencyConversions(book.CurrencyConverter());
    LoadPositionQuotes(book, m);   // the book as start-up fills it
    int run = 0;
    const auto best = BestOfPairs(
        ARuns,
        [&] {
            ++run;
            // A completed update run: every quote filled, every price moved.
            for (int i = 0; i < book.QuoteCount(); ++i) {
                TStockQuote &q = *book.Quotes(i);
                q.Price = 100 + i % 900 + run * 0.25;
                q.Change = (i % 21 - 10) * 0.1;
                q.PE = 10 + i % 20 + run * 0.1;
                q.FwdPE = 12 + i % 15;
                q.EPS = 1.5 + run * 0.01;
                q.FwdEPS = 1.7;
                q.DivYield = 2.5;
                q.MkCap = 1000 + i;
                q.FYear = 45500 + run;
                q.UpdateSuccess = true;
            }
            return TimeMs([&] { WriteQuotesToPositions(book, false); });
        },
        [&] {
            const QString script = WriteBackScript(session.Db(), run);
            session.Close();
            const double ms = IsqlMs(folder + QStringLiteral("data/PORTFOLIO.FDB"), script);
            session.OpenAll();
            return ms;
        });
    SetCurrencyConversions({});
    return best;
}

// ---------------------------------------------------------------- legacy import

// 50 portfolios, 15,450 cash rows, 4,000 positions, 80,000 transactions, 500 watched symbols.
TBookShape ImportShape()
{
    TBookShape s;
    s.Positions = 4000;
    s.Cash = 15450;
    return s;
}

QPair<double, double> MeasureImport(int ARuns)
{
    const TBookShape shape = ImportShape();
    const QString exportFile = BenchFolder() + QStringLiteral("/import-%1.export").arg(shape.Key());
    const QString script = BenchFolder() + QStringLiteral("/import-%1.sql").arg(shape.Key());
    if (!QFile::exists(exportFile) || !QFile::exists(script)) {
        const TBook book = TBook::Generate(shape);
        book.WriteExportFile(exportFile);
        book.WriteInsertScript(script);
    }
    const QString empty = CachedEmptyDatabase();
    return BestOfPairs(
        ARuns,
        [&] {
            const QString folder = CopyToRunFolder(empty, QStringLiteral("import"));
            QDir().mkpath(QFileInfo(ImportFilePath()).path());
            QFile::remove(ImportFilePath());
            QFile::copy(exportFile, ImportFilePath());
            TSession session(folder + QStringLiteral("data/"));
            const double ms = TimeMs([] { DataImport(); });
            QSqlQuery q(session.Db());
            q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM TRANSACTIONS), (SELECT COUNT(*) FROM POSITIONS), "
                                  "(SELECT COUNT(*) FROM CASH) FROM RDB$DATABASE"));
            q.next();
            if (q.value(0).toInt() != shape.Transactions() || q.value(1).toInt() != shape.Positions || q.value(2).toInt() != shape.Cash)
                qFatal("The import stored %d transactions, %d positions, %d cash rows", q.value(0).toInt(), q.value(1).toInt(),
                       q.value(2).toInt());
            return ms;
        },
        [&] {
            const QString folder = CopyToRunFolder(empty, QStringLiteral("import-isql"));
            return IsqlMs(folder + QStringLiteral("data/PORTFOLIO.FDB"), script);
        });
}

// ---------------------------------------------------------------- capital-gains export

// The export of every portfolio, all dates, written to its file.
double MeasureCapitalGains(int ARuns)
{
    const QString folder = CopyToRunFolder(CachedBook(TBookShape::Large()), QStringLiteral("capital-gains"));
    TSession session(folder + QStringLiteral("data/"));
    session.OpenAll();
    const QString file = folder + QStringLiteral("CapitalGains.csv");
    const double best = BestOf(ARuns, [&] { return TimeMs([&] { WriteCapitalGainsCsv(session.Module(), QDate(), QDate(), file); }); });
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly) || written.readAll().count('\n') < 1000)
        qFatal("The capital-gains export wrote next to nothing");
    return best;
}

// ---------------------------------------------------------------- the machine

QString CpuModel()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("model name"))
            return QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
    return QStringLiteral("unknown CPU");
}

QString LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Numbers and dates of the export file are written and read in one known locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The import file and per-user settings live in a private home.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    TScriptedMessages messages;
    TStandIn standIn;
    const QString loadBefore = LoadAverage();
    std::printf("Benchmarks on %d CPU cores (%s); load average before: %s\n", QThread::idealThreadCount(),
                qPrintable(CpuModel()), qPrintable(loadBefore));
    std::fflush(stdout);

    TResultTable table;
    const int runs = BenchRuns(5);
    const int shortRuns = BenchRuns(10);   // figures of a few milliseconds
    // Names on the command line pick figures (startup, totals, prices, writeback, import, growth).
    const QStringList only = app.arguments().mid(1);
    auto wanted = [&only](const char *AName) { return only.isEmpty() || only.contains(QLatin1String(AName)); };

    TStartUp large;
    if (wanted("startup") || wanted("growth")) {
        Say(QStringLiteral("start-up on the large book"));
        large = MeasureStartUp(TBookShape::Large(), standIn, runs);
        table.AddRatio(QStringLiteral("start-up to the main window with totals (100,000 transactions)"), large.OursMs,
                       QStringLiteral("isql-fb reading every row"), large.IsqlMs, 1.5);
    }
    if (wanted("totals")) {
        Say(QStringLiteral("totals"));
        const auto totals = MeasureTotals(standIn, shortRuns);
        table.AddRatio(QStringLiteral("UpdateTotals over the whole book (5,000 positions)"), totals.first,
                       QStringLiteral("one SQL aggregate query"), totals.second, 2.0);
    }
    if (wanted("prices")) {
        Say(QStringLiteral("price update run"));
        const auto prices = MeasurePriceUpdate(standIn, runs, 1000);
        table.AddRatio(QStringLiteral("price update run of 1,000 quotes (loopback stand-in)"), prices.first,
                       QStringLiteral("bare loop of the same requests"), prices.second, 1.2);
    }
    if (wanted("writeback")) {
        Say(QStringLiteral("write-back"));
        const auto writeBack = MeasureWriteBack(standIn, BenchRuns(3));
        table.AddRatio(QStringLiteral("write-back of 5,000 positions in one transaction"), writeBack.first,
                       QStringLiteral("isql-fb, the same updates"), writeBack.second, 2.0);
    }
    if (wanted("import")) {
        Say(QStringLiteral("legacy import"));
        const auto import = MeasureImport(BenchRuns(3));
        table.AddRatio(QStringLiteral("legacy import of 100,000 rows"), import.first,
                       QStringLiteral("isql-fb inserting the same rows"), import.second, 2.0);
    }
    if (wanted("export")) {
        Say(QStringLiteral("capital-gains export"));
        table.AddLimit(QStringLiteral("capital-gains export of 100,000 transactions"), MeasureCapitalGains(runs), 1000);
    }

    QVector<TStartUp> growth;
    if (wanted("growth")) {
        Say(QStringLiteral("start-up growth"));
        for (int transactions : { 1000, 10000 })
            growth << MeasureStartUp(TBookShape::WithTransactions(transactions), standIn, BenchRuns(3));
        growth << large;
    }

    std::printf("\n");
    table.Print();
    if (large.PeakRssKb > 0)
        std::printf("\nPeak resident memory of the program with the large book open: %.1f MiB (main process)\n",
                    large.PeakRssKb / 1024.0);
    if (!growth.isEmpty()) {
        std::printf("\nStart-up as the book grows (best of runs):\n");
        std::printf("| Transactions | Rows in book | Start-up | isql-fb reading every row | Start-up growth | Row growth |\n");
        std::printf("|---|---|---|---|---|---|\n");
    }
    for (int i = 0; i < growth.size(); ++i) {
        const TStartUp &g = growth[i];
        const QString grow = i == 0 ? QStringLiteral("-") : QStringLiteral("%1x").arg(g.OursMs / growth[i - 1].OursMs, 0, 'f', 2);
        const QString rows = i == 0 ? QStringLiteral("-") : QStringLiteral("%1x").arg(double(g.Rows) / growth[i - 1].Rows, 0, 'f', 1);
        std::printf("| %d | %d | %s | %s | %s | %s |\n", g.Transactions, g.Rows, qPrintable(FormatMs(g.OursMs)),
                    qPrintable(FormatMs(g.IsqlMs)), qPrintable(grow), qPrintable(rows));
    }
    std::printf("\nLoad average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(LoadAverage()));
    return 0;
}
