/*
 * Tests THttpClient against an in-process TFakeHttpServer, where each test sets a reply per path
 * and then checks the THttpResult it gets back and what the server recorded. init builds a new
 * server before every test function and cleanup deletes it, so replies and request counts never
 * carry over between functions. The calls tested are the blocking Get, the throwing GetOrThrow and
 * the callback-based GetAsync. Stop and closing are driven through the client's cancel check and
 * the global WorkState. WorkState is shared by the whole process, so each test that stops it also
 * resets it.
 */
#include "FakeHttpServer.h"
#include "base/WorkInProgress.h"
#include "marketdata/HttpClient.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QScopeGuard>
#include <QtTest>

class TestHttpClient : public QObject
{
    Q_OBJECT

    TFakeHttpServer *FServer = nullptr;
    // Builds an absolute URL on the current test's server, so it is only valid between init and
    // cleanup.
    QUrl At(const QString &APath) const { return QUrl(FServer->BaseUrl() + APath); }

private slots:
    // The test object is the parent, but cleanup deletes the server explicitly, so each test
    // function gets a fresh one.
    void init() { FServer = new TFakeHttpServer(this); }
    void cleanup() { delete FServer; }

    void outcomes_data()
    {
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("ok") << TFakeReply::Json("{\"a\":1}") << int(THttpStatus::Ok) << 200 << QString();
        QTest::newRow("401") << TFakeReply::Json("{\"error\":\"no\"}", 401) << int(THttpStatus::HttpError) << 401 << "HTTP 401";
        QTest::newRow("429") << TFakeReply::Json("slow down", 429) << int(THttpStatus::HttpError) << 429 << "HTTP 429";
        TFakeReply redirect = TFakeReply::Json("", 302);
        redirect.Headers = { { "Location", "/elsewhere" } };
        // No Location is followed unless asked, so a 302 reaches the caller as an HTTP error
        // carrying its own code.
        QTest::newRow("redirect not followed") << redirect << int(THttpStatus::HttpError) << 302 << "HTTP 302";
    }
    void outcomes()
    {
        QFETCH(TFakeReply, reply);
        QFETCH(int, status);
        FServer->SetReply("/x", reply);
        // /elsewhere is given a good reply so that a followed redirect would succeed; the zero
        // count checked further down proves none was followed.
        FServer->SetReply("/elsewhere", TFakeReply::Json("{}"));
        THttpClient client;
        const THttpResult r = client.Get(At("/x"));
        QCOMPARE(int(r.Status), status);
        QTEST(r.HttpCode, "code");
        QFETCH(QString, errorPart);
        if (errorPart.isEmpty())
            QVERIFY(r.ErrorText.isEmpty());
        else
            QVERIFY2(r.ErrorText.contains(errorPart), qPrintable(r.ErrorText));
        // This sends a second request to /x, and every non-Ok row must throw EHttpError.
        if (status != int(THttpStatus::Ok))
            QVERIFY_THROWS_EXCEPTION(EHttpError, client.GetOrThrow(THttpRequest(At("/x"))));
        QCOMPARE(FServer->RequestCount("/elsewhere"), 0);
        // The reply set "Location" but the lookup uses "location", so the header lookup ignores
        // case; only the redirect row has headers.
        QCOMPARE(r.Header("location"), reply.Headers.isEmpty() ? QByteArray() : QByteArray("/elsewhere"));
    }

    void redirectFollowedWhenAsked()
    {
        TFakeReply redirect = TFakeReply::Json("", 302);
        redirect.Headers = { { "Location", "/elsewhere" } };
        FServer->SetReply("/x", redirect);
        FServer->SetReply("/elsewhere", TFakeReply::Json("{\"b\":2}"));
        THttpClient client;
        THttpRequest request(At("/x"));
        // Following redirects is chosen per request, and here the body must come from the redirect
        // target.
        request.FollowRedirects = true;
        const THttpResult r = client.Get(request);
        QVERIFY(r.Ok());
        QCOMPARE(r.Body, QByteArray("{\"b\":2}"));
    }

    void refusedConnection()
    {
        THttpClient client;
        const THttpResult r = client.Get(QUrl(UnusedLocalAddress() + "/x"));
        QCOMPARE(r.Status, THttpStatus::NetworkError);
        QVERIFY(!r.ErrorText.isEmpty());
        // HttpErrorText puts the requested URL before the error text, so a refused connection
        // names the host and port that failed.
        QVERIFY(HttpErrorText(r).startsWith("http://127.0.0.1:"));
    }

