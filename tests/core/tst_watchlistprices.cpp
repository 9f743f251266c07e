#include "FakeHttpServer.h"
#include "RecordingProgress.h"
#include "TestDatabase.h"
#include "base/Errors.h"
#include "marketdata/PriceWriteBack.h"
#include "marketdata/QuoteGrabber.h"
#include "marketdata/TargetCrossings.h"
#include "store/Settings.h"
#include <QtTest>

namespace {
QByteArray Reply(double APrice, double AChange)
{
    return QStringLiteral(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"N","currency":"GBp",)"
                          R"("regularMarketPrice":%1,"regularMarketChange":%2,"trailingPE":12.5}}]}})")
        .arg(APrice).arg(AChange).toUtf8();
}
} // namespace

// The watch list's own update run and write-back, and the targets its new prices reach.
class TestWatchListPrices : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    TDataModulePortfolo *M = nullptr;
    std::unique_ptr<TFakeHttpServer> FService;
    std::unique_ptr<TQuoteGrabber> FBook;
    TRecordingProgress FProgress;

    QVariant Stored(const QString &AColumn, const QString &ASymbol)
    {
        return FDb->Scalar(QStringLiteral("SELECT %1 FROM WATCH_LIST WHERE SYMBOL_ = '%2'").arg(AColumn, ASymbol));
    }
    void Item(const QString &ASymbol, const QVariant &ALast, const QVariant &AHigh = {}, const QVariant &ALow = {}, int AType = 2)
    {
        auto sql = [](const QVariant &AValue) { return AValue.isNull() ? QStringLiteral("NULL") : AValue.toString(); };
        FDb->Exec(QStringLiteral("INSERT INTO WATCH_LIST (SYMBOL_, LAST_, HIGH_TARGET, LOW_TARGET, INVESTMENT_TYPE, CURRENCY_CODE) "
                                 "VALUES ('%1', %2, %3, %4, %5, 'GBp')")
                      .arg(ASymbol, sql(ALast), sql(AHigh), sql(ALow)).arg(AType));
    }
    // Opens the watch list and fills the book from it, as start-up does.
    void LoadBook()
    {
        M->FDTableWATCHLIST->Close();
        M->FDTableWATCHLIST->Open();
        FBook->QuotesClear();
        for (M->FDTableWATCHLIST->First(); !M->FDTableWATCHLIST->Eof(); M->FDTableWATCHLIST->Next())
            FBook->ReadQuoteFromDataSet("GBP");
    }

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
        M = &FDb->Module();
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        FDb->EmptyTables({ "WATCH_LIST", "POSITIONS", "PORTFOLIOS", "SYSTEM_SETTINGS", "PRICE_UPDATES" });
        FDb->OpenAll();
        FService = std::make_unique<TFakeHttpServer>();
        WriteSetting(SettingNames::Services, SettingNames::QuoteHost, FService->BaseUrl());
        WriteSetting(SettingNames::Services, SettingNames::QuoteFallbackHost, FService->BaseUrl() + "/fallback");
        WriteSetting(SettingNames::Services, SettingNames::RatesHost, FService->BaseUrl());
        FBook = std::make_unique<TQuoteGrabber>();
        FBook->SetDataSet(M->FDTableWATCHLIST);
        FBook->SetPricesProgressDlg(&FProgress);
        FBook->SetRequestTimeout(2000);
        FProgress.Stop = false;
    }
    void cleanup()
    {
        FBook.reset();
        FService.reset();
    }

    void runWritesPerShareChangeAndLeavesFailuresAlone()
    {
        Item("VOD.L", 70, 80, 60);
        Item("BP.L", 500, QVariant(), 450);
        Item("GONE.L", 10);
        Item("HOUSE", 5, QVariant(), QVariant(), 1);
        FDb->Exec("UPDATE WATCH_LIST SET NOTES = 'My notes', PE = 9 WHERE SYMBOL_ = 'GONE.L'");
        FService->SetReply("/v7/finance/options/VOD.L", TFakeReply::Json(Reply(82, 1.5)));
        FService->SetReply("/v7/finance/options/BP.L", TFakeReply::Json(Reply(440, -10)));
        LoadBook();
        QVERIFY(M->FDTableWATCHLIST->Locate("SYMBOL_", "GONE.L"));
        QList<bool> inTransaction;
        M->FDTableWATCHLIST->BeforePost = [&](TTableCursor &) { inTransaction << M->FDConnection1->InTransaction(); };

        TTargetCrossings crossings;
        QVERIFY(UpdateWatchListPrices(*FBook, &crossings));
        M->FDTableWATCHLIST->BeforePost = nullptr;

        QCOMPARE(inTransaction, (QList<bool>{ true, true }));
        QVERIFY(!M->FDConnection1->InTransaction());
        // The change per share, in the trading currency: no conversion, no rates asked for.
        QCOMPARE(Stored("LAST_", "VOD.L").toDouble(), 82.0);
        QCOMPARE(Stored("TODAY_CHANGE", "VOD.L").toDouble(), 1.5);
        QCOMPARE(Stored("PE", "VOD.L").toDouble(), 12.5);
        QCOMPARE(Stored("TODAY_CHANGE", "BP.L").toDouble(), -10.0);
        QCOMPARE(FService->RequestCount("/latest?base=GBP"), 0);
        // A quote that could not be had leaves its row as it was.
        QCOMPARE(Stored("LAST_", "GONE.L").toDouble(), 10.0);
        QCOMPARE(Stored("PE", "GONE.L").toDouble(), 9.0);
        QCOMPARE(Stored("NOTES", "GONE.L").toString(), QStringLiteral("My notes"));
        QVERIFY(Stored("TODAY_CHANGE", "GONE.L").isNull());
        QCOMPARE(Stored("LAST_", "HOUSE").toDouble(), 5.0);
        QCOMPARE(FService->RequestCount("/v7/finance/options/HOUSE"), 0);
        // The item the user stood on stays current.
        QCOMPARE(M->FDTableWATCHLIST->FieldByName("SYMBOL_").AsString(), QStringLiteral("GONE.L"));

        QCOMPARE(crossings.NoticeText(), QStringLiteral("2 targets reached: BP.L below 450.00, VOD.L above 80.00"));
        QCOMPARE(crossings.StatusText(), QStringLiteral("2 targets reached"));

        // The next run at the same prices reaches nothing new.
        TTargetCrossings again;
        QVERIFY(UpdateWatchListPrices(*FBook, &again));
        QVERIFY(again.IsEmpty());
    }

    void stoppedRunWritesNothing()
    {
        Item("A.L", 1, 2);
        Item("B.L", 1, 2);
        FService->SetReply("/v7/finance/options/A.L", TFakeReply::Json(Reply(3, 1)));
        FService->SetReply("/v7/finance/options/B.L", TFakeReply::Json(Reply(3, 1)));
        LoadBook();
        FService->OnRequest = [this](const TFakeRequest &) { FProgress.Stop = true; };
        TTargetCrossings crossings;
        QVERIFY(!UpdateWatchListPrices(*FBook, &crossings));
        QVERIFY(FBook->Quotes(0)->UpdateSuccess);   // fetched before the stop took effect
        QCOMPARE(Stored("LAST_", "A.L").toDouble(), 1.0);
        QCOMPARE(Stored("LAST_", "B.L").toDouble(), 1.0);
        QVERIFY(crossings.IsEmpty());
    }

    // A write-back that fails half way leaves every item as it was; the quotes keep their figures
    // and the next write-back writes them all.
    void failedWriteBackRollsBackWhole()
    {
        Item("A.L", 1);
        Item("B.L", 1);
        FService->SetReply("/v7/finance/options/A.L", TFakeReply::Json(Reply(3, 1)));
        FService->SetReply("/v7/finance/options/B.L", TFakeReply::Json(Reply(4, 1)));
        LoadBook();
        QVERIFY(FBook->UpdatePrices());
        int posts = 0;
        M->FDTableWATCHLIST->BeforePost = [&](TTableCursor &) {
            if (++posts == 2)
                throw Exception(QStringLiteral("disk full"));
        };
        QVERIFY_THROWS_EXCEPTION(Exception, WriteQuotesToWatchList(*FBook, false));
        M->FDTableWATCHLIST->BeforePost = nullptr;
        QVERIFY(!M->FDConnection1->InTransaction());
        QCOMPARE(Stored("LAST_", "A.L").toDouble(), 1.0);
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM PRICE_UPDATES").toInt(), 0);
        QVERIFY(!FBook->PriceTimes().Time("A.L").isValid());
        QVERIFY(M->FDTableWATCHLIST->Locate("SYMBOL_", "A.L"));
        QCOMPARE(M->FDTableWATCHLIST->FieldByName("LAST_").AsFloat(), 1.0);
        WriteQuotesToWatchList(*FBook, false);
        QCOMPARE(Stored("LAST_", "A.L").toDouble(), 3.0);
        QCOMPARE(Stored("LAST_", "B.L").toDouble(), 4.0);
    }

    void crossingRules_data()
    {
        QTest::addColumn<QVariant>("previous");
        QTest::addColumn<double>("price");
        QTest::addColumn<QVariant>("high");
        QTest::addColumn<QVariant>("low");
        QTest::addColumn<QString>("notice");
        const QVariant none;
        QTest::newRow("up through the high target") << QVariant(79.0) << 81.0 << QVariant(80) << none << "X.L above 80.00";
        QTest::newRow("onto the high target") << QVariant(79.0) << 80.0 << QVariant(80) << none << "X.L above 80.00";
        QTest::newRow("already above") << QVariant(81.0) << 85.0 << QVariant(80) << none << "";
        QTest::newRow("falling from above") << QVariant(85.0) << 70.0 << QVariant(80) << none << "";
        QTest::newRow("down through the low target") << QVariant(61.0) << 59.5 << none << QVariant(60) << "X.L below 60.00";
        QTest::newRow("already below") << QVariant(59.0) << 58.0 << none << QVariant(60) << "";
        QTest::newRow("no previous price") << none << 90.0 << QVariant(80) << none << "";
        QTest::newRow("target 0 is none") << QVariant(1.0) << 2.0 << QVariant(0) << QVariant(0) << "";
        QTest::newRow("grouped thousands") << QVariant(70.0) << 1250.5 << QVariant(1000) << QVariant(50)
                                                               << "X.L above 1,000.00";
    }
    void crossingRules()
    {
        QFETCH(QVariant, previous);
        QFETCH(double, price);
        QFETCH(QVariant, high);
        QFETCH(QVariant, low);
        Item("X.L", previous, high, low);
        FService->SetReply("/v7/finance/options/X.L", TFakeReply::Json(Reply(price, 0)));
        LoadBook();
        TTargetCrossings crossings;
        QVERIFY(UpdateWatchListPrices(*FBook, &crossings));
        QFETCH(QString, notice);
        QCOMPARE(crossings.IsEmpty() ? QString() : crossings.NoticeText().section(QStringLiteral(": "), 1), notice);
    }

    void positionTargetsListedOnce()
    {
        // One symbol held in two portfolios with the same target is one crossing.
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (1, 'A', 'GBP')");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (2, 'B', 'GBP')");
        for (int portfolio : { 1, 2 })
            FDb->Exec(QStringLiteral("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE, LAST_, HIGH_TARGET) "
                                     "VALUES (%1, 'VOD.L', 10, 'GBp', 70, 80)").arg(portfolio));
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE, LAST_) VALUES (1, 'BP.L', 10, 'GBp', 70)");
        for (TTableCursor *c : M->FDConnection1->Cursors())
            c->Close();   // reopened, they see the rows written above
        FDb->OpenAll();
        FService->SetReply("/latest?base=GBP", TFakeReply::Json(R"({"rates":{"GBP":1}})"));
        FService->SetReply("/v7/finance/options/VOD.L", TFakeReply::Json(Reply(85, 1)));
        FService->SetReply("/v7/finance/options/BP.L", TFakeReply::Json(Reply(85, 1)));
        TQuoteGrabber book;
        book.SetDataSet(M->FDTablePOSITIONS);
        book.SetRequestTimeout(2000);
        for (M->FDTablePORTFOLIOS->First(); !M->FDTablePORTFOLIOS->Eof(); M->FDTablePORTFOLIOS->Next())
            for (M->FDTablePOSITIONS->First(); !M->FDTablePOSITIONS->Eof(); M->FDTablePOSITIONS->Next())
                book.ReadQuoteFromDataSet("GBP");
        QVERIFY(book.UpdatePrices());
        TTargetCrossings crossings;
        WriteQuotesToPositions(book, false, &crossings);
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM POSITIONS WHERE LAST_ = 85").toInt(), 3);
        QCOMPARE(crossings.NoticeText(), QStringLiteral("1 target reached: VOD.L above 80.00"));
    }
};

QTEST_GUILESS_MAIN(TestWatchListPrices)
#include "tst_watchlistprices.moc"
