#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/PriceWriteBack.h"
#include "marketdata/QuoteGrabber.h"
#include "store/Settings.h"
#include "options/ViewFilter.h"
#include <QtTest>

namespace {
class TRecordingProgress : public TPricesProgress
{
public:
    int Started = -1;
    int Steps = 0;
    int Finished = 0;
    bool Stop = false;
    QStringList Lines;
    void StartRun(int ACount) override { Started = ACount; Steps = 0; Lines.clear(); }
    void AddLogLine(const QString &ALine) override { Lines << ALine; }
    void StepIt() override { ++Steps; }
    bool Aborted() const override { return Stop; }
    void FinishRun() override { ++Finished; }
};

QByteArray Reply(const QString &ACurrency, double APrice)
{
    return QStringLiteral(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"N","currency":"%1",)"
                          R"("regularMarketPrice":%2,"regularMarketChange":1,"trailingPE":10.5}}]}})")
        .arg(ACurrency).arg(APrice).toUtf8();
}
} // namespace

// Update runs over a portfolio book and the write-back into the positions.
class TestUpdateRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    TDataModulePortfolo *M = nullptr;
    TFakeHttpServer *FQuotes = nullptr;
    TFakeHttpServer *FRates = nullptr;
    TQuoteGrabber *FBook = nullptr;
    TRecordingProgress FProgress;
    TTableCursor::TEvent FPositionsRule;

    QVariant Stored(const QString &AColumn, const QString &ASymbol)
    {
        return FDb->Scalar(QStringLiteral("SELECT %1 FROM POSITIONS WHERE SYMBOL_ = '%2'").arg(AColumn, ASymbol));
    }
    int Written() { return FDb->Scalar("SELECT COUNT(*) FROM POSITIONS WHERE LAST_ IS NOT NULL").toInt(); }
    // Fills the book from every position of every portfolio, as start-up does.
    void LoadBook()
    {
        FBook->QuotesClear();
        for (M->FDTablePORTFOLIOS->First(); !M->FDTablePORTFOLIOS->Eof(); M->FDTablePORTFOLIOS->Next())
            for (M->FDTablePOSITIONS->First(); !M->FDTablePOSITIONS->Eof(); M->FDTablePOSITIONS->Next())
                FBook->ReadQuoteFromDataSet(M->FDTablePORTFOLIOS->FieldByName("CURRENCY_CODE").AsString());
    }

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
        M = &FDb->Module();
        FPositionsRule = M->FDTablePOSITIONS->BeforePost;
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        // A fresh fixture in the same database: cursors closed, rows replaced, view filter off.
        for (TTableCursor *c : M->FDConnection1->Cursors())
            c->Close();
        M->FDTablePOSITIONS->BeforePost = FPositionsRule;
        SetPositionFilter(0);
        for (const char *table : { "POSITIONS", "PORTFOLIOS", "SYSTEM_SETTINGS" })
            FDb->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        FDb->Exec("SET GENERATOR POSITIONS_GEN TO 0");   // the insert trigger numbers positions from 1
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, DEFAULT_EXCHANGE, CURRENCY_CODE) VALUES (1, 'London', 'L', 'GBP')");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, DEFAULT_EXCHANGE, CURRENCY_CODE) VALUES (2, 'US', NULL, 'USD')");
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE) VALUES (1, 1, 'VOD', 100, 'GBp')");
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE) VALUES (2, 1, 'SOLD', 0, 'GBp')");
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE, INVESTMENT_TYPE) VALUES (3, 1, 'HOUSE', 1, 'GBP', 1)");
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE) VALUES (4, 2, 'AAPL', 10, 'USD')");
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE) VALUES (5, 2, 'SHEL', 10, 'GBp')");
        FDb->OpenAll();

        FQuotes = StandInFor(SettingNames::QuoteHost, this);
        WriteSetting(SettingNames::Services, SettingNames::QuoteFallbackHost, FQuotes->BaseUrl() + "/fallback");
        FRates = StandInFor(SettingNames::RatesHost, this);
        FRates->SetReply("/latest?base=USD", TFakeReply::Json(R"({"rates":{"GBP":0.8}})"));
        for (const char *s : { "VOD.L", "SOLD.L", "SHEL" })
            FQuotes->SetReply(QStringLiteral("/v7/finance/options/") + s, TFakeReply::Json(Reply("GBp", 250)));
        FQuotes->SetReply("/v7/finance/options/AAPL", TFakeReply::Json(Reply("USD", 190)));

        FBook = new TQuoteGrabber(this);
        FBook->SetDataSet(M->FDTablePOSITIONS);
        FBook->SetPricesProgressDlg(&FProgress);
        FBook->SetRequestTimeout(300);
        FProgress = TRecordingProgress();
        LoadBook();
    }
    void cleanup()
    {
        delete FBook;
        delete FQuotes;
        delete FRates;
    }

    void completedRunWritesEveryPositionInOneTransaction()
    {
        SetPositionFilter(1);
        QVERIFY(M->FDTablePORTFOLIOS->Locate("ID", 2));
        QVERIFY(M->FDTablePOSITIONS->Locate("SYMBOL_", "SHEL"));
        QCOMPARE(FBook->QuoteCount(), 5);

        QVERIFY(FBook->UpdatePrices());
        QCOMPARE(FProgress.Started, 5);
        QCOMPARE(FProgress.Steps, 5);
        QCOMPARE(FProgress.Finished, 1);
        QCOMPARE(FQuotes->RequestCount(), 4);   // HOUSE is priced by hand
        QCOMPARE(FProgress.Lines.size(), 4);
        QVERIFY(!FBook->IdHTTPPrices());

        QList<bool> inTransaction;
        auto rule = M->FDTablePOSITIONS->BeforePost;
        M->FDTablePOSITIONS->BeforePost = [&](TTableCursor &ADataSet) {
            inTransaction << M->FDConnection1->InTransaction();
            rule(ADataSet);
        };
        FBook->SetAfterPageLoadInterval(1500);
        WriteQuotesToPositions(*FBook, false);
        QCOMPARE(inTransaction, (QList<bool>{ true, true, true, true }));
        QVERIFY(!M->FDConnection1->InTransaction());
        QCOMPARE(Stored("LAST_", "VOD").toDouble(), 250.0);
        QCOMPARE(Stored("TODAY_CHANGE", "VOD").toDouble(), 1.0);       // 100 x 1p
        QCOMPARE(Stored("PE", "VOD").toDouble(), 10.5);
        QCOMPARE(Stored("LAST_", "AAPL").toDouble(), 190.0);
        QCOMPARE(Stored("TODAY_CHANGE", "SHEL").toDouble(), 0.125);    // 10 x 1p in dollars at 0.8
        QVERIFY(Stored("LAST_", "HOUSE").isNull());
        // Positions hidden by the view filter are written too.
        QCOMPARE(Stored("LAST_", "SOLD").toDouble(), 250.0);
        QCOMPARE(FRates->RequestCount(), 1);
        // The view is as it was.
        QCOMPARE(M->FDTablePOSITIONS->Filter(), PositionFilterText(1));
        QCOMPARE(M->FDTablePORTFOLIOS->FieldByName("ID").AsInteger(), 2);
        QCOMPARE(M->FDTablePOSITIONS->FieldByName("SYMBOL_").AsString(), QStringLiteral("SHEL"));
        QCOMPARE(FBook->AfterPageLoadInterval(), 1000);
        WriteQuotesToPositions(*FBook, true);
        QCOMPARE(FBook->AfterPageLoadInterval(), 1000);

        // A second run makes a new client.
        QVERIFY(FBook->UpdatePrices());
        QCOMPARE(FQuotes->RequestCount(), 8);
    }

    void stopDuringTheThirdOfTenQuotes()
    {
        FBook->QuotesClear();
        for (int i = 0; i < 10; ++i) {
            const QString symbol = QStringLiteral("S%1.L").arg(i);
            FBook->QuoteAdd(symbol, itEquity, "GBP");
            FQuotes->SetReply("/v7/finance/options/" + symbol, TFakeReply::Json(Reply("GBp", 100 + i)));
        }
        FQuotes->OnRequest = [this](const TFakeRequest &) {
            if (FQuotes->RequestCount() == 3)
                FProgress.Stop = true;
        };
        QVERIFY(!FBook->UpdatePrices());
        QCOMPARE(FProgress.Steps, 2);
        QCOMPARE(FQuotes->RequestCount(), 3);
        QVERIFY(FBook->Quotes(2)->UpdateSuccess);   // the third quote completes
        QVERIFY(!FBook->Quotes(3)->UpdateSuccess);
        QCOMPARE(FProgress.Finished, 0);
        QVERIFY(FBook->IdHTTPPrices());             // a stopped run keeps its client
    }

    void badRepliesDoNotEndTheRun()
    {
        FQuotes->SetReply("/v7/finance/options/VOD.L", TFakeReply::Json(R"({"optionChain":{"result":[{"strikes":[]}]}})"));
        FQuotes->SetReply("/v7/finance/options/SHEL", TFakeReply::Hang());
        FQuotes->SetReply("/fallback/v7/finance/options/SHEL", TFakeReply::Json("{}", 429));
        QVERIFY(FBook->UpdatePrices());
        QCOMPARE(FProgress.Steps, 5);
        QCOMPARE(FProgress.Lines.size(), 4);
        QVERIFY(FProgress.Lines[0].startsWith("SOLD.L Price 250"));
        QVERIFY(FProgress.Lines[1].startsWith("Quote unavailable for VOD.L"));
        QVERIFY(FProgress.Lines[2].startsWith("AAPL Price 190"));
        QVERIFY(FProgress.Lines[3].startsWith("Quote unavailable for SHEL"));
        QVERIFY(FProgress.Lines[3].contains("HTTP 429"));
        WriteQuotesToPositions(*FBook, false);
        QCOMPARE(Written(), 2);
        QCOMPARE(Stored("LAST_", "AAPL").toDouble(), 190.0);
    }

    void emptyBook()
    {
        FBook->QuotesClear();
        QVERIFY(FBook->UpdatePrices());
        QCOMPARE(FProgress.Started, 0);
        QCOMPARE(FProgress.Finished, 1);
        QCOMPARE(FQuotes->RequestCount(), 0);
        WriteQuotesToPositions(*FBook, false);
        QCOMPARE(Written(), 0);
    }

    void noSecondRunWhileOneIsGoing()
    {
        bool inner = true;
        FQuotes->OnRequest = [&](const TFakeRequest &) {
            if (FQuotes->RequestCount() == 1)
                inner = FBook->UpdatePrices();
        };
        QVERIFY(FBook->Running() == false);
        QVERIFY(FBook->UpdatePrices());
        QVERIFY(!inner);
        QCOMPARE(FQuotes->RequestCount(), 4);
        QVERIFY(!FBook->Running());
    }

    void failedWriteBackKeepsWhatWasWritten()
    {
        FRates->SetReply("/latest?base=USD", TFakeReply::Json("{}", 500));
        QVERIFY(FBook->UpdatePrices());
        SetPositionFilter(2);
        QVERIFY_THROWS_EXCEPTION(ERatesUnavailable, WriteQuotesToPositions(*FBook, false));
        QVERIFY(!M->FDConnection1->InTransaction());
        // London's rows were committed; the US portfolio stopped at SHEL's change in dollars.
        QCOMPARE(Stored("LAST_", "VOD").toDouble(), 250.0);
        QCOMPARE(Stored("LAST_", "AAPL").toDouble(), 190.0);
        QVERIFY(Stored("LAST_", "SHEL").isNull());
        QCOMPARE(M->FDTablePOSITIONS->Filter(), PositionFilterText(2));
        QCOMPARE(M->FDTablePOSITIONS->State(), TDataSetState::Browse);
    }

    void singlePositionUpdate()
    {
        QVERIFY(M->FDTablePORTFOLIOS->Locate("ID", 2));
        QVERIFY(M->FDTablePOSITIONS->Locate("SYMBOL_", "AAPL"));
        FBook->UpdatePrice();
        QCOMPARE(Stored("LAST_", "AAPL").toDouble(), 190.0);
        QCOMPARE(Stored("PE", "AAPL").toDouble(), 10.5);
        QCOMPARE(Written(), 1);
        QVERIFY(FBook->IdHTTPPrices());   // kept for later requests
    }
};

QTEST_GUILESS_MAIN(TestUpdateRun)
#include "tst_updaterun.moc"