    void hungServerTimesOut()
    {
        FServer->SetReply("/x", TFakeReply::Hang());
        THttpClient client;
        // A 300 ms default keeps the hung reply from blocking the test for long.
        client.SetDefaultTimeout(300);
        const THttpResult r = client.Get(At("/x"));
        QCOMPARE(r.Status, THttpStatus::Timeout);
        QVERIFY2(r.ErrorText.startsWith("No reply within"), qPrintable(r.ErrorText));
        // A request's own time-out wins over the client's.
        THttpRequest request(At("/x"));
        request.TimeoutMs = 200;
        // The default is raised to ten minutes, so a prompt Timeout can only come from the
        // request's own 200 ms.
        client.SetDefaultTimeout(600000);
        QCOMPARE(client.Get(request).Status, THttpStatus::Timeout);
    }

    void headersAndSessionHooks()
    {
        FServer->SetReply("/x", TFakeReply::Json("{}"));
        THttpClient client;
        client.SetDefaultAccept(THttpClient::BrowserAccept);
        // The value holds "+", "/", "=" and "&", which would change meaning if they were sent
        // without encoding.
        client.SetPersistentQueryItem("crumb", "a+b/c=d&e");
        QNetworkCookie cookie("B", "cookie1");
        cookie.setDomain("127.0.0.1");
        cookie.setPath("/");
        client.CookieJar()->insertCookie(cookie);
        QVERIFY(client.Get(At("/x?q=1")).Ok());
        const TFakeRequest &seen = FServer->Requests().last();
        // A token reaches the server as it was given, "+" and "&" included.
        QCOMPARE(seen.QueryItem("crumb"), QStringLiteral("a+b/c=d&e"));
        QCOMPARE(seen.QueryItem("q"), QStringLiteral("1"));
        QCOMPARE(seen.Headers.value("accept"), THttpClient::BrowserAccept);
        // With no UserAgent set on the request, the client sends a browser-like default.
        QVERIFY(seen.Headers.value("user-agent").startsWith("Mozilla/5.0"));
        QCOMPARE(seen.Headers.value("cookie"), QByteArray("B=cookie1"));

        THttpRequest own(At("/x"));
        own.Accept = "application/json";
        own.UserAgent = "Probe/1";
        // An empty value removes the persistent item, so the next target is the bare "/x" with no
        // crumb.
        client.SetPersistentQueryItem("crumb", QString());
        QVERIFY(client.Get(own).Ok());
        QCOMPARE(FServer->Requests().last().Target, QStringLiteral("/x"));
        QCOMPARE(FServer->Requests().last().Headers.value("accept"), QByteArray("application/json"));
        // Accept and UserAgent set on the request replace the client's defaults for that request
        // only.
        QCOMPARE(FServer->Requests().last().Headers.value("user-agent"), QByteArray("Probe/1"));
    }

