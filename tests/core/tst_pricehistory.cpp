/*
 * Tests the price-history path. ReadPriceHistoryReply turns a chart reply into dated closes with a
 * currency, or into an error text. FetchPriceHistory and RunPriceHistoryFetch get replies for
 * symbols from a TFakeHttpServer and store them in PRICE_HISTORY, and PriceHistorySymbols chooses
 * which symbols to fetch. One database serves the whole class and init empties its tables, while
 * each test gets a new server, a new client and a quote-host setting that points at that server.
 * Sample replies are read from JSON files under the source tree.
 */
#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "marketdata/HttpClient.h"
#include "marketdata/PriceHistory.h"
#include "store/Settings.h"
#include <QFile>
#include <QtTest>

namespace {
QByteArray Sample(const QString &AName)
{
    QFile f(QStringLiteral(KIVO_SOURCE_DIR "/tests/data/pricehistory/%1.json").arg(AName));
    // A missing sample aborts the whole run through qFatal rather than failing a single test.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing sample %s", qPrintable(AName));
    return f.readAll();
}

// A five-year reply stretched to ACount trading days.
QByteArray HugeReply(int ACount)
{
    QByteArray stamps, closes;
    // The reserves are rough sizes per entry, so the loop's appends rarely need to reallocate.
    stamps.reserve(ACount * 12);
    closes.reserve(ACount * 10);
    // Stamps start at 14:30 UTC on 1 January 1900, which is before the epoch and so negative, and
    // step one day at a time. With the reply's offset of -18000 seconds, each one falls at 09:30
    // on the same day.
    const qint64 start = QDateTime(QDate(1900, 1, 1), QTime(14, 30), Qt::UTC).toSecsSinceEpoch();
    for (int i = 0; i < ACount; ++i) {
        stamps += (i ? "," : "") + QByteArray::number(start + qint64(i) * 86400);
        // Closes cycle from 100 to 199.9. i % 1000 is taken first and then divided by 10.0, so i =
        // 199999 gives 199.9.
        closes += (i ? "," : "") + QByteArray::number(100 + i % 1000 / 10.0);
    }
    return R"({"chart":{"result":[{"meta":{"currency":"USD","gmtoffset":-18000},"timestamp":[)" + stamps
           + R"(],"indicators":{"quote":[{"close":[)" + closes + R"(]}]}}],"error":null}})";
}
} // namespace

