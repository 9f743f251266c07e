/*
 * Tests a converter that fetches exchange rates for one base currency at a time from an HTTP rate
 * service, keeps the fetched set in memory and in the EXCHANGE_RATES table, and falls back to
 * stored rates when the service cannot be reached. Each test gets a fresh fake server with canned
 * replies for the GBP, EUR and USD bases, a fresh converter and an emptied rate table, while the
 * database lives for the whole run. The rows check the sub-unit (pence) rules, the arithmetic of
 * both conversion directions, how many fetches each call costs, caching of one base, how failures
 * reach the caller, and offline use of stored rates.
 */
#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "marketdata/CurrencyConverter.h"
#include "store/Settings.h"
#include <QSignalSpy>
#include <QtTest>

// The converter against a fake rate service on 127.0.0.1.
class TestCurrencyConverter : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    // Recreated in init and deleted in cleanup, so request counts start at zero in every test.
    TFakeHttpServer *FRates = nullptr;
    // Deleted explicitly in cleanup rather than left to the parent, so every test starts with
    // nothing cached.
    TCurrencyConverter *FConverter = nullptr;

    // Used for inputs and expected values alike, so comparisons happen at TMoney's own precision,
    // not at double precision.
    static TMoney M(double AValue) { return TMoney::FromDouble(AValue); }

