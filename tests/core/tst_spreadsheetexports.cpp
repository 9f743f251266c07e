#include "TestDatabase.h"
#include "reports/SpreadsheetExports.h"
#include "base/Errors.h"
#include "options/ViewFilter.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

// The spreadsheet exports against a small stored book (tests/data/exports/book.sql), compared
// byte for byte with the files a spreadsheet should receive; and the writing of those files.
class TestSpreadsheetExports : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    QTemporaryDir FDir;

    TDataModulePortfolo &M() { return FDb->Module(); }

    static QByteArray ReadFile(const QString &APath)
    {
        QFile f(APath);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("(missing) ") + APath.toUtf8();
        return f.readAll();
    }
    QString Target(const QString &AName) const { return FDir.filePath(AName); }
    static TCsvLines TwoLines()
    {
        TCsvLines lines;
        lines.AddQuotedValue(QStringLiteral("new"));
        lines.EndLine();
        lines.AddValue(QStringLiteral("1"));
        lines.EndLine();
        return lines;
    }
    static void WriteOld(const QString &APath)
    {
        QFile f(APath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old file\r\n");
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        FDb = std::make_unique<TTestDatabase>();
        FDb->RunDataScript(QStringLiteral("exports/book.sql"));
        FDb->OpenAll();
    }
    void cleanupTestCase() { FDb.reset(); }
    void cleanup()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetPositionFilter(0);
    }

    void goldenFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("portfolio");   // the current portfolio
        QTest::addColumn<QString>("golden");
        QTest::newRow("positions only, all portfolios") << "positions" << 1 << "positions_only_all.csv";
        QTest::newRow("positions, sold ones hidden by the view") << "held" << 1 << "positions_held_only.csv";
        QTest::newRow("with transactions, all portfolios") << "transactions" << 2 << "positions_transactions_all.csv";
        QTest::newRow("with dividends, current portfolio") << "dividends" << 1 << "positions_dividends_current.csv";
        QTest::newRow("capital gains, no dates") << "gains" << 3 << "capital_gains_all.csv";
        QTest::newRow("capital gains, April 2024") << "gains april" << 1 << "capital_gains_april.csv";
        QTest::newRow("capital gains, decimal comma") << "gains comma" << 1 << "capital_gains_decimal_comma.csv";
        QTest::newRow("cash, all portfolios") << "cash" << 1 << "cash_all.csv";
        QTest::newRow("cash, a portfolio without rows") << "cash current" << 3 << "cash_current_empty.csv";
        QTest::newRow("watch list") << "watch" << 1 << "watchlist.csv";
        QTest::newRow("transactions extract") << "extract" << 1 << "transactions_extract.csv";
    }

    void goldenFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, portfolio);
        QFETCH(QString, golden);
        QVERIFY(M().FDTablePORTFOLIOS->Locate("ID", portfolio));
        if (portfolio == 1)
            QVERIFY(M().FDTablePOSITIONS->Locate("SYMBOL_", "TSCO.L"));
        if (kind == QLatin1String("held"))
            SetPositionFilter(1);
        if (kind == QLatin1String("gains comma"))
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString viewFilter = M().FDTablePOSITIONS->Filter();

        const QDate open;
        TCsvLines lines;
        if (kind == QLatin1String("positions") || kind == QLatin1String("held"))
            lines = PositionsCsv(M(), poPositionsOnly, true);
        else if (kind == QLatin1String("transactions"))
            lines = PositionsCsv(M(), poIncludeTransactions, true);
        else if (kind == QLatin1String("dividends"))
            lines = PositionsCsv(M(), poIncludeDividends, false);
        else if (kind == QLatin1String("gains"))
            lines = CapitalGainsCsv(M(), true, open, open);
        else if (kind == QLatin1String("gains april"))
            lines = CapitalGainsCsv(M(), true, QDate(2024, 4, 1), QDate(2024, 4, 30));
        else if (kind == QLatin1String("gains comma"))
            lines = CapitalGainsCsv(M(), false, open, open);
        else if (kind == QLatin1String("cash"))
            lines = CashCsv(M(), true);
        else if (kind == QLatin1String("cash current"))
            lines = CashCsv(M(), false);
        else if (kind == QLatin1String("watch"))
            lines = WatchListCsv(M());
        const QString path = Target(golden);
        if (kind == QLatin1String("extract"))
            QCOMPARE(ExtractTransactionsToSpreadsheet(M(), FDir.path() + QLatin1Char('/')), FDir.filePath("Transactions.CSV"));
        else
            WriteCsvFile(path, lines);

        const QByteArray written = ReadFile(kind == QLatin1String("extract") ? FDir.filePath("Transactions.CSV") : path);
        QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(ReadFile(TTestDatabase::DataFile("exports/" + golden))));
        // The exports read on their own: what the user looks at stays where it was.
        QCOMPARE(M().FDTablePORTFOLIOS->FieldByName("ID").AsInteger(), portfolio);
        QCOMPARE(M().FDTablePOSITIONS->Filter(), viewFilter);
    }

    void dateFromFollowsDateTo_data()
    {
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("from");
        QTest::newRow("mid-month") << QDate(2021, 3, 15) << QDate(2020, 3, 16);
        QTest::newRow("28th: the 1st of the next month") << QDate(2021, 2, 28) << QDate(2020, 3, 1);
        QTest::newRow("late December: into January") << QDate(2021, 12, 30) << QDate(2021, 1, 1);
        QTest::newRow("a leap day") << QDate(2024, 2, 29) << QDate(2023, 3, 1);
        QTest::newRow("the 27th stays in its month") << QDate(2021, 12, 27) << QDate(2020, 12, 28);
    }
    void dateFromFollowsDateTo()
    {
        QFETCH(QDate, to);
        QFETCH(QDate, from);
        QCOMPARE(CapitalGainsDateFrom(to), from);
    }

    void exportsWhatTheUserIsTyping()
    {
        // A name being edited in the grid, not yet posted, is what the file shows (and is stored).
        QVERIFY(M().FDTablePORTFOLIOS->Locate("ID", 2));
        TTableCursor &positions = *M().FDTablePOSITIONS;
        positions.Edit();
        positions.FieldByName("STOCK_NAME").SetAsString("Apple");
        const QByteArray content = PositionsCsv(M(), poPositionsOnly, false).Content();
        QVERIFY(content.contains(",\"2\",\"AAPL\",\"Apple\","));
        QCOMPARE(positions.State(), TDataSetState::Browse);
        positions.Edit();
        positions.FieldByName("STOCK_NAME").SetAsString("Apple Inc.");
        positions.Post();
    }

    void progressCountsPositionsAndCanStop()
    {
        struct TRecorder : TExportProgress
        {
            QList<int> Done;
            int Total = -1;
            int StopAt = -1;
            void Progress(int ADone, int ATotal) override
            {
                Done << ADone;
                Total = ATotal;
                if (ADone == StopAt)
                    throw EAbort();
            }
        } progress;
        PositionsCsv(M(), poIncludeTransactions, true, &progress);
        QCOMPARE(progress.Done, QList<int>({ 0, 1, 2, 3, 4 }));
        QCOMPARE(progress.Total, 4);
        progress.StopAt = 2;
        QVERIFY_THROWS_EXCEPTION(EAbort, CapitalGainsCsv(M(), true, QDate(), QDate(), &progress));
    }

    void overwriteQuestion_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("dialogsShown");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Yes replaces the file") << QList<int>{ mrYes } << 1 << true;
        QTest::newRow("No shows the save dialog again; Cancel keeps the file") << QList<int>{ mrNo } << 2 << false;
        QTest::newRow("No, then Yes") << QList<int>{ mrNo, mrYes } << 2 << true;
    }
    void overwriteQuestion()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, dialogsShown);
        QFETCH(bool, replaced);
        const QString existing = Target("Existing.csv");
        WriteOld(existing);
        TScriptedMessages messages;
        messages.Answers = answers;
        QStringList offered;
        const QString written = SaveCsv(QStringLiteral("Portfolio.csv"), TwoLines(), [&](QString &AFileName) {
            offered << AFileName;
            // The user picks the existing file each time, and cancels once the answers run out.
            if (offered.size() > answers.size())
                return false;
            AFileName = existing;
            return true;
        });
        QCOMPARE(offered.size(), dialogsShown);
        QCOMPARE(offered.first(), QStringLiteral("Portfolio.csv"));
        if (dialogsShown > 1)
            QCOMPARE(offered.at(1), existing);   // shown again with the name chosen
        QCOMPARE(written, replaced ? existing : QString());
        QCOMPARE(ReadFile(existing), replaced ? QByteArray("\"new\",\r\n1,\r\n") : QByteArray("old file\r\n"));
        QVERIFY(messages.Shown.count(OverwriteQuestionText()) >= 1);
    }

    void newFileIsWrittenWithoutAsking()
    {
        TScriptedMessages messages;
        const QString target = Target("New.csv");
        QCOMPARE(SaveCsv(QStringLiteral("Cash.csv"), TwoLines(), [&](QString &AFileName) {
                     AFileName = target;
                     return true;
                 }),
                 target);
        QVERIFY(messages.Shown.isEmpty());
        QCOMPARE(ReadFile(target), QByteArray("\"new\",\r\n1,\r\n"));
    }

    void failedWriteLeavesTheOldFileWhole()
    {
        // The file system refuses to let the file grow past 64 bytes half-way through the write.
        const QString existing = Target("Locked.csv");
        WriteOld(existing);
        TCsvLines big;
        for (int i = 0; i < 1000; ++i) {
            big.AddQuotedValue(QStringLiteral("a line long enough to pass the limit"));
            big.EndLine();
        }
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
        QString error;
        try {
            WriteCsvFile(existing, big);
        } catch (const Exception &e) {
            error = e.Message();
        }
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY2(error.startsWith(QStringLiteral("Cannot write ") + existing), qPrintable(error));
        QCOMPARE(ReadFile(existing), QByteArray("old file\r\n"));
        QCOMPARE(QDir(FDir.path()).entryList({ "Locked.csv*" }, QDir::Files), QStringList{ "Locked.csv" });

        // A folder that does not exist fails before anything is written.
        QVERIFY_THROWS_EXCEPTION(Exception, WriteCsvFile(Target("missing/x.csv"), big));
    }

    void extractOfAPositionWithoutTransactionsWritesNothing()
    {
        QVERIFY(M().FDTablePORTFOLIOS->Locate("ID", 3));
        QFile::remove(FDir.filePath("Transactions.CSV"));
        QCOMPARE(ExtractTransactionsToSpreadsheet(M(), FDir.path() + QLatin1Char('/')), QString());
        QVERIFY(!QFile::exists(FDir.filePath("Transactions.CSV")));
    }
};

QTEST_GUILESS_MAIN(TestSpreadsheetExports)
#include "tst_spreadsheetexports.moc"