    // Bounds a long piece of work puts on its requests: Stop, a deadline, hosts that keep timing out.
    // The run's Stop (the client's cancel check) and the program closing under running work end a
    // request in flight and a wait alike.
    void stopEndsTheRequestInFlight_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Stop") << false << "Stopped";
        QTest::newRow("program closing") << true << "Cancelled: the program is closing";
    }
    // Both rows stop a hung request after 100 ms. The "Stop" row sets the local flag read by the
    // cancel check, and the closing row calls WorkState().RequestStop().
    void stopEndsTheRequestInFlight()
    {
        QFETCH(bool, closing);
        QFETCH(QString, reason);
        FServer->SetReply("/x", TFakeReply::Hang());
        THttpClient client;
        bool stop = false;
        // The guard resets the global WorkState even when a failed QCOMPARE returns early, so
        // later tests do not start stopped.
        const auto reset = qScopeGuard([] { WorkState().Reset(); });
        if (!closing)
            client.SetCancelCheck([&] { return stop; });
        int waitsSeen = 0;
        QTimer::singleShot(100, this, [&] {
            // This is sampled while Get is still blocked on the hung reply, so it sees the request
            // counted as a wait.
            waitsSeen = WorkState().Waits();
            if (closing)
                WorkState().RequestStop();
            else
                stop = true;
        });
        QElapsedTimer elapsed;
        elapsed.start();
        const THttpResult r = client.Get(At("/x"));
        // Without the stop, the hung reply would hold Get until a time-out, so the call must end
        // well inside 5 s.
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(r.Status, THttpStatus::Cancelled);
        QCOMPARE(r.ErrorText, reason);
        // The request counted as work waiting, so the window holds a close until it ends.
        QCOMPARE(waitsSeen, 1);
        QCOMPARE(WorkState().Waits(), 0);
        // While the stop holds nothing is sent, and waits end at once.
        QCOMPARE(client.Get(At("/x")).Status, THttpStatus::Cancelled);
        QVERIFY(!client.Wait(60000));
        // Only the first Get reached the server; the Get and Wait made after the stop sent
        // nothing.
        QCOMPARE(FServer->RequestCount(), 1);
        // Both the flag and WorkState are cleared, covering either row, and a normal reply must
        // then succeed again.
        stop = false;
        WorkState().Reset();
        FServer->SetReply("/x", TFakeReply::Json("{}"));
        QVERIFY(client.Get(At("/x")).Ok());
    }

    // A wait (a rate limit's pause) that the program's closing cuts short.
    void closingEndsAWait()
    {
        THttpClient client;
        const auto reset = qScopeGuard([] { WorkState().Reset(); });
        // Nothing else ends the 60 s wait, so it returning false within 5 s shows that closing
        // cuts it short.
        QTimer::singleShot(100, this, [] { WorkState().RequestStop(); });
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!client.Wait(60000));
        QVERIFY(elapsed.elapsed() < 5000);
    }

    void deadlineBoundsEveryRequest()
    {
        FServer->SetReply("/x", TFakeReply::Hang());
        THttpClient client;
        // The deadline is 300 ms from now, not per request. Once it passes, every later Get fails
        // with Timeout and Wait returns false without any request being sent.
        client.SetDeadline(QDeadlineTimer(300));
        const THttpResult r = client.Get(At("/x"));
        QCOMPARE(r.Status, THttpStatus::Timeout);
        QVERIFY2(r.ErrorText.contains("time allowed"), qPrintable(r.ErrorText));
        QVERIFY(!client.Wait(60000));
        QCOMPARE(client.Get(At("/x")).Status, THttpStatus::Timeout);
        QCOMPARE(FServer->RequestCount(), 1);
        // A deadline cut says nothing of the host.
        client.SetGiveUpAfterTimeouts(1);
        client.SetDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
        QVERIFY(!client.HostGivenUp(At("/x")));
    }

    void hostThatKeepsTimingOutIsGivenUp()
    {
        TFakeHttpServer other;
        other.SetReply("/y", TFakeReply::Json("{}"));
        FServer->SetReply("/x", TFakeReply::Hang());
        THttpClient client;
        client.SetDefaultTimeout(200);
        // Two time-outs in a row from one host mark that host as given up.
        client.SetGiveUpAfterTimeouts(2);
        QCOMPARE(client.Get(At("/x")).Status, THttpStatus::Timeout);
        // Successes are tracked per host, so a good reply from the other server does not reset
        // FServer's run of time-outs.
        QVERIFY(client.Get(QUrl(other.BaseUrl() + "/y")).Ok());   // another host does not break the row
        QCOMPARE(client.Get(At("/x")).Status, THttpStatus::Timeout);
        // The third call to the given-up host is answered with Timeout and never sent, so the
        // server count stays at 2.
        const THttpResult skipped = client.Get(At("/x"));
        QCOMPARE(skipped.Status, THttpStatus::Timeout);
        QVERIFY2(skipped.ErrorText.contains("did not answer 2 times in a row"), qPrintable(skipped.ErrorText));
        QCOMPARE(FServer->RequestCount(), 2);
        QVERIFY(client.Get(QUrl(other.BaseUrl() + "/y")).Ok());
        // Clearing the given-up list lets the host be tried again, and with a normal reply it now
        // succeeds.
        client.ResetGivenUpHosts();
        FServer->SetReply("/x", TFakeReply::Json("{}"));
        QVERIFY(client.Get(At("/x")).Ok());
    }

    // Replies larger than the cap are refused, whether they announce their size or not.
    void sizeCap_data()
    {
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<int>("status");
        // 50 MB is past the default cap, which the error text gives as 8 MB; the 4096-byte row is
        // well inside it.
        TFakeReply big = TFakeReply::Json(QByteArray(50 * 1024 * 1024, 'x'));
        QTest::newRow("50 MB body") << big << int(THttpStatus::NetworkError);
        TFakeReply announced = TFakeReply::Json(QByteArray(4096, 'x'));
        QTest::newRow("within the cap") << announced << int(THttpStatus::Ok);
    }
    void sizeCap()
    {
        QFETCH(TFakeReply, reply);
        QFETCH(int, status);
        FServer->SetReply("/x", reply);
        THttpClient client;
        QCOMPARE(client.MaxBodySize(), THttpClient::DefaultMaxBodySize);
        const THttpResult r = client.Get(At("/x"));
        QCOMPARE(int(r.Status), status);
        if (status != int(THttpStatus::Ok)) {
            QVERIFY2(r.ErrorText.contains("larger than 8 MB"), qPrintable(r.ErrorText));
            // A refused oversized reply is not handed back in part: the body is empty.
            QVERIFY(r.Body.isEmpty());
        }
    }

    void selfSignedServerIsRefusedWithTheReason()
    {
        // The second constructor argument is true, and the client refuses the handshake with a
        // reason that names a self-signed certificate. No request reaches the server's handler.
        TFakeHttpServer tls(nullptr, true);
        tls.SetReply("/x", TFakeReply::Json("{}"));
        THttpClient client;
        const THttpResult r = client.Get(QUrl(tls.BaseUrl() + "/x"));
        QCOMPARE(r.Status, THttpStatus::NetworkError);
        QVERIFY2(r.ErrorText.startsWith("Secure connection refused: ") && r.ErrorText.contains("self-signed"),
                 qPrintable(r.ErrorText));
        QCOMPARE(tls.RequestCount(), 0);
    }

    void inTheBackground_data()
    {
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<int>("status");
        QTest::newRow("ok") << TFakeReply::Json("{\"a\":1}") << int(THttpStatus::Ok);
        QTest::newRow("500") << TFakeReply::Json("down", 500) << int(THttpStatus::HttpError);
        QTest::newRow("time-out") << TFakeReply::Hang() << int(THttpStatus::Timeout);
    }
    void inTheBackground()
    {
        QFETCH(TFakeReply, reply);
        FServer->SetReply("/x", reply);
        THttpClient client;
        client.SetPersistentQueryItem("crumb", "abc");
        THttpRequest request(At("/x"));
        request.TimeoutMs = 300;
        QList<THttpResult> results;
        QObject context;
        client.GetAsync(request, &context, [&](const THttpResult &AResult) { results << AResult; });
        // The callback is never run during GetAsync itself, only later from the event loop.
        QVERIFY(results.isEmpty());
        // QTRY_COMPARE keeps the event loop running until the single result arrives, up to its
        // default limit.
        QTRY_COMPARE(results.size(), 1);
        QTEST(int(results[0].Status), "status");
        // The same request and the same result as a waited-for Get.
        const THttpResult waited = client.Get(request);
        QCOMPARE(results[0].Status, waited.Status);
        QCOMPARE(results[0].Body, waited.Body);
        QCOMPARE(results[0].ErrorText, waited.ErrorText);
        // The persistent query item is added to background requests as well; the first recorded
        // request is the async one.
        QCOMPARE(FServer->Requests().first().Target, QStringLiteral("/x?crumb=abc"));
        QTest::qWait(50);
        // A further 50 ms of events brings no second callback, so each GetAsync answers exactly
        // once.
        QCOMPARE(results.size(), 1);
    }

    void backgroundRequestDiesWithItsReceiver()
    {
        TFakeReply slow = TFakeReply::Json("{}");
        slow.DelayMs = 200;
        FServer->SetReply("/x", slow);
        THttpClient client;
        int calls = 0;
        auto context = std::make_unique<QObject>();
        client.GetAsync(THttpRequest(At("/x")), context.get(), [&](const THttpResult &) { ++calls; });
        // Waiting until the server has the request means the receiver is destroyed while the 200
        // ms delayed reply is still pending.
        QTRY_COMPARE(FServer->RequestCount("/x"), 1);
        context.reset();
        // 400 ms is longer than the 200 ms delay, so the reply has come back; the callback was
        // still dropped with its receiver.
        QTest::qWait(400);
        QCOMPARE(calls, 0);

        // A bad address is reported from the event loop too, never during the call.
        QObject other;
        QString error;
        // "nowhere" has no scheme or host, so the client reports it as an invalid address.
        client.GetAsync(THttpRequest(QUrl("nowhere")), &other, [&](const THttpResult &AResult) { error = AResult.ErrorText; });
        QVERIFY(error.isEmpty());
        QTRY_COMPARE(error, QStringLiteral("Invalid address"));
    }

    void eventsKeepFlowingWhileWaiting()
    {
        TFakeReply slow = TFakeReply::Json("{}");
        slow.DelayMs = 300;
        FServer->SetReply("/x", slow);
        bool ticked = false;
        // The 50 ms timer can only fire during the 300 ms Get if the blocking call keeps
        // processing events.
        QTimer::singleShot(50, this, [&] { ticked = true; });
        THttpClient client;
        QVERIFY(client.Get(At("/x")).Ok());
        QVERIFY(ticked);
    }
};

// This main creates a core application without a GUI, which the event loop, timers and network
// replies in these tests rely on.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
