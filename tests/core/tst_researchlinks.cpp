#include "TestDatabase.h"
#include "portfolio/ResearchLinks.h"
#include "base/Errors.h"
#include <QTemporaryFile>
#include <QtTest>

// Research links kept through the positions' and the watch list's links cursors.
class TestResearchLinks : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    TDataModulePortfolo *M = nullptr;

    QStringList Links()
    {
        QStringList rows;
        QSqlQuery q(M->FDConnection1->Db());
        q.exec("SELECT SYMBOL_, DESCRIPTION, URL FROM URLS ORDER BY SYMBOL_, DESCRIPTION");
        while (q.next())
            rows << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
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
        FDb->EmptyTables({ "URLS", "WATCH_LIST", "POSITIONS", "PORTFOLIOS" });
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (1, 'A', 'GBP')");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY) VALUES (1, 'VOD.L', 10)");
        FDb->Exec("INSERT INTO WATCH_LIST (SYMBOL_) VALUES ('VOD.L')");
        FDb->Exec("INSERT INTO WATCH_LIST (SYMBOL_) VALUES ('BP.L')");
        FDb->OpenAll();
        M->FDTableWATCHLIST->Open();
        M->FDTableWATCHLISTURLS->Open();
    }

    void addReplacesALinkOfTheSameDescription()
    {
        TTableCursor &positionLinks = *M->FDTablePOSITIONURLS;
        TTableCursor &watchLinks = *M->FDTableWATCHLISTURLS;
        QVERIFY(M->FDTableWATCHLIST->Locate("SYMBOL_", "VOD.L"));
        AddResearchLink(positionLinks, "VOD.L", "Company web site", "https://vodafone.example");
        // The watch list's cursor shows the same symbol's links, and replaces in place.
        QCOMPARE(watchLinks.RecordCount(), 1);
        AddResearchLink(watchLinks, "VOD.L", "Company web site  ", "https://vodafone.example/investors");
        AddResearchLink(watchLinks, "VOD.L", "Broker research page", "/home/me/vod.pdf");
        QCOMPARE(Links(), (QStringList{ "VOD.L|Broker research page|/home/me/vod.pdf",
                                        "VOD.L|Company web site|https://vodafone.example/investors" }));
        // The positions' cursor, not told of the watch list's rows, still replaces rather than clashes.
        AddResearchLink(positionLinks, "VOD.L", "Broker research page", "https://broker.example/vod");
        QCOMPARE(Links().first(), QStringLiteral("VOD.L|Broker research page|https://broker.example/vod"));
        QCOMPARE(positionLinks.RecordCount(), 2);
        // Another symbol's links are its own.
        QVERIFY(M->FDTableWATCHLIST->Locate("SYMBOL_", "BP.L"));
        QCOMPARE(watchLinks.RecordCount(), 0);
        AddResearchLink(watchLinks, "BP.L", "Company web site", "https://bp.example");
        QCOMPARE(Links().size(), 3);
    }

    void editRefusesADescriptionInUse()
    {
        TTableCursor &links = *M->FDTablePOSITIONURLS;
        AddResearchLink(links, "VOD.L", "Company web site", "https://a.example");
        AddResearchLink(links, "VOD.L", "Press research 1", "https://b.example");
        QVERIFY(links.Locate("DESCRIPTION", "Press research 1"));
        const QStringList before = Links();
        try {
            EditResearchLink(links, "Company web site ", "https://c.example");
            QFAIL("the edit should be refused");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("VOD.L already has a link described as \"Company web site\"; "
                                                 "please choose another description"));
        }
        QCOMPARE(Links(), before);
        QCOMPARE(links.State(), TDataSetState::Browse);
        // Its own description, a new one, or one that differs in case are fine.
        EditResearchLink(links, "Press research 1", "https://c.example");
        EditResearchLink(links, "company web site", "https://d.example");
        QCOMPARE(Links(), (QStringList{ "VOD.L|Company web site|https://a.example", "VOD.L|company web site|https://d.example" }));
        DeleteResearchLink(links);
        DeleteResearchLink(links);
        QVERIFY(Links().isEmpty());
        DeleteResearchLink(links);   // nothing left: nothing happens
    }

    void addressesKeptAndOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("opened");
        QTest::newRow("https") << "https://broker.example/research?id=1" << true << int(TLinkTarget::Web);
        QTest::newRow("http, upper-case scheme") << "HTTP://site.example" << true << int(TLinkTarget::Web);
        QTest::newRow("existing file") << "EXISTING" << true << int(TLinkTarget::LocalFile);
        QTest::newRow("existing file as file: address") << "file://EXISTING" << true << int(TLinkTarget::LocalFile);
        QTest::newRow("missing file") << "/no/such/report.pdf" << true << int(TLinkTarget::Refused);
        QTest::newRow("no scheme") << "www.example.com" << false << int(TLinkTarget::Refused);
        QTest::newRow("no host") << "http://" << false << int(TLinkTarget::Refused);
        QTest::newRow("script") << "javascript:alert(1)" << false << int(TLinkTarget::Refused);
        QTest::newRow("other scheme") << "ftp://files.example/a" << false << int(TLinkTarget::Refused);
        QTest::newRow("relative path") << "docs/a.pdf" << false << int(TLinkTarget::Refused);
        QTest::newRow("drive path") << "C:\\Docs\\a.pdf" << false << int(TLinkTarget::Refused);
    }
    void addressesKeptAndOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, kept);
        QFETCH(int, opened);
        QTemporaryFile file;
        QVERIFY(file.open());
        address.replace("EXISTING", file.fileName());
        QCOMPARE(LinkAddressError(address).isEmpty(), kept);
        const TLinkTarget target = LinkTarget(address);
        QCOMPARE(int(target.Kind), opened);
        QCOMPARE(target.Error.isEmpty(), opened != TLinkTarget::Refused);
        if (opened == TLinkTarget::LocalFile)
            QCOMPARE(target.Url.toLocalFile(), file.fileName());
        if (!kept)
            QVERIFY_THROWS_EXCEPTION(Exception, AddResearchLink(*M->FDTablePOSITIONURLS, "VOD.L", "X", address));
    }
};

QTEST_GUILESS_MAIN(TestResearchLinks)
#include "tst_researchlinks.moc"
