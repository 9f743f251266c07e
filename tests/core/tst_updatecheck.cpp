#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "marketdata/HttpClient.h"
#include "store/MakerSite.h"
#include "platform/UpdateCheck.h"
#include "store/Settings.h"
#include <QtTest>
#include <optional>

// The published build against the running one, the maker's addresses, and the check against a
// stand-in update site, waited for and in the background.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TFakeHttpServer> FSite;

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
        FDb->Module().FDTableSETTINGS->Open();
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        FDb->Exec("DELETE FROM SYSTEM_SETTINGS");
        FDb->Module().FDTableSETTINGS->Refresh();
        FSite = std::make_unique<TFakeHttpServer>();
    }
    void cleanup() { FSite.reset(); }

    void versionText_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("text");
        QTest::newRow("three parts") << "1.0.0" << "1.0.0.0";
        QTest::newRow("four parts") << "2.1.0.57" << "2.1.0.57";
        QTest::newRow("two parts") << "2.1" << "2.1.0.0";
        QTest::newRow("none") << "" << "0.0.0.0";
    }
    void versionText()
    {
        QFETCH(QString, given);
        QTEST(VersionTextOf(given), "text");
        QCOMPARE(ProgramVersionText().split('.').size(), 4);
    }

    void judging_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("shown");
        QTest::newRow("same build, line break") << "2.1.0.57" << QByteArray("2.1.0.57\r\n") << int(TBuildCheck::Current) << "2.1.0.57";
        QTest::newRow("longer text counts as current") << "2.1.0.57" << QByteArray("2.1.0.571") << int(TBuildCheck::Current) << "2.1.0.571";
        QTest::newRow("newer") << "2.1.0.57" << QByteArray("2.2.0.1\n") << int(TBuildCheck::Newer) << "2.2.0.1";
        QTest::newRow("newer after blank lines") << "1.0.0.0" << QByteArray("\n\n 1.0.1.0 \nnotes") << int(TBuildCheck::Newer) << "1.0.1.0";
        QTest::newRow("older is not offered") << "2.2.0.1" << QByteArray("2.1.0.57") << int(TBuildCheck::Current) << "2.1.0.57";
        QTest::newRow("shorter equal build") << "2.1.0.0" << QByteArray("2.1") << int(TBuildCheck::Current) << "2.1";
        QTest::newRow("error page") << "2.1.0.57" << QByteArray("<html><body>Not here</body></html>") << int(TBuildCheck::Failed) << "";
        QTest::newRow("empty file") << "2.1.0.57" << QByteArray() << int(TBuildCheck::Failed) << "";
        QTest::newRow("words first") << "2.1.0.57" << QByteArray("version 2.2") << int(TBuildCheck::Failed) << "";
    }
    void judging()
    {
        QFETCH(QString, running);
        QFETCH(QByteArray, published);
        QFETCH(int, outcome);
        QFETCH(QString, shown);
        const TBuildCheck check = JudgePublishedBuild(running, published);
        QCOMPARE(int(check.Outcome), outcome);
        QCOMPARE(check.Version, running);
        if (outcome == TBuildCheck::Failed)
            QVERIFY2(check.Error.contains("no build number"), qPrintable(check.Error));
        else
            QCOMPARE(check.Published, shown);
    }

    void makerPages()
    {
        for (TMakerPage page : { TMakerPage::Home, TMakerPage::Donate, TMakerPage::Download, TMakerPage::BuildText })
            QVERIFY(MakerPageAddress(page).isEmpty());
        QVERIFY(!HasMakerSite());
        WriteSetting("Services", "MakerSite", " https://maker.test/kivo/ ");
        QVERIFY(HasMakerSite());
        QCOMPARE(MakerPageAddress(TMakerPage::Home), QStringLiteral("https://maker.test/kivo"));
        QCOMPARE(MakerPageAddress(TMakerPage::Donate), QStringLiteral("https://maker.test/kivo/donate.html"));
        QCOMPARE(MakerPageAddress(TMakerPage::BuildText), QStringLiteral("https://maker.test/kivo/build.txt"));
    }

    void againstSite_data()
    {
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("errorPart");
        const QByteArray running = ProgramVersionText().toLatin1();
        auto text = [](const QByteArray &ABody, int AStatus = 200) {
            TFakeReply r = TFakeReply::Json(ABody, AStatus);
            r.ContentType = "text/plain";
            return r;
        };
        QTest::newRow("newer build") << text("999.0.0.0\n") << int(TBuildCheck::Newer) << "";
        QTest::newRow("same build") << text(running + "\n") << int(TBuildCheck::Current) << "";
        QTest::newRow("garbage") << text("\x89PNG\r\n\x1a garbage") << int(TBuildCheck::Failed) << "no build number";
        QTest::newRow("not found") << text("missing", 404) << int(TBuildCheck::Failed) << "HTTP 404";
        QTest::newRow("time-out") << TFakeReply::Hang() << int(TBuildCheck::Failed) << "No reply within";
    }
    void againstSite()
    {
        QFETCH(TFakeReply, reply);
        QFETCH(int, outcome);
        QFETCH(QString, errorPart);
        FSite->SetReply("/kivo/build.txt", reply);
        WriteSetting("Services", "MakerSite", FSite->BaseUrl() + "/kivo");
        THttpClient client;

        const TBuildCheck waited = CheckPublishedBuild(client, 300);
        QCOMPARE(int(waited.Outcome), outcome);
        QVERIFY2(waited.Error.contains(errorPart), qPrintable(waited.Error));
        QCOMPARE(FSite->RequestCount("/kivo/build.txt"), 1);

        // In the background the call returns before the answer; the answer is the same.
        std::optional<TBuildCheck> later;
        QObject context;
        StartPublishedBuildCheck(client, 300, &context, [&](const TBuildCheck &ACheck) { later = ACheck; });
        QVERIFY(!later);
        QTRY_VERIFY_WITH_TIMEOUT(later.has_value(), 5000);
        QCOMPARE(int(later->Outcome), outcome);
        QVERIFY2(later->Error.contains(errorPart), qPrintable(later->Error));
    }

    void noSiteAsksNothing()
    {
        THttpClient client;
        QCOMPARE(int(CheckPublishedBuild(client, 300).Outcome), int(TBuildCheck::NoSite));
        bool called = false;
        StartPublishedBuildCheck(client, 300, &client, [&](const TBuildCheck &ACheck) {
            called = true;
            QCOMPARE(int(ACheck.Outcome), int(TBuildCheck::NoSite));
        });
        QVERIFY(called);
        QCOMPARE(FSite->RequestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
