/*
 * Runs the real quote grabber's HTTP client against two TFakeHttpServer instances, made by
 * StandInFor for the QuoteHost and QuoteFallbackHost settings. The tests check how replies become
 * quote fields, and when the client falls back, retries, waits or gives up. They also check the
 * one log line it writes per update. init builds new servers and points the cookie host at a path
 * that sets no cookie. It also gives the grabber FLog and a 300 ms request timeout, so hanging
 * hosts end quickly. cleanup deletes all three objects and restores the C locale. A typical test
 * scripts a server's replies, adds a quote with Quote, calls UpdatePrice once, and compares the
 * quote, FLog.Lines and each server's RequestCount.
 */
#include "FakeHttpServer.h"
#include "RecordingProgress.h"
#include "TestDatabase.h"
#include "marketdata/HttpClient.h"
#include "marketdata/QuoteGrabber.h"
#include "store/Settings.h"
#include <QElapsedTimer>
#include <QtTest>

namespace {

// Priced in pence, with negative EPS, a fractional dividend yield, a market cap in whole units and
// no PE figures; londonShareInPence checks how each is scaled or defaulted.
const QByteArray LondonReply = R"({"optionChain":{"result":[{"underlyingSymbol":"VOD.L","expirationDates":[],
  "quote":{"language":"en-US","quoteType":"EQUITY","currency":"GBp","longName":"Vodafone Group Public Limited Company",
  "shortName":"VODAFONE GROUP","regularMarketPrice":72,"regularMarketChange":-1,"regularMarketVolume":45123456,
  "priceToBook":0.35,"epsTrailingTwelveMonths":-5,"trailingAnnualDividendYield":0.035,"marketCap":19283000000,
  "earningsTimestamp":1585612800,"symbol":"VOD.L"}}],"error":null}})";
// Numbers written with exponents, which must be read as plain doubles in any locale. It has no
// earningsTimestamp, so a previously set FYear is cleared.
const QByteArray USReply = R"({"optionChain":{"result":[{"underlyingSymbol":"AAPL",
  "quote":{"quoteType":"EQUITY","currency":"USD","shortName":"Apple Inc.","regularMarketPrice":1.8932E2,
  "regularMarketChange":5.9545966E-4,"regularMarketVolume":5.1E7,"trailingPE":29.5,"forwardPE":2.7E1,"priceToBook":45.1,
  "epsTrailingTwelveMonths":6.43,"epsForward":7.1,"trailingAnnualDividendYield":0.0051,"marketCap":2950000000000,
  "symbol":"AAPL"}}],"error":null}})";
// A service error object with no optionChain. The client treats it as a failed reply and tries the
// fallback host.
const QByteArray ErrorObject = R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"User is unable to access this feature"}}})";
} // namespace