// The price history reader, the fetch from the quote service's chart endpoint and the storing.
class TestPriceHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    TFakeHttpServer *FServer = nullptr;
    THttpClient *FClient = nullptr;

    static QString Path(const QString &ASymbol) { return "/v8/finance/chart/" + ASymbol; }
    QStringList Stored(const QString &ASymbol)
    {
        QSqlQuery q(FDb->Module().FDConnection1->Db());
        q.prepare("SELECT DATE_, CLOSE_PRICE, CURRENCY_CODE FROM PRICE_HISTORY WHERE SYMBOL_ = ? ORDER BY DATE_");
        q.addBindValue(ASymbol);
        q.exec();
        QStringList rows;
        // Each row is rendered as date=close currency, which matches the strings the tests
        // compare.
        while (q.next())
            rows << q.value(0).toDate().toString(Qt::ISODate) + '=' + QString::number(q.value(1).toDouble()) + ' ' + q.value(2).toString();
        return rows;
    }

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
        FDb->OpenAll();
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        FServer = new TFakeHttpServer(this);
        WriteSetting(SettingNames::Services, SettingNames::QuoteHost, FServer->BaseUrl());
        FClient = new THttpClient(this);
        FClient->SetDefaultTimeout(2000);
        // The tables are emptied for each test because all tests in the class share one database.
        for (const char *t : { "PRICE_HISTORY", "TRANSACTIONS", "POSITIONS", "PORTFOLIOS" })
            FDb->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    void cleanup()
    {
        // The client and server are parented to the test object, but they are deleted here so that
        // each test gets a new pair.
        delete FClient;
        delete FServer;
    }

    void readsReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QStringList>("closes");   // first and last
        QTest::addColumn<int>("count");
        // The null day is skipped; the live point of the last day replaces its close.
        QTest::newRow("good") << Sample("good") << "" << "GBp" << QStringList{ "2024-01-02=70.5", "2024-01-05=71.5" } << 3;
        QTest::newRow("the exchange's own day") << Sample("sydney") << "" << "AUD"
                                                << QStringList{ "2024-01-03=45.5", "2024-01-04=46.25" } << 2;
        // An empty reply still yields its currency along with the error.
        QTest::newRow("empty") << Sample("empty") << "no closing prices in the reply" << "USD" << QStringList{} << 0;
        QTest::newRow("error object") << Sample("error") << "No data found, symbol may be delisted" << "" << QStringList{} << 0;
        QTest::newRow("not a chart") << QByteArray("<html>busy</html>") << "the reply is not a price history" << ""
                                     << QStringList{} << 0;
        // The last of the 200000 days falls on 31 July 2447 with a close of 199.9, and every point
        // is kept.
        QTest::newRow("huge") << HugeReply(200000) << "" << "USD" << QStringList{ "1900-01-01=100", "2447-07-31=199.9" } << 200000;
    }
    void readsReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, currency);
        QFETCH(QStringList, closes);
        QFETCH(int, count);
        const TPriceHistoryReply reply = ReadPriceHistoryReply(body);
        QCOMPARE(reply.Error, error);
        QCOMPARE(reply.CurrencyCode, currency);
        QCOMPARE(reply.Closes.size(), count);
        if (count) {
            auto text = [](const TDailyClose &C) { return C.Date.toString(Qt::ISODate) + '=' + QString::number(C.Close); };
            QCOMPARE((QStringList{ text(reply.Closes.first()), text(reply.Closes.last()) }), closes);
        }
    }

    void fetchStoresAndGoesOnPastUnknownSymbols()
    {
        FServer->SetReply(Path("VOD.L"), TFakeReply::Json(Sample("good")));
        FServer->SetReply(Path("GONE"), TFakeReply::Json(Sample("error"), 404));
        FServer->SetReply(Path("BHP.AX"), TFakeReply::Json(Sample("sydney")));
        QStringList progress;
        const TPriceHistoryRun run = RunPriceHistoryFetch(
            *FClient, *FDb->Module().FDConnection1, { "VOD.L", "GONE", "BHP.AX" }, [&](int ADone, int ACount, const QString &ASymbol) {
                progress << QStringLiteral("%1/%2 %3").arg(ADone).arg(ACount).arg(ASymbol);
                return true;
            });
        QCOMPARE(progress, (QStringList{ "0/3 VOD.L", "1/3 GONE", "2/3 BHP.AX" }));
        // GONE's 404 with an error body counts as no history for that symbol only, and the run
        // goes on to BHP.AX.
        QCOMPARE(run.StatusText(), QStringLiteral("Price history fetched for 2 of 3 symbols; none for GONE"));
        // The request asks for five years of daily points.
        QCOMPARE(FServer->Requests().first().Target, QStringLiteral("/v8/finance/chart/VOD.L?range=5y&interval=1d"));
        QCOMPARE(Stored("VOD.L"), (QStringList{ "2024-01-02=70.5 GBp", "2024-01-04=71.8 GBp", "2024-01-05=71.5 GBp" }));
        QCOMPARE(Stored("BHP.AX").size(), 2);

        // A later fetch replaces the closes of the days it has again.
        QByteArray later = Sample("good");
        later.replace("70.5", "69.5");
        FServer->SetReply(Path("VOD.L"), TFakeReply::Json(later));
        // A second fetch overwrites the stored close of each day it has again, here 2 January, and
        // leaves the other days alone.
        QCOMPARE(FetchPriceHistory(*FClient, *FDb->Module().FDConnection1, "VOD.L").Status, TPriceHistoryStatus::Stored);
        QCOMPARE(Stored("VOD.L"), (QStringList{ "2024-01-02=69.5 GBp", "2024-01-04=71.8 GBp", "2024-01-05=71.5 GBp" }));
    }

    void refusalEndsTheRun_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<QString>("reason");
        // A server error, a rate limit, a page that is not a chart, or no connection at all ends
        // the whole run at the first symbol. At most one request is made, BBB is never asked for,
        // nothing is stored, and the reason names the path or the address.
        QTest::newRow("server error") << true << TFakeReply::Json("Internal error", 500) << "/v8/finance/chart/AAA";
        QTest::newRow("too many requests") << true << TFakeReply::Json("{\"finance\":{\"error\":{}}}", 429) << "/v8/finance/chart/AAA";
        QTest::newRow("a page that is not a chart") << true << TFakeReply::Json("<html>consent</html>") << "not a price history";
        QTest::newRow("unreachable") << false << TFakeReply() << "127.0.0.1";
    }
    void refusalEndsTheRun()
    {
        QFETCH(bool, reachable);
        QFETCH(TFakeReply, reply);
        QFETCH(QString, reason);
        FServer->SetDefaultReply(reply);
        // With the quote host on an unused address, no request reaches the test server.
        if (!reachable)
            WriteSetting(SettingNames::Services, SettingNames::QuoteHost, UnusedLocalAddress());
        const TPriceHistoryRun run = RunPriceHistoryFetch(*FClient, *FDb->Module().FDConnection1, { "AAA", "BBB" });
        QVERIFY2(run.StatusText().startsWith("Price history unavailable: "), qPrintable(run.StatusText()));
        QVERIFY2(run.Refusal.contains(reason), qPrintable(run.Refusal));
        QCOMPARE(FServer->RequestCount(), reachable ? 1 : 0);
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM PRICE_HISTORY").toInt(), 0);
    }

    void stoppedRun()
    {
        FServer->SetDefaultReply(TFakeReply::Json(Sample("good")));
        // The callback returns false once one symbol is done, so the second symbol is never
        // requested.
        const TPriceHistoryRun run = RunPriceHistoryFetch(*FClient, *FDb->Module().FDConnection1, { "AAA", "BBB", "CCC" },
                                                          [](int ADone, int, const QString &) { return ADone < 1; });
        QCOMPARE(run.StatusText(), QStringLiteral("Price history stopped after 1 of 3 symbols"));
        QCOMPARE(FServer->RequestCount(), 1);
    }

    void symbolsWorthAHistory()
    {
        // London's default exchange supplies the .L suffix seen in the results, while New York has
        // none.
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, DEFAULT_EXCHANGE) VALUES (1, 'London', 'L  LSE')");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, DEFAULT_EXCHANGE) VALUES (2, 'New York', '')");
        const char *positions[][4] = {
            { "1", "VOD", "2", "1000" },     // held: the exchange's suffix
            { "1", "MAN", "1", "10" },       // priced by hand
            { "1", "OLD", "2", "0" },        // sold long ago
            { "1", "SOLD", "2", "0" },       // sold lately
            { "1", "BRK.B", "2", "3" },      // already has its suffix
            { "2", "AAPL", "2", "5" },
            { "2", "VOD.L", "2", "7" },      // the same listing as in London
        };
        for (const auto &p : positions)
            FDb->Exec(QStringLiteral("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, INVESTMENT_TYPE, QUANTITY) VALUES (%1, '%2', %3, %4)")
                          .arg(p[0], p[1], p[2], p[3]));
        FDb->Exec("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_) VALUES (1, 1, 'OLD', '2012-05-01')");
        FDb->Exec("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_) VALUES (2, 1, 'SOLD', '2023-05-01')");
        TConnection &c = *FDb->Module().FDConnection1;
        // With -1 every portfolio counts. MAN is priced by hand and left out. OLD's last trade is
        // before the 1 June 2019 cutoff, but SOLD's is after it, so SOLD stays. BRK.B keeps its
        // own suffix, and VOD.L appears once in sorted order although both portfolios hold it.
        QCOMPARE(PriceHistorySymbols(c, -1, QDate(2019, 6, 1)), (QStringList{ "AAPL", "BRK.B", "SOLD.L", "VOD.L" }));
        // Portfolio 2 alone gives only its own two symbols.
        QCOMPARE(PriceHistorySymbols(c, 2, QDate(2019, 6, 1)), (QStringList{ "AAPL", "VOD.L" }));
    }
};

QTEST_GUILESS_MAIN(TestPriceHistory)
#include "tst_pricehistory.moc"