private slots:
    void initTestCase()
    {
        // Created once for the whole run; only the rate table is cleared between tests.
        FDb = std::make_unique<TTestDatabase>();
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        // Without this, rates stored by an earlier test could serve a later test offline and hide
        // a missing fetch.
        FDb->Exec("DELETE FROM EXCHANGE_RATES");
        FRates = StandInFor(SettingNames::RatesHost, this, "/v1/");
        // The GBP rates mix a number, a numeric string, an unreadable string and a zero, which the
        // rows "rate as text", "unreadable rate" and "zero rate" rely on.
        FRates->SetReply("/v1/latest?base=GBP", TFakeReply::Json(R"({"amount":1.0,"base":"GBP","date":"2024-05-17","rates":{"USD":1.25,"EUR":1.2345678,"ZAR":"23.5","XXX":"n/a","ZZZ":0}})"));
        // A base with only a GBP rate and no date, used to force a change of base.
        FRates->SetReply("/v1/latest?base=EUR", TFakeReply::Json(R"({"base":"EUR","rates":{"GBP":0.81}})"));
        // The USD rates turn sub-unit amounts into USD, for example ZAc 1880 is 18.8 ZAR, divided
        // by 18.8 gives 1.
        FRates->SetReply("/v1/latest?base=USD", TFakeReply::Json(R"({"base":"USD","rates":{"GBP":0.8,"ZAR":18.8,"ILS":3.7}})"));
        // Created after the server replies are set, so nothing can be fetched before them.
        FConverter = new TCurrencyConverter(this);
    }
    void cleanup()
    {
        delete FConverter;
        delete FRates;
    }

    // A code counts as pence if it has three letters and a lower-case third letter, or if it is
    // GBX or ILA. Its main unit upper-cases the third letter or maps GBX to GBP and ILA to ILS. A
    // pence value is divided by 100, so 123.45 becomes 1.2345, and any other code leaves the value
    // as it is.
    void penceRule_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("pence");
        QTest::addColumn<QString>("mainUnit");
        QTest::addColumn<double>("converted");   // PenceConvertValue of 123.45
        QTest::newRow("GBp") << "GBp" << true << "GBP" << 1.2345;
        QTest::newRow("GBP") << "GBP" << false << "GBP" << 123.45;
        QTest::newRow("ZAc") << "ZAc" << true << "ZAR" << 1.2345;
        QTest::newRow("GBX") << "GBX" << true << "GBP" << 1.2345;
        QTest::newRow("ILA") << "ILA" << true << "ILS" << 1.2345;
        QTest::newRow("USd") << "USd" << true << "USD" << 1.2345;
        QTest::newRow("ZAR") << "ZAR" << false << "ZAR" << 123.45;
        QTest::newRow("two letters") << "Gp" << false << "Gp" << 123.45;
        QTest::newRow("empty") << "" << false << "" << 123.45;
        QTest::newRow("digit third") << "GB1" << false << "GB1" << 123.45;
    }
    void penceRule()
    {
        QFETCH(QString, code);
        // QTEST compares with the named column of the current row.
        QTEST(TCurrencyConverter::IsPenceCode(code), "pence");
        QTEST(TCurrencyConverter::MainUnitCode(code), "mainUnit");
        QFETCH(double, converted);
        QCOMPARE(TCurrencyConverter::PenceConvertValue(code, M(123.45)), M(converted));
    }

    // ToPortfolioCurrency divides by the base's rate for the trading code: 100 USD / 1.25 = 80
    // GBP. ToCurrencyPrice multiplies instead: 80 × 1.25 = 100 USD. The requests column counts
    // fetches, and it is 0 wherever no rate is needed.
    void conversions_data()
    {
        QTest::addColumn<bool>("toPortfolio");   // else ToCurrencyPrice
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("trading");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("requests");
        QTest::newRow("USD into GBP") << true << "GBP" << "USD" << 100.0 << 80.0 << 1;
        // 1 / 1.2345678 is about 0.8100000, which reads as 0.81 once both sides are turned into
        // text.
        QTest::newRow("rate rounded to four places") << true << "GBP" << "EUR" << 1.0 << 0.81 << 1;
        QTest::newRow("rate as text") << true << "GBP" << "ZAR" << 47.0 << 2.0 << 1;
        // Missing from the reply yet still one request, because the GBP set had to be fetched to
        // find that out.
        QTest::newRow("unlisted code: factor 1") << true << "GBP" << "JPY" << 100.0 << 100.0 << 1;
        QTest::newRow("unreadable rate: factor 1") << true << "GBP" << "XXX" << 100.0 << 100.0 << 1;
        QTest::newRow("zero rate: factor 1") << true << "GBP" << "ZZZ" << 100.0 << 100.0 << 1;
        // USd is pence of USD: 1000 / 100 = 10 USD, then / 1.25 = 8 GBP.
        QTest::newRow("lower-case code looked up upper") << true << "GBP" << "USd" << 1000.0 << 8.0 << 1;
        QTest::newRow("GBP into GBP, no request") << true << "GBP" << "GBP" << 12.34 << 12.34 << 0;
        QTest::newRow("GBp into GBP, no request") << true << "GBP" << "GBp" << 250.0 << 2.5 << 0;
        QTest::newRow("price GBP into GBp") << false << "GBP" << "GBp" << 2.5 << 250.0 << 0;
        QTest::newRow("price GBP into USD") << false << "GBP" << "USD" << 80.0 << 100.0 << 1;
        QTest::newRow("price GBP into GBP") << false << "GBP" << "GBP" << 80.0 << 80.0 << 0;
        // Sub-units count as hundredths of their main unit, at its rate.
        QTest::newRow("GBX into GBP, no request") << true << "GBP" << "GBX" << 250.0 << 2.5 << 0;
        // 1000 GBX is 10 GBP; at the USD base's GBP rate of 0.8 that gives 10 / 0.8 = 12.5 USD.
        QTest::newRow("GBX into USD") << true << "USD" << "GBX" << 1000.0 << 12.5 << 1;
        QTest::newRow("ZAc into USD") << true << "USD" << "ZAc" << 1880.0 << 1.0 << 1;
        QTest::newRow("ILA into USD") << true << "USD" << "ILA" << 370.0 << 1.0 << 1;
        // 1 USD × 18.8 = 18.8 ZAR, expressed in cents as 1880.
        QTest::newRow("price USD into ZAc") << false << "USD" << "ZAc" << 1.0 << 1880.0 << 1;
        QTest::newRow("price USD into ILA") << false << "USD" << "ILA" << 1.0 << 370.0 << 1;
        QTest::newRow("price GBP into GBX") << false << "GBP" << "GBX" << 2.5 << 250.0 << 0;
        // An empty code is the portfolio's own currency: nothing to convert, nothing to ask.
        QTest::newRow("empty trading code") << true << "USD" << "" << 12.0 << 12.0 << 0;
        QTest::newRow("empty base code") << true << "" << "USD" << 12.0 << 12.0 << 0;
        QTest::newRow("price, empty trading code") << false << "USD" << "" << 12.0 << 12.0 << 0;
    }
    void conversions()
    {
        QFETCH(bool, toPortfolio);
        QFETCH(QString, base);
        QFETCH(QString, trading);
        QFETCH(double, value);
        const TMoney result = toPortfolio ? FConverter->ToPortfolioCurrency(base, trading, M(value))
                                          : FConverter->ToCurrencyPrice(base, trading, M(value));
        QFETCH(double, expected);
        // Compared as text, so only the digits TMoney prints have to match.
        QCOMPARE(result.ToString(), M(expected).ToString());
        QTEST(FRates->RequestCount(), "requests");
    }

    // Only one base's rates are kept, so changing base from GBP to EUR and back costs a fetch each
    // time: three in total.
    void ratesOfOneBaseAreCached()
    {
        QCOMPARE(FConverter->ToPortfolioCurrency("GBP", "USD", M(100)), M(80));
        QCOMPARE(FConverter->ToCurrencyPrice("GBP", "USD", M(80)), M(100));
        QCOMPARE(FConverter->BaseCurrencyCode(), QStringLiteral("GBP"));
        QCOMPARE(FRates->RequestCount(), 1);
        FConverter->ToPortfolioCurrency("EUR", "GBP", M(1));
        QCOMPARE(FRates->RequestCount(), 2);
        FConverter->ToPortfolioCurrency("GBP", "USD", M(1));
        QCOMPARE(FRates->RequestCount(), 3);
        QCOMPARE(FRates->Requests().last().Target, QStringLiteral("/v1/latest?base=GBP"));

        // Conversions to local currency use the local code as their base, so this switches the
        // cached base to USD: 1000 GBp is 10 GBP, / 0.8 = 12.5 USD, which is the fourth fetch.
        FConverter->SetLocalCurrencyCode("USD");
        QCOMPARE(FConverter->ToLocalCurrency("GBp", M(1000)), M(12.5));
        QCOMPARE(FConverter->BaseCurrencyCode(), QStringLiteral("USD"));
        // The local currency itself converts without asking.
        QCOMPARE(FConverter->ToLocalCurrency("USD", M(7)), M(7));
        QCOMPARE(FRates->RequestCount(), 4);
    }

    void emptyBaseMatchesEmptyCache()
    {
        // An empty base matches the empty cache of a new converter, so setting it succeeds without
        // a fetch.
        QVERIFY(FConverter->SetBaseCurrencyCode(QString()));
        QCOMPARE(FConverter->ToPortfolioCurrency(QString(), "USD", M(5)), M(5));
        QCOMPARE(FRates->RequestCount(), 0);
    }

    // Each kind of failure must surface as ERatesUnavailable whose reason contains the given text;
    // the hung reply relies on the short timeout set in the test.
    void failuresReachTheCaller_data()
    {
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("unsupported base, HTTP 404") << TFakeReply::Json(R"({"message":"not found"})", 404) << "HTTP 404";
        QTest::newRow("server error") << TFakeReply::Json("oops", 500) << "HTTP 500";
        QTest::newRow("no rates") << TFakeReply::Json(R"({"base":"GBP"})") << "no rates";
        QTest::newRow("rates not an object") << TFakeReply::Json(R"({"rates":[1,2]})") << "no rates";
        QTest::newRow("not JSON") << TFakeReply::Json("<html>busy</html>") << "no rates";
        QTest::newRow("hung service") << TFakeReply::Hang() << "No reply within";
    }
    void failuresReachTheCaller()
    {
        QFETCH(TFakeReply, reply);
        QFETCH(QString, reasonPart);
        FRates->SetReply("/v1/latest?base=GBP", reply);
        // 300 ms keeps the hung-service row short.
        FConverter->SetRequestTimeout(300);
        // Rates of another base were cached before: a failed change of base leaves nothing cached.
        FConverter->SetBaseCurrencyCode("USD");
        try {
            // Needs the GBP base, which differs from the cached USD base, so a fetch is made and
            // fails.
            FConverter->ToPortfolioCurrency("GBP", "USD", M(100));
            QFAIL("no error");
        } catch (const ERatesUnavailable &e) {
            QVERIFY2(e.Reason().contains(reasonPart), qPrintable(e.Reason()));
            QVERIFY(e.Message().startsWith("Exchange rates unavailable: "));
        }
        // A failed change leaves neither the old USD rates nor a base code behind.
        QVERIFY(FConverter->BaseCurrencyCode().isEmpty());
        QVERIFY(FConverter->Currencies().isEmpty());
        QVERIFY_THROWS_EXCEPTION(ERatesUnavailable, FConverter->ToCurrencyPrice("GBP", "USD", M(1)));
        // Two GBP fetches: the failure is not remembered, and the second conversion asks again.
        QCOMPARE(FRates->RequestCount("/v1/latest?base=GBP"), 2);

        QString reason;
        // The Try form reports the same reason through the out parameter instead of throwing.
        QVERIFY(!FConverter->TrySetBaseCurrencyCode("GBP", &reason));
        QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
    }

    // Every rate set fetched is kept; without the service, the kept rates of a base serve and say
    // their date. Only a base never fetched fails.
    void storedRatesServeOffline()
    {
        // The second argument of RatesFetched carries the date from the reply.
        QSignalSpy fetched(FConverter, &TCurrencyConverter::RatesFetched);
        QCOMPARE(FConverter->ToPortfolioCurrency("GBP", "USD", M(100)), M(80));
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched[0][1].toDate(), QDate(2024, 5, 17));
        // Codes and rates that are not usable are not kept.
        QCOMPARE(FDb->Scalar("SELECT LIST(CURRENCY_CODE || '=' || RATE || '@' || RATE_DATE, ' ') FROM "
                             "(SELECT * FROM EXCHANGE_RATES WHERE BASE_CODE = 'GBP' ORDER BY CURRENCY_CODE)").toString(),
                 QStringLiteral("EUR=1.234567800000000@2024-05-17 USD=1.250000000000000@2024-05-17 ZAR=23.50000000000000@2024-05-17"));
        FConverter->SetBaseCurrencyCode("USD");   // rates of a second base are kept beside the first

        // Points the rate host at an address where nothing listens, so every fetch fails.
        WriteSetting(SettingNames::Services, SettingNames::RatesHost, UnusedLocalAddress());
        // A new converter has nothing in memory, so any rates it uses must come from the table.
        TCurrencyConverter offline;
        QSignalSpy stored(&offline, &TCurrencyConverter::StoredRatesUsed);
        QCOMPARE(offline.ToPortfolioCurrency("GBP", "USD", M(100)), M(80));
        // From the stored GBP set: 1 GBP × 23.5 = 23.5 ZAR, or 2350 cents.
        QCOMPARE(offline.ToCurrencyPrice("GBP", "ZAc", M(1)), M(2350));
        QVERIFY(offline.RatesFromStore());
        QCOMPARE(offline.RatesDate(), QDate(2024, 5, 17));
        // One signal for both calls, because both use the GBP base.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][0].toString(), QStringLiteral("GBP"));
        QCOMPARE(stored[0][1].toDate(), QDate(2024, 5, 17));
        // Switching to the stored USD set: 8 GBP / 0.8 = 10 USD, which signals a second time.
        QCOMPARE(offline.ToPortfolioCurrency("USD", "GBP", M(8)), M(10));
        QCOMPARE(stored.size(), 2);
        // EUR was never fetched in this test and the table was cleared in init, so no stored set
        // exists.
        QVERIFY_THROWS_EXCEPTION(ERatesUnavailable, offline.ToPortfolioCurrency("EUR", "GBP", M(1)));
        QVERIFY(offline.BaseCurrencyCode().isEmpty());

        // Back online after the retry interval: fresh rates replace the stored ones.
        WriteSetting(SettingNames::Services, SettingNames::RatesHost, FRates->BaseUrl() + "/v1");
        FRates->ResetRequests();
        QCOMPARE(offline.ToPortfolioCurrency("GBP", "USD", M(100)), M(80));
        QVERIFY(offline.RatesFromStore());
        QCOMPARE(FRates->RequestCount(), 0);   // within the interval the stored rates serve
        // With a zero interval, the next change of base fetches again: one request for USD and one
        // for GBP.
        offline.SetOfflineRetryInterval(0);
        offline.SetBaseCurrencyCode("USD");
        offline.SetBaseCurrencyCode("GBP");
        QVERIFY(!offline.RatesFromStore());
        QCOMPARE(FRates->RequestCount(), 2);
    }

    // With the service unreachable, only conversions that need no rate still work.
    void serviceDown()
    {
        WriteSetting(SettingNames::Services, SettingNames::RatesHost, UnusedLocalAddress());
        FConverter->SetLocalCurrencyCode("GBP");
        // USD into GBP needs a rate, and none is cached or stored.
        QVERIFY_THROWS_EXCEPTION(ERatesUnavailable, FConverter->ToLocalCurrency("USD", M(1)));
        // Amounts already in the base currency, or in no named currency, still convert offline.
        QCOMPARE(FConverter->ToLocalCurrency("GBp", M(250)), M(2.5));
        QCOMPARE(FConverter->ToLocalCurrency("GBX", M(250)), M(2.5));
        QCOMPARE(FConverter->ToPortfolioCurrency("GBP", "GBP", M(3)), M(3));
        QCOMPARE(FConverter->ToPortfolioCurrency("GBP", "", M(3)), M(3));
        QCOMPARE(FConverter->ToCurrencyPrice("GBP", "", M(3)), M(3));
        // Only a sub-unit step is needed: 3 GBP × 100 = 300 GBX.
        QCOMPARE(FConverter->ToCurrencyPrice("GBP", "GBX", M(3)), M(300));
        QString reason;
        QVERIFY(!FConverter->TrySetBaseCurrencyCode("GBP", &reason));
        QVERIFY(!reason.isEmpty());
    }
};

// Runs the tests under a non-GUI application object; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCurrencyConverter)
#include "tst_currencyconverter.moc"