// The quote service client against fake primary and fallback hosts.
class TestQuoteClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    TFakeHttpServer *FPrimary = nullptr;
    TFakeHttpServer *FFallback = nullptr;
    TQuoteGrabber *FBook = nullptr;
    // Collects the grabber's progress lines. init clears it so that every test sees only its own.
    TRecordingProgress FLog;

    // QuoteAdd always gets GBP as the portfolio currency and leaves CurrencyCode empty, so the
    // quote's own currency is set afterwards.
    TStockQuote *Quote(const QString &ASymbol, const QString &ACurrency = "GBP")
    {
        TStockQuote *q = FBook->QuoteAdd(ASymbol, itEquity, "GBP");
        q->CurrencyCode = ACurrency;
        return q;
    }
    // The primary host's quote path. The fallback expects the same path under /alt.
    static QString Path(const QString &ASymbol) { return "/v7/finance/options/" + ASymbol; }

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        FPrimary = StandInFor(SettingNames::QuoteHost, this);
        // The /alt prefix is why unavailable and hostileReplies register the fallback's replies
        // under "/alt" + Path.
        FFallback = StandInFor(SettingNames::QuoteFallbackHost, this, "/alt");
        // A cookie host that gives no cookie: a 401 finds no session.
        WriteSetting(SettingNames::Services, SettingNames::QuoteCookieHost, FPrimary->BaseUrl() + "/cookie");
        FBook = new TQuoteGrabber(this);
        FBook->SetPricesProgressDlg(&FLog);
        // A 300 ms timeout keeps the Hang, header-only and trickling replies short, even across
        // three attempts on both hosts.
        FBook->SetRequestTimeout(300);
        FLog.Lines.clear();
    }
    void cleanup()
    {
        delete FBook;
        delete FPrimary;
        delete FFallback;
        // Tests that switch the default locale would otherwise change the log number format for
        // every later test.
        QLocale::setDefault(QLocale::c());
    }

    // The market cap 19283000000 is stored in millions as 19283. PE, FwdPE and FwdEPS are absent
    // from the reply and read as 0. The sector set on the quote is left alone. Both updates go to
    // the primary host only.
    void londonShareInPence()
    {
        FPrimary->SetReply(Path("VOD.L"), TFakeReply::Json(LondonReply));
        TStockQuote *q = Quote("VOD.L");
        q->Sector = "kept";
        FBook->UpdatePrice(q);
        QVERIFY(q->UpdateSuccess);
        QCOMPARE(q->InvestmentType, itEquity);
        QCOMPARE(q->SecurityName, QStringLiteral("Vodafone Group Public Limited Company"));
        QCOMPARE(q->Price, 72.0);
        QCOMPARE(q->Change, -1.0);
        QCOMPARE(q->Volume, 45123456.0);
        QCOMPARE(q->PE, 0.0);
        QCOMPARE(q->FwdPE, 0.0);
        QCOMPARE(q->FwdEPS, 0.0);
        QCOMPARE(q->EPS, -5.0);
        QCOMPARE(q->PBook, 0.35);
        QCOMPARE(q->MkCap, 19283.0);
        QCOMPARE(q->FYear, DateToDateTime(QDate(2020, 3, 31)));
        QCOMPARE(q->CurrencyCode, QStringLiteral("GBp"));
        QCOMPARE(q->Sector, QStringLiteral("kept"));
        // The first update still held GBP: no pence factor; the next one, holding GBp, has it.
        QCOMPARE(q->DivYield, 3.5);
        FBook->UpdatePrice(q);
        QCOMPARE(q->DivYield, 350.0);
        // The log line is the service symbol, then Price and Change in the default locale's
        // general number format.
        QCOMPARE(FLog.Lines.last(), QStringLiteral("VOD.L Price 72 Change -1"));
        QCOMPARE(FPrimary->RequestCount(), 2);
        QCOMPARE(FFallback->RequestCount(), 0);
        // Quote requests ask like a browser.
        const TFakeRequest &seen = FPrimary->Requests().last();
        // Only the last request is checked; both updates hit the same path.
        QCOMPARE(seen.Headers.value("accept"), THttpClient::BrowserAccept);
        QVERIFY(seen.Headers.value("user-agent").startsWith("Mozilla/5.0"));
    }

    // Under a German default locale, JSON numbers are still parsed the same way: 1.8932E2 becomes
    // 189.32. Market cap 2.95e12 becomes 2950000 in millions, and yield 0.0051 becomes 0.51
    // percent. The preset FYear of 43000 is cleared because the reply has no earnings date.
    void usShareWithExponentsAndLargeCap()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        FPrimary->SetReply(Path("AAPL"), TFakeReply::Json(USReply));
        TStockQuote *q = Quote("AAPL", "USD");
        q->FYear = 43000;
        FBook->UpdatePrice(q);
        QVERIFY(q->UpdateSuccess);
        QCOMPARE(q->SecurityName, QStringLiteral("Apple Inc."));
        QCOMPARE(q->Price, 189.32);
        QCOMPARE(q->Change, 5.9545966e-4);
        QCOMPARE(q->Volume, 51000000.0);
        QCOMPARE(q->FwdPE, 27.0);
        QCOMPARE(q->MkCap, 2950000.0);
        QCOMPARE(q->DivYield, 0.51);
        QCOMPARE(q->FYear, 0.0);
        QCOMPARE(FLog.Lines.last(), QStringLiteral("AAPL Price 189,32 Change 0,00059545966"));
    }

    // The log writes numbers in the user's general format: no grouping, up to 15 digits.
    void logLineNumbers_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("line");
        // The change -1234.25 shows that no thousands separator is written.
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "SHEL.L Price 2712.5 Change -1234.25";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "SHEL.L Price 2712,5 Change -1234,25";
    }
    void logLineNumbers()
    {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        FPrimary->SetReply(Path("SHEL.L"), TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","currency":"GBp",)"
                                                           R"("longName":"Shell","regularMarketPrice":2712.5,"regularMarketChange":-1234.25}}]}})"));
        FBook->UpdatePrice(Quote("SHEL.L", "GBp"));
        QTEST(FLog.Lines.last(), "line");
    }

    // earningsTimestamp is whole Unix seconds within 32 bits; anything else leaves no date.
    void earningsDate_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("date");
        QTest::newRow("seconds") << QByteArray("1585612800") << DateToDateTime(QDate(2020, 3, 31));
        // 1585656000 is 43200 seconds past the first row's value, which is half a day, hence + 0.5
        // on the date-time.
        QTest::newRow("seconds and hours") << QByteArray("1585656000") << DateToDateTime(QDate(2020, 3, 31)) + 0.5;
        // This value needs more than 32 bits, so it gives no date.
        QTest::newRow("milliseconds") << QByteArray("1585612800000") << 0.0;
        QTest::newRow("fraction") << QByteArray("1585612800.5") << 0.0;
        // A quoted number is not accepted as a timestamp.
        QTest::newRow("text") << QByteArray("\"1585612800\"") << 0.0;
        QTest::newRow("zero") << QByteArray("0") << 0.0;
    }
    // FYear is preset to 43000, so the rows expecting 0.0 show that an unusable timestamp clears
    // the old date rather than keeping it.
    void earningsDate()
    {
        QFETCH(QByteArray, value);
        FPrimary->SetReply(Path("X"), TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","currency":"USD",)"
                                                      R"("longName":"X","regularMarketPrice":1,"earningsTimestamp":)" + value + "}}]}}"));
        TStockQuote *q = Quote("X", "USD");
        q->FYear = 43000;
        FBook->UpdatePrice(q);
        QVERIFY(q->UpdateSuccess);
        QTEST(q->FYear, "date");
    }

    void namesAndKinds_data()
    {
        QTest::addColumn<QByteArray>("quote");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // A null longName gives an empty name; the shortName is used only when longName is absent
        // altogether.
        QTest::newRow("null long name") << QByteArray(R"("longName":null,"shortName":"Short","quoteType":"ETF")") << "" << int(itETF);
        QTest::newRow("short name only") << QByteArray(R"("shortName":"Short","quoteType":"MUTUALFUND")") << "Short" << int(itMutualFund);
        QTest::newRow("index") << QByteArray(R"("longName":"FTSE 100","quoteType":"INDEX")") << "FTSE 100" << int(itUnknown);
        QTest::newRow("currency kind") << QByteArray(R"("longName":"GBP/USD","quoteType":"CURRENCY")") << "GBP/USD" << int(itUnknown);
        QTest::newRow("future") << QByteArray(R"("longName":"Crude","quoteType":"FUTURE")") << "Crude" << int(itFuture);
        QTest::newRow("null kind") << QByteArray(R"("longName":"X","quoteType":null)") << "X" << int(itUnknown);
        // quoteType is matched case-sensitively, so lower-case equity reads as itUnknown.
        QTest::newRow("lower-case kind") << QByteArray(R"("longName":"X","quoteType":"equity")") << "X" << int(itUnknown);
    }
    void namesAndKinds()
    {
        QFETCH(QByteArray, quote);
        // The price arrives as the text "12.5" and must still be read. The name is preset to "old"
        // so that every row shows it being replaced, even by an empty name.
        FPrimary->SetReply(Path("X"), TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"currency":"USD","regularMarketPrice":"12.5",)" + quote + "}}]}}"));
        TStockQuote *q = Quote("X");
        q->SecurityName = "old";
        FBook->UpdatePrice(q);
        QVERIFY(q->UpdateSuccess);
        QTEST(q->SecurityName, "name");
        QTEST(int(q->InvestmentType), "kind");
        QCOMPARE(q->Price, 12.5);
    }

    // A reply with neither longName nor shortName shows one message naming the request address.
    // The type is taken from the reply, but the price is not, and the update counts as failed.
    void noNameAsksTheUser()
    {
        TScriptedMessages messages;
        FPrimary->SetReply(Path("X"), TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"ETF","currency":"USD","regularMarketPrice":5}}]}})"));
        TStockQuote *q = Quote("X");
        FBook->UpdatePrice(q);
        QCOMPARE(messages.Shown, QStringList{ "Problem fetching " + FPrimary->BaseUrl() + "/v7/finance/options/X" });
        QCOMPARE(q->InvestmentType, itETF);
        QCOMPARE(q->Price, 0.0);
        QVERIFY(!q->UpdateSuccess);
    }

    // Hosts that fail and replies without a quote: the quote stays as it was and the log says why.
    void unavailable_data()
    {
        // Each host answers from its list in order; the counts are total requests per host across
        // the client's attempts.
        QTest::addColumn<QList<TFakeReply>>("primary");
        QTest::addColumn<QList<TFakeReply>>("fallback");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("primaryRequests");
        QTest::addColumn<int>("fallbackRequests");
        QTest::addColumn<QString>("logPart");
        QTest::addColumn<bool>("exact");   // the log line is logPart and nothing more
        const TFakeReply ok = TFakeReply::Json(USReply);
        const TFakeReply down = TFakeReply::Json("busy", 503);
        // A service error on the primary is followed by one request to the fallback, which
        // answers.
        QTest::newRow("error object, fallback answers") << QList{ TFakeReply::Json(ErrorObject) } << QList{ ok } << true << 1 << 1 << "AAPL Price" << false;
        QTest::newRow("primary down, fallback answers") << QList{ down } << QList{ ok } << true << 1 << 1 << "AAPL Price" << false;
        QTest::newRow("primary hangs, fallback answers") << QList{ TFakeReply::Hang() } << QList{ ok } << true << 1 << 1 << "AAPL Price" << false;
        // Three attempts with each host asked once per attempt give 3 and 3 requests; the log
        // carries the last HTTP status.
        QTest::newRow("both down: three attempts") << QList{ down } << QList{ down } << false << 3 << 3 << "HTTP 503" << false;
        QTest::newRow("both hang: three attempts") << QList{ TFakeReply::Hang() } << QList{ TFakeReply::Hang() } << false << 3 << 3 << "No reply within" << false;
        // Two handshakes find no cookie; after that the client stops asking.
        QTest::newRow("401 without a session") << QList{ TFakeReply::Json("{}", 401) } << QList{ TFakeReply::Json("{}", 401) } << false << 3 << 1 << "its cookie host set no cookie" << false;
        TFakeReply limited = TFakeReply::Json("{}", 429);
        limited.Headers = { { "Retry-After", "0" } };
        // A 429 ends the attempt: the other host is the same service.
        QTest::newRow("429 on both") << QList{ limited } << QList{ limited } << false << 3 << 0 << "HTTP 429" << false;
        // Retry-After 0 lets the client ask the primary again at once, and the second reply is a
        // quote.
        QTest::newRow("429, then a quote") << QList{ limited, ok } << QList{ ok } << true << 2 << 0 << "AAPL Price" << false;
        // The second attempt reaches the fallback's second reply, so each host is asked twice.
        QTest::newRow("second attempt succeeds") << QList{ down } << QList{ down, ok } << true << 2 << 2 << "AAPL Price" << false;
        QTest::newRow("not JSON anywhere") << QList{ TFakeReply::Json("<html/>") } << QList{ TFakeReply::Json("<html/>") } << false << 3 << 3 << "not JSON" << false;
        QTest::newRow("error object, fallback down") << QList{ TFakeReply::Json(ErrorObject) } << QList{ down } << false << 3 << 6 << "HTTP 503" << false;
        // A reply that parses but holds no usable quote ends the update at once: no fallback
        // request, and the log line is exactly the bare message.
        QTest::newRow("empty result") << QList{ TFakeReply::Json(R"({"optionChain":{"result":[],"error":null}})") } << QList{ ok } << false << 1 << 0 << "Quote unavailable for AAPL" << true;
        QTest::newRow("result without quote") << QList{ TFakeReply::Json(R"({"optionChain":{"result":[{"strikes":[]}]}})") } << QList{ ok } << false << 1 << 0 << "Quote unavailable for AAPL" << true;
        QTest::newRow("quote not an object") << QList{ TFakeReply::Json(R"({"optionChain":{"result":[{"quote":[1]}]}})") } << QList{ ok } << false << 1 << 0 << "Quote unavailable for AAPL" << true;
        QTest::newRow("no quoteType") << QList{ TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"longName":"A","currency":"USD","regularMarketPrice":3}}]}})") } << QList{ ok } << false << 1 << 0 << "Quote unavailable for AAPL" << true;
        QTest::newRow("no currency") << QList{ TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"longName":"A","quoteType":"EQUITY","regularMarketPrice":3}}]}})") } << QList{ ok } << false << 1 << 0 << "Quote unavailable for AAPL" << true;
    }
    // After a failed update, the preset price, name and type are still on the quote.
    void unavailable()
    {
        QFETCH(QList<TFakeReply>, primary);
        QFETCH(QList<TFakeReply>, fallback);
        FPrimary->SetReplies(Path("AAPL"), primary);
        FFallback->SetReplies("/alt" + Path("AAPL"), fallback);
        TStockQuote *q = Quote("AAPL", "USD");
        q->SecurityName = "Apple";
        q->Price = 150;
        FBook->UpdatePrice(q);
        QFETCH(bool, success);
        QCOMPARE(q->UpdateSuccess, success);
        if (!success) {
            QCOMPARE(q->Price, 150.0);
            QCOMPARE(q->SecurityName, QStringLiteral("Apple"));
            QCOMPARE(q->InvestmentType, itEquity);
            QVERIFY2(FLog.Lines.last().startsWith("Quote unavailable for AAPL"), qPrintable(FLog.Lines.last()));
        }
        QFETCH(QString, logPart);
        QFETCH(bool, exact);
        // Exactly one log line per UpdatePrice call, however many attempts and hosts were tried.
        QCOMPARE(FLog.Lines.size(), 1);
        if (exact)
            QCOMPARE(FLog.Lines.last(), logPart);
        else
            QVERIFY2(FLog.Lines.last().contains(logPart), qPrintable(FLog.Lines.last()));
        QTEST(FPrimary->RequestCount(), "primaryRequests");
        QTEST(FFallback->RequestCount(), "fallbackRequests");
    }

    // A 429 waits as Retry-After asks, bounded; Stop ends the wait.
    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("ms");
        QTest::newRow("seconds") << QByteArray("2") << 2000;
        QTest::newRow("bounded") << QByteArray("3600") << 30000;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("date in 5 s") << QByteArray("Wed, 01 May 2024 12:00:05 GMT") << 5000;
        QTest::newRow("date past") << QByteArray("Wed, 01 May 2024 11:00:00 GMT") << 0;
        QTest::newRow("negative") << QByteArray("-5") << TQuoteGrabber::DefaultRetryAfterMs;
        QTest::newRow("nonsense") << QByteArray("soon") << TQuoteGrabber::DefaultRetryAfterMs;
        QTest::newRow("absent") << QByteArray() << TQuoteGrabber::DefaultRetryAfterMs;
    }
    void retryAfter()
    {
        QFETCH(QByteArray, header);
        // A fixed clock, so the date rows have exact differences from it.
        const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        QTEST(TQuoteGrabber::RetryAfterMs(header, now), "ms");
    }

    // Two 429 replies, each asking for 2 seconds, then a quote. All three requests go to the
    // primary, and none go to the fallback because a 429 is not a reason to switch hosts.
    void rateLimitedTwiceThenAQuote()
    {
        TFakeReply limited = TFakeReply::Json(R"({"finance":{"error":{"code":"Too Many Requests"}}})", 429);
        limited.Headers = { { "Retry-After", "2" } };
        FPrimary->SetReplies(Path("AAPL"), { limited, limited, TFakeReply::Json(USReply) });
        QList<qint64> sent;
        QElapsedTimer clock;
        clock.start();
        FPrimary->OnRequest = [&](const TFakeRequest &) { sent << clock.elapsed(); };
        TStockQuote *q = Quote("AAPL", "USD");
        FBook->UpdatePrice(q);
        QVERIFY2(q->UpdateSuccess, qPrintable(q->LastError));
        QCOMPARE(FPrimary->RequestCount(), 3);
        QCOMPARE(FFallback->RequestCount(), 0);
        // Each retry came after the wait the service asked for.
        QVERIFY(sent[1] - sent[0] >= 1900 && sent[2] - sent[1] >= 1900);
    }

    // Retry-After 30 would wait 30 seconds; the cancel check turns true after 200 ms. The wait
    // then ends with LastError "Stopped", the old price kept and no second request.
    void stopEndsTheWaitForARateLimit()
    {
        TFakeReply limited = TFakeReply::Json("{}", 429);
        limited.Headers = { { "Retry-After", "30" } };
        FPrimary->SetReply(Path("AAPL"), limited);
        // The HTTP client is created first so that IdHTTPPrices has a client to take the cancel
        // check.
        FBook->CreateHTTPPrices();
        bool stop = false;
        FBook->IdHTTPPrices()->SetCancelCheck([&] { return stop; });
        QTimer::singleShot(200, this, [&] { stop = true; });
        TStockQuote *q = Quote("AAPL", "USD");
        q->Price = 150;
        FBook->UpdatePrice(q);
        QCOMPARE(q->LastError, QStringLiteral("Stopped"));
        QCOMPARE(q->Price, 150.0);
        QCOMPARE(FPrimary->RequestCount(), 1);
    }

    // Replies a hostile or broken service may send: none of them changes the quote, each says why,
    // and every request ends within its time-out.
    void hostileReplies_data()
    {
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<QString>("reason");
        // Builds a valid quote whose price is the given raw JSON text.
        auto quoteWith = [](const QByteArray &APrice) {
            return TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"A","currency":"USD","regularMarketPrice":)"
                                    + APrice + "}}]}}");
        };
        QTest::newRow("truncated JSON") << TFakeReply::Json(USReply.left(USReply.size() / 2)) << "not JSON";
        QTest::newRow("invalid UTF-8") << TFakeReply::Json(QByteArray(USReply).replace("Apple", "App\xff\xfe")) << "not JSON";
        // 100000 nested arrays must be refused as not JSON rather than parsed.
        QTest::newRow("deep nesting") << TFakeReply::Json(QByteArray(100000, '[') + QByteArray(100000, ']')) << "not JSON";
        // A bare NaN is not valid JSON, so the whole reply is refused; quoted as text, it parses
        // but gives no usable price.
        QTest::newRow("NaN literal") << quoteWith("NaN") << "not JSON";
        QTest::newRow("NaN as text") << quoteWith("\"NaN\"") << "no usable price (\"NaN\")";
        QTest::newRow("Infinity as text") << quoteWith("\"Infinity\"") << "no usable price";
        QTest::newRow("negative price") << quoteWith("-5.25") << "no usable price (-5.25)";
        QTest::newRow("zero price") << quoteWith("0") << "no usable price (0)";
        QTest::newRow("no price") << TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"A","currency":"USD"}}]}})") << "no usable price (none)";
        // The error text shows the raw price 5e11 as 500000000000.
        QTest::newRow("price beyond money") << quoteWith("5e11") << "no usable price (500000000000)";
        QTest::newRow("HTML with 200") << TFakeReply::Text("<html><body>Welcome</body></html>", 200, "text/html") << "not JSON";
        QTest::newRow("500") << TFakeReply::Json("{}", 500) << "HTTP 500";
        TFakeReply headersOnly = TFakeReply::Json(USReply);
        headersOnly.HangAfterHeaders = true;
        QTest::newRow("hangs after its headers") << headersOnly << "No reply within";
        TFakeReply trickle = TFakeReply::Json(USReply);
        // One byte every 100 ms makes the whole reply take longer than the 300 ms timeout.
        trickle.TrickleMs = 100;
        QTest::newRow("one byte at a time") << trickle << "No reply within";
        // 50 MB of leading spaces before a valid reply must be refused by size, with the body
        // never parsed.
        QTest::newRow("50 MB body") << TFakeReply::Json(QByteArray(50 * 1024 * 1024, ' ') + USReply) << "larger than 8 MB";
    }
    // Both hosts send the same reply, so the fallback cannot rescue the update. PriceTime stays
    // invalid, as no price was taken.
    void hostileReplies()
    {
        QFETCH(TFakeReply, reply);
        FPrimary->SetReply(Path("AAPL"), reply);
        FFallback->SetReply("/alt" + Path("AAPL"), reply);
        TStockQuote *q = Quote("AAPL", "USD");
        q->Price = 150;
        q->PE = 20;
        q->SecurityName = "Apple";
        FBook->UpdatePrice(q);
        QCOMPARE(q->Price, 150.0);
        QCOMPARE(q->PE, 20.0);
        QCOMPARE(q->SecurityName, QStringLiteral("Apple"));
        QVERIFY(!q->UpdateSuccess);
        QVERIFY(!q->PriceTime.isValid());
        QFETCH(QString, reason);
        QVERIFY2(q->LastError.contains(reason), qPrintable(q->LastError));
        QVERIFY2(FLog.Lines.last().startsWith("Quote unavailable for AAPL: "), qPrintable(FLog.Lines.last()));
    }

    // Numbers as text are read; figures no column holds are dropped, the quote is still taken.
    void oddButUsableFigures()
    {
        // trailingPE 1e300 is dropped, and the preset PE of 20 becomes 0. marketCap given as the
        // text "7.5e6" becomes 7.5 in millions.
        FPrimary->SetReply(Path("AAPL"), TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"A","currency":"USD",)"
                                                          R"("regularMarketPrice":"12.5","regularMarketChange":"-0.25","trailingPE":1e300,"marketCap":"7.5e6"}}]}})"));
        TStockQuote *q = Quote("AAPL", "USD");
        q->PE = 20;
        FBook->UpdatePrice(q);
        QVERIFY2(q->UpdateSuccess, qPrintable(q->LastError));
        QCOMPARE(q->Price, 12.5);
        QCOMPARE(q->Change, -0.25);
        QCOMPARE(q->PE, 0.0);
        QCOMPARE(q->MkCap, 7.5);
        QVERIFY(q->LastError.isEmpty());
        QVERIFY(q->PriceTime.isValid());
    }

    // A manual quote sends no request and writes no log line.
    void manualQuoteMakesNoRequest()
    {
        TStockQuote *q = Quote("AAPL");
        q->InvestmentType = itManual;
        FBook->UpdatePrice(q);
        QCOMPARE(FPrimary->RequestCount() + FFallback->RequestCount(), 0);
        QVERIFY(!q->UpdateSuccess);
        QVERIFY(FLog.Lines.isEmpty());
    }

    // The slash and question mark are percent-encoded, as Target shows, so the symbol cannot add a
    // path segment or start a query.
    void symbolStaysOnePathSegment()
    {
        FPrimary->SetReply(Path("A/B?x"), TFakeReply::Json(USReply));
        TStockQuote *q = Quote("A/B?x");
        FBook->UpdatePrice(q);
        QVERIFY(q->UpdateSuccess);
        QCOMPARE(FPrimary->Requests().last().Target, QStringLiteral("/v7/finance/options/A%2FB%3Fx"));
    }
};

// Runs the slots under a QCoreApplication, which provides the event loop that the servers and the
// HTTP client run on.
QTEST_GUILESS_MAIN(TestQuoteClient)
#include "tst_quoteclient.moc"
