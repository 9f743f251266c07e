/*
 * Tests the quote client's session handling against TFakeQuoteService. The fake answers quote
 * requests only when they carry its session cookie and token. Fetch adds a quote and asks the
 * grabber to update its price. The fake server records each request, so the tests can check the
 * exact sequence of request paths, query items and headers. They also count handshakes to show
 * when a session is set up, renewed or given up on. Once the client gives up, it reuses the same
 * error and sends no further requests until a new HTTP client is installed.
 */
#include "FakeQuoteService.h"
#include "TestDatabase.h"
#include "marketdata/QuoteGrabber.h"
#include "marketdata/QuoteSession.h"
#include "store/Settings.h"
#include <QtTest>

// The quote client against a stand-in that, like the real service, answers only requests that
// carry its session cookie and token.
class TestQuoteSession : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TFakeHttpServer> FServer;
    std::unique_ptr<TFakeQuoteService> FService;
    std::unique_ptr<TQuoteGrabber> FBook;

    TStockQuote *Fetch(const QString &ASymbol)
    {
        // QuoteAdd is called for every fetch. LastError is cleared so that only an error from this
        // update can be seen afterwards.
        TStockQuote *q = FBook->QuoteAdd(ASymbol, itEquity, "USD");
        q->CurrencyCode = "USD";
        q->LastError.clear();
        FBook->UpdatePrice(q);
        return q;
    }

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
        FDb->Module().FDTableSETTINGS->Open();
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        FServer = std::make_unique<TFakeHttpServer>();
        FService = std::make_unique<TFakeQuoteService>(*FServer);
        // Every symbol the tests fetch has a canned quote priced at 100 in USD.
        for (const char *s : { "AAPL", "IBM", "MSFT", "ORCL" })
            FService->SetQuote(s, FakeQuoteReply("USD", 100));
        WriteSetting(SettingNames::Services, SettingNames::QuoteHost, FServer->BaseUrl());
        WriteSetting(SettingNames::Services, SettingNames::QuoteFallbackHost, FServer->BaseUrl());
        WriteSetting(SettingNames::Services, SettingNames::QuoteCookieHost, FService->CookieHostUrl());
        FBook = std::make_unique<TQuoteGrabber>();
        FBook->SetRequestTimeout(2000);
    }
    void cleanup()
    {
        FBook.reset();
        FService.reset();
        FServer.reset();
    }

    void sessionMadeOnceAndCarried()
    {
        TStockQuote *first = Fetch("AAPL");
        QVERIFY2(first->UpdateSuccess, qPrintable(first->LastError));
        QCOMPARE(first->Price, 100.0);
        QStringList paths;
        for (const TFakeRequest &r : FServer->Requests())
            paths << r.Path;
        // The first quote request goes out without a session and is refused. That refusal triggers
        // the cookie request and the token request, and then the same quote is asked for again.
        QCOMPARE(paths, (QStringList{ "/v7/finance/options/AAPL", "/cookie", "/v1/test/getcrumb", "/v7/finance/options/AAPL" }));
        // The token is not sent to the cookie host or with its own request.
        QVERIFY(FServer->Requests()[1].QueryItem("crumb").isEmpty());
        QVERIFY(FServer->Requests()[2].QueryItem("crumb").isEmpty());
        // Quotes asked later in the same session go at once, like a browser's, with the token.
        FServer->ResetRequests();
        QVERIFY(Fetch("IBM")->UpdateSuccess);
        QCOMPARE(FServer->RequestCount(), 1);
        // The token is expected exactly as the fake gives it, including its + and / characters,
        // with no change after the query is decoded.
        QCOMPARE(FServer->Requests()[0].QueryItem("crumb"), QStringLiteral("t+k/1="));
        const QByteArray agent = FServer->Requests()[0].Headers.value("user-agent");
        QVERIFY(agent.startsWith("Mozilla/5.0"));
        // Two fetches needed only one handshake, so the session is kept between quotes.
        QCOMPARE(FService->Handshakes, 1);
    }

    void refusedSessionRenewedOnce()
    {
        QVERIFY(Fetch("AAPL")->UpdateSuccess);
        FService->ExpireSessions();
        QVERIFY(Fetch("IBM")->UpdateSuccess);
        // One expired session leads to exactly one new handshake, after which the fetch succeeds.
        QCOMPARE(FService->Handshakes, 2);
        // Refused again: no third handshake, and no more requests for the rest of the client's life.
        FService->ExpireSessions();
        TStockQuote *refused = Fetch("MSFT");
        QVERIFY(!refused->UpdateSuccess);
        QVERIFY2(refused->LastError.contains(": The quote service refuses its session: HTTP 401"), qPrintable(refused->LastError));
        QCOMPARE(FService->Handshakes, 2);
        const int requests = FServer->RequestCount();
        // A later fetch fails with the same error and adds no requests, so the refusal is
        // remembered for the client's lifetime.
        QCOMPARE(Fetch("ORCL")->LastError, refused->LastError);
        QCOMPARE(FServer->RequestCount(), requests);
        // A new client (the next run) starts a new session.
        FBook->SetIdHTTPPrices(nullptr);
        QVERIFY(Fetch("ORCL")->UpdateSuccess);
    }

    // A service that never grants a session: each quote fails with the reason, quickly and without
    // a crash, and the client stops asking.
    void noSession_data()
    {
        QTest::addColumn<bool>("cookie");
        QTest::addColumn<bool>("token");
        QTest::addColumn<QByteArray>("consent");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("handshakes");
        // Each row sets what the fake withholds, a part of the expected error text, and the number
        // of handshakes the fake must have counted.
        QTest::newRow("no cookie") << false << true << QByteArray() << "its cookie host set no cookie" << 0;
        QTest::newRow("no token") << true << false << QByteArray() << "No session token from the quote service: " << 2;
        QTest::newRow("consent page") << true << true << QByteArray("https://guce.example.com/consent?sessionId=3")
                                      << "The quote service asks for consent" << 0;
    }
    void noSession()
    {
        QFETCH(bool, cookie);
        QFETCH(bool, token);
        QFETCH(QByteArray, consent);
        FService->GivesCookie = cookie;
        FService->GivesToken = token;
        FService->ConsentLocation = consent;
        TStockQuote *q = Fetch("AAPL");
        q->Price = 0;
        QVERIFY(!q->UpdateSuccess);
        QFETCH(QString, reason);
        QVERIFY2(q->LastError.contains(reason), qPrintable(q->LastError));
        // For a consent redirect, the error must also quote the consent address so that it can be
        // shown to the user.
        if (!consent.isEmpty())
            QVERIFY(q->LastError.contains(QString::fromLatin1(consent)));
        QTEST(FService->Handshakes, "handshakes");
        const int requests = FServer->RequestCount();
        QCOMPARE(Fetch("IBM")->LastError, q->LastError);
        // After the first failure, the next symbol fails with the same error and sends no request.
        QCOMPARE(FServer->RequestCount(), requests);
    }

    void tokenMustLookLikeOne()
    {
        // This handler replaces the fake service. It sets a cookie on a 404 reply, answers the
        // token path with an HTML page, and refuses every other path with 401.
        FServer->Handler = [](const TFakeRequest &ARequest) {
            if (ARequest.Path == "/cookie") {
                TFakeReply r = TFakeReply::Text("", 404);
                r.Headers = { { "Set-Cookie", "A3=x; Path=/" } };
                return r;
            }
            if (ARequest.Path == "/v1/test/getcrumb")
                return TFakeReply::Text("<html><body>Welcome</body></html>", 200, "text/html");
            return TFakeReply::Json("{}", 401);
        };
        TStockQuote *q = Fetch("AAPL");
        QVERIFY(!q->UpdateSuccess);
        // An HTML page served as 200 must not be accepted as a token; the error says that the
        // reply holds none.
        QVERIFY2(q->LastError.contains("its reply holds none"), qPrintable(q->LastError));
    }
};

QTEST_GUILESS_MAIN(TestQuoteSession)
#include "tst_quotesession.moc"
