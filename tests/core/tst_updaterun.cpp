#include "FakeHttpServer.h"
#include "FakeQuoteService.h"
#include "RecordingProgress.h"
#include "TestDatabase.h"
#include "accounting/CurrencyRules.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/HttpClient.h"
#include "marketdata/PriceWriteBack.h"
#include "marketdata/QuoteGrabber.h"
#include "store/Settings.h"
#include "options/ViewFilter.h"
#include <QtTest>

namespace {
QByteArray Reply(const QString &ACurrency, double APrice)
{
    return FakeQuoteReply(ACurrency, APrice);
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
    QDateTime PriceTime(const QString &ASymbol)
    {
        const QDateTime stored = FDb->Scalar(QStringLiteral("SELECT MAX(UPDATED_AT) FROM PRICE_UPDATES WHERE LIST_NAME = 'POSITIONS' "
                                                            "AND SYMBOL_ = '%1'").arg(ASymbol)).toDateTime();
        return stored.isValid() ? QDateTime(stored.date(), stored.time(), Qt::UTC) : QDateTime();
    }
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
        for (const char *table : { "POSITIONS", "PORTFOLIOS", "SYSTEM_SETTINGS", "PRICE_UPDATES", "EXCHANGE_RATES" })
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
        WriteSetting(SettingNames::Services, SettingNames::QuoteCookieHost, FQuotes->BaseUrl() + "/cookie");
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
        QCOMPARE(FProgress.Lines.size(), 5);
        QCOMPARE(FProgress.Lines.last(), QStringLiteral("Prices: 4 updated, 1 skipped (manual), 0 failed"));
        QCOMPARE(FBook->LastRunSummary().Updated, 4);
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
        // Each price written has its time, once per symbol.
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM PRICE_UPDATES").toInt(), 4);
        const QDateTime fetched = FBook->QuoteFind("VOD")->PriceTime;
        QCOMPARE(PriceTime("VOD"), fetched);
        QVERIFY(!PriceTime("HOUSE").isValid());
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

    // Stop ends the request in flight: the run does not wait for its time-out or further attempts.
    void stopDuringTheThirdOfTenQuotes()
    {
        FBook->QuotesClear();
        FBook->SetRequestTimeout(60000);
        for (int i = 0; i < 10; ++i) {
            const QString symbol = QStringLiteral("S%1.L").arg(i);
            FBook->QuoteAdd(symbol, itEquity, "GBP");
            FQuotes->SetReply("/v7/finance/options/" + symbol, i == 2 ? TFakeReply::Hang() : TFakeReply::Json(Reply("GBp", 100 + i)));
        }
        FQuotes->OnRequest = [this](const TFakeRequest &) {
            if (FQuotes->RequestCount() == 3)
                QTimer::singleShot(100, this, [this] { FProgress.Stop = true; });
        };
        QVERIFY(!FBook->UpdatePrices());
        QCOMPARE(FProgress.Steps, 2);
        QCOMPARE(FQuotes->RequestCount(), 3);       // neither the fallback nor another attempt
        QVERIFY(!FBook->Quotes(2)->UpdateSuccess);
        QCOMPARE(FBook->Quotes(2)->LastError, QStringLiteral("127.0.0.1:%1: Stopped").arg(FQuotes->Port()));
        QCOMPARE(FProgress.Finished, 0);
        QVERIFY(FBook->IdHTTPPrices());             // a stopped run keeps its client...
        FProgress.Stop = false;
        QVERIFY(!FBook->IdHTTPPrices()->Cancelled());   // ...without the run's Stop on it
    }

    void badRepliesDoNotEndTheRun()
    {
        FQuotes->SetReply("/v7/finance/options/VOD.L", TFakeReply::Json(R"({"optionChain":{"result":[{"strikes":[]}]}})"));
        FQuotes->SetReply("/v7/finance/options/SHEL", TFakeReply::Hang());
        TFakeReply limited = TFakeReply::Json("{}", 429);
        limited.Headers = { { "Retry-After", "0" } };
        FQuotes->SetReply("/fallback/v7/finance/options/SHEL", limited);
        QVERIFY(FBook->UpdatePrices());
        QCOMPARE(FProgress.Steps, 5);
        QCOMPARE(FProgress.Lines.size(), 7);
        QVERIFY(FProgress.Lines[0].startsWith("SOLD.L Price 250"));
        QVERIFY(FProgress.Lines[1].startsWith("Quote unavailable for VOD.L"));
        QVERIFY(FProgress.Lines[2].startsWith("AAPL Price 190"));
        QVERIFY(FProgress.Lines[3].startsWith("Quote unavailable for SHEL"));
        QVERIFY(FProgress.Lines[3].contains("HTTP 429"));
        // The end of the log says what came of each quote, failures with their reasons.
        QCOMPARE(FProgress.Lines[4], QStringLiteral("Prices: 2 updated, 1 skipped (manual), 2 failed"));
        QCOMPARE(FProgress.Lines[5], QStringLiteral("Failed: VOD.L (the reply holds no quote)"));
        QVERIFY2(FProgress.Lines[6].startsWith("Failed: SHEL (") && FProgress.Lines[6].contains("HTTP 429"), qPrintable(FProgress.Lines[6]));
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

    // A failed write-back leaves every position as it was; the quotes keep their figures.
    void failedWriteBackRollsBackWhole()
    {
        FRates->SetReply("/latest?base=USD", TFakeReply::Json("{}", 500));
        QVERIFY(FBook->UpdatePrices());
        SetPositionFilter(2);
        QVERIFY_THROWS_EXCEPTION(ERatesUnavailable, WriteQuotesToPositions(*FBook, false));
        QVERIFY(!M->FDConnection1->InTransaction());
        QCOMPARE(Written(), 0);
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM PRICE_UPDATES").toInt(), 0);
        QVERIFY(!FBook->PriceTimes().Time("VOD").isValid());
        QCOMPARE(M->FDTablePOSITIONS->Filter(), PositionFilterText(2));
        QCOMPARE(M->FDTablePOSITIONS->State(), TDataSetState::Browse);
        // The cursors show what is stored, and the next write-back writes it all.
        SetPositionFilter(0);
        QVERIFY(M->FDTablePORTFOLIOS->Locate("ID", 1));
        QVERIFY(M->FDTablePOSITIONS->Locate("SYMBOL_", "VOD"));
        QVERIFY(M->FDTablePOSITIONS->FieldByName("LAST_").IsNull());
        FRates->SetReply("/latest?base=USD", TFakeReply::Json(R"({"rates":{"GBP":0.8}})"));
        WriteQuotesToPositions(*FBook, false);
        QCOMPARE(Written(), 4);
    }

    // A price the money columns cannot hold is refused for its quote alone, before the write-back.
    void priceBeyondTheMoneyRange()
    {
        FQuotes->SetReply("/v7/finance/options/VOD.L", TFakeReply::Json(Reply("GBp", 5e11)));
        FQuotes->SetReply("/fallback/v7/finance/options/VOD.L", TFakeReply::Json(Reply("GBp", 5e11)));
        QVERIFY(FBook->UpdatePrices());
        QCOMPARE(FBook->LastRunSummary().Failed, 1);
        WriteQuotesToPositions(*FBook, false);
        QVERIFY(Stored("LAST_", "VOD").isNull());
        QCOMPARE(Written(), 3);
    }

    // Stand-ins that behave as the real service does and as failing ones do, in one run: the run
    // ends, counts each outcome, writes the good quotes and keeps the old prices of the others.
    void runOverAMixOfServices()
    {
        TFakeQuoteService service(*FQuotes);
        WriteSetting(SettingNames::Services, SettingNames::QuoteCookieHost, service.CookieHostUrl());
        WriteSetting(SettingNames::Services, SettingNames::QuoteFallbackHost, UnusedLocalAddress());
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE, LAST_) VALUES (6, 2, 'DOWN', 1, 'USD', 12.5)");
        FDb->Exec("UPDATE POSITIONS SET LAST_ = 3.25 WHERE SYMBOL_ = 'SHEL'");
        FDb->OpenAll();
        LoadBook();
        TFakeReply limited = TFakeReply::Json("{}", 429);
        limited.Headers = { { "Retry-After", "1" } };
        service.SetQuote("VOD.L", Reply("GBp", 250));
        service.SetQuote("SOLD.L", Reply("GBp", 260));
        service.SetReplies("AAPL", { limited, limited, TFakeReply::Json(Reply("USD", 190)) });
        service.SetReplies("DOWN", { TFakeReply::Json("busy", 503) });
        service.SetReplies("SHEL", { TFakeReply::Hang() });
        QCOMPARE(FBook->Quotes(FBook->QuoteCount() - 1)->PortfolioSymbol, QStringLiteral("SHEL"));

        QVERIFY(FBook->UpdatePrices());
        const TPriceRunSummary &summary = FBook->LastRunSummary();
        QCOMPARE(summary.Updated, 3);
        QCOMPARE(summary.Skipped, 1);
        QCOMPARE(summary.Failed, 2);
        QCOMPARE(summary.Failures[0].first, QStringLiteral("DOWN"));
        QVERIFY2(summary.Failures[0].second.contains("HTTP 503"), qPrintable(summary.Failures[0].second));
        QCOMPARE(summary.Failures[1].first, QStringLiteral("SHEL"));
        QVERIFY2(summary.Failures[1].second.contains("did not answer 2 times in a row"), qPrintable(summary.Failures[1].second));
        QCOMPARE(service.Handshakes, 1);
        QCOMPARE(FProgress.Finished, 1);

        WriteQuotesToPositions(*FBook, false);
        QCOMPARE(Stored("LAST_", "VOD").toDouble(), 250.0);
        QCOMPARE(Stored("LAST_", "AAPL").toDouble(), 190.0);
        QCOMPARE(Stored("LAST_", "SHEL").toDouble(), 3.25);
        QCOMPARE(Stored("LAST_", "DOWN").toDouble(), 12.5);
        QVERIFY(PriceTime("AAPL").isValid());
        QVERIFY(!PriceTime("SHEL").isValid());
    }

    // A quote service that hangs: the run asks each host twice, then marks the rest not updated.
    void hungServiceIsGivenUp()
    {
        TFakeHttpServer fallback;
        WriteSetting(SettingNames::Services, SettingNames::QuoteFallbackHost, fallback.BaseUrl());
        fallback.SetDefaultReply(TFakeReply::Hang());
        FQuotes->SetDefaultReply(TFakeReply::Hang());
        FQuotes->ClearReplies();
        QVERIFY(FBook->UpdatePrices());
        QCOMPARE(FQuotes->RequestCount(), 2);   // two on each host
        QCOMPARE(fallback.RequestCount(), 2);
        const TPriceRunSummary &summary = FBook->LastRunSummary();
        QCOMPARE(summary.Failed, 4);
        QVERIFY2(summary.Failures.last().second.contains("did not answer 2 times in a row"), qPrintable(summary.Failures.last().second));
        // The next run asks again.
        FQuotes->ResetRequests();
        QVERIFY(FBook->UpdatePrices());
        QCOMPARE(FQuotes->RequestCount(), 2);
    }

    // A run lasts at most its budget; what was fetched in time is kept.
    void runBudget()
    {
        FBook->QuotesClear();
        for (int i = 0; i < 6; ++i) {
            const QString symbol = QStringLiteral("S%1").arg(i);
            FBook->QuoteAdd(symbol, itEquity, "USD");
            TFakeReply slow = TFakeReply::Json(Reply("USD", 10 + i));
            slow.DelayMs = 250;
            FQuotes->SetReply("/v7/finance/options/" + symbol, slow);
        }
        FBook->SetRequestTimeout(5000);
        FBook->SetRunBudget(600);
        QVERIFY(FBook->UpdatePrices());
        const TPriceRunSummary &summary = FBook->LastRunSummary();
        QVERIFY(summary.Updated >= 1 && summary.Updated <= 3);
        QCOMPARE(summary.Updated + summary.Failed, 6);
        QVERIFY2(summary.Failures.last().second.contains("the time allowed is used up"), qPrintable(summary.Failures.last().second));
        QVERIFY(FBook->Quotes(0)->UpdateSuccess);
        QVERIFY(!FBook->Quotes(5)->UpdateSuccess);
    }

    // Sub-unit prices through the real converter and the positions' own valuation rule.
    void subUnitPositions_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("marketValue");   // 10 shares, in dollars
        QTest::addColumn<double>("todayChange");   // 10 x 1 sub-unit, in dollars
        QTest::newRow("GBp") << "GBp" << 250.0 << 31.25 << 0.125;
        QTest::newRow("GBX") << "GBX" << 250.0 << 31.25 << 0.125;
        QTest::newRow("ZAc") << "ZAc" << 1880.0 << 10.0 << 0.0053;
        QTest::newRow("ILA") << "ILA" << 370.0 << 10.0 << 0.027;
        QTest::newRow("ZAR") << "ZAR" << 18.8 << 10.0 << 0.5319;
    }
    void subUnitPositions()
    {
        QFETCH(QString, currency);
        QFETCH(double, price);
        FRates->SetReply("/latest?base=USD", TFakeReply::Json(R"({"rates":{"GBP":0.8,"ZAR":18.8,"ILS":3.7}})"));
        InstallCurrencyConversions(FBook->CurrencyConverter());
        const auto uninstall = qScopeGuard([] { SetCurrencyConversions({}); });
        FQuotes->SetReply("/v7/finance/options/SHEL", TFakeReply::Json(Reply(currency, price)));
        FDb->Exec(QStringLiteral("UPDATE POSITIONS SET CURRENCY_CODE = '%1' WHERE SYMBOL_ = 'SHEL'").arg(currency));
        FDb->OpenAll();
        LoadBook();
        QVERIFY(FBook->UpdatePrices());
        WriteQuotesToPositions(*FBook, false);
        QFETCH(double, marketValue);
        QFETCH(double, todayChange);
        QCOMPARE(Stored("MARKET_VALUE", "SHEL").toDouble(), marketValue);
        QCOMPARE(Stored("TODAY_CHANGE", "SHEL").toDouble(), todayChange);
        QCOMPARE(Stored("CURRENCY_CODE", "SHEL").toString().trimmed(), currency);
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
