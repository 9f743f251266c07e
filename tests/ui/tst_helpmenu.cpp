#include "FakeHttpServer.h"
#include "OpenedUrls.h"
#include "TestDatabase.h"
#include "platform/UpdateCheck.h"
#include "base/ErrorReport.h"
#include "store/Settings.h"
#include "ui/help/AboutDlg.h"
#include "ui/help/HelpDlg.h"
#include "ui/help/UpdateCheckCommands.h"
#include <QDirIterator>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QWebEngineView>
#include <QtTest>

// The Help menu's pieces: the About box, the help window with the program's own pages, and the
// update check from the menu and at start-up against a stand-in update site.
class TestHelpMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TFakeHttpServer> FSite;

    void SetMakerSite(const QString &AValue) { WriteSetting("Services", "MakerSite", AValue); }
    void Publish(const TFakeReply &AReply) { FSite->SetReply("/build.txt", AReply); }
    static TFakeReply Text(const QByteArray &ABody)
    {
        TFakeReply r = TFakeReply::Json(ABody);
        r.ContentType = "text/plain";
        return r;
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
        FDb->Exec("DELETE FROM SYSTEM_SETTINGS");
        FDb->Module().FDTableSETTINGS->Refresh();
        FSite = std::make_unique<TFakeHttpServer>();
    }
    void cleanup() { FSite.reset(); }

    void aboutBox()
    {
        TOpenedUrls opened;
        {
            TAboutBox box;
            box.show();
            QCOMPARE(box.windowTitle(), QStringLiteral("About"));
            QCOMPARE(box.ProductName->text(), QStringLiteral("Kivo Investment Portfolio Manager"));
            QCOMPARE(box.FileVersion->text(), QStringLiteral("Build Version: ") + ProgramVersionText());
            QVERIFY(!box.ProgramIcon->pixmap().isNull());
            for (const char *part : { "Qt ", "GNU Lesser General Public License", "Firebird", "CC0" })
                QVERIFY2(box.MemoLicences->toPlainText().contains(QLatin1String(part)), part);
            // No maker site: none of its links, and no plea to donate.
            for (QWidget *w : { (QWidget *)box.LabelWWW, (QWidget *)box.LabelSupport, (QWidget *)box.ButtonDonate,
                                (QWidget *)box.MemoDonate })
                QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
            box.ButtonClose->click();
            QCOMPARE(box.result(), int(QDialog::Accepted));
        }
        SetMakerSite("http://maker.test/kivo/");
        TAboutBox box;
        box.show();
        QVERIFY(box.LabelWWW->isVisible() && box.LabelSupport->isVisible() && box.ButtonDonate->isVisible());
        QVERIFY(box.LabelWWW->text().contains("http://maker.test/kivo<"));
        emit box.LabelWWW->linkActivated("#");
        emit box.LabelSupport->linkActivated("#");
        box.ButtonDonate->click();
        QCOMPARE(opened.Urls, (QStringList{ "http://maker.test/kivo", "http://maker.test/kivo/contact.html",
                                            "http://maker.test/kivo/donate.html" }));
    }

    void helpPagesLinkOnlyToEachOther()
    {
        TFormHelp help;   // brings the resources in
        QStringList pages;
        QDirIterator it(":/help", { "*.html" });
        while (it.hasNext())
            pages << it.next().section('/', -1);
        for (const char *topic : { "positions", "transactions", "cash", "prices", "watchlist", "exports", "backups" })
            QVERIFY2(pages.contains(QLatin1String(topic) + ".html"), topic);
        QFile index(":/help/index.html");
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QString indexText = QString::fromUtf8(index.readAll());
        static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
        for (const QString &page : std::as_const(pages)) {
            QFile f(":/help/" + page);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = href.globalMatch(text); m.hasNext();) {
                const QString target = m.next().captured(1);
                QVERIFY2(QFile::exists(":/help/" + target), qPrintable(page + " -> " + target));
            }
            QVERIFY2(page == "index.html" || indexText.contains("href=\"" + page + "\""), qPrintable(page));
        }
    }

    void helpWindowShowsAPageWithoutBlocking()
    {
        TFormHelp help;
        QCOMPARE(help.FUrl, QStringLiteral("qrc:/help/index.html"));
        QSignalSpy loaded(help.WebBrowser1, &QWebEngineView::loadFinished);
        help.ShowPage(TFormHelp::HelpPage("cash.html"));
        QVERIFY(help.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        QCOMPARE(loaded[0][0].toBool(), true);
        QTRY_COMPARE(help.WebBrowser1->title(), QStringLiteral("Cash"));
        // Asked again while open: the new page in the same window.
        help.ShowPage(TFormHelp::HelpPage("backups.html"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 20000);
        QTRY_COMPARE(help.WebBrowser1->title(), QStringLiteral("Backups"));
        help.ButtonClose->click();
        QVERIFY(!help.isVisible());
    }

    void checkFromTheMenu_data()
    {
        QTest::addColumn<bool>("site");
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("opened");
        const QString running = ProgramVersionText();
        const QString question = NewerBuildQuestion(running, "999.1.0.0");
        QTest::newRow("no site") << false << TFakeReply() << QList<int>() << QStringList{ "No update site is set, so there is nothing to check." }
                                 << QStringList();
        QTest::newRow("same build") << true << Text(running.toLatin1() + "\r\n") << QList<int>()
                                    << QStringList{ "You have the latest version of this software" } << QStringList();
        QTest::newRow("newer, cancelled") << true << Text("999.1.0.0\n") << QList<int>{ mrCancel } << QStringList{ question }
                                          << QStringList();
        QTest::newRow("newer, download") << true << Text("999.1.0.0\n") << QList<int>{ mrYes } << QStringList{ question }
                                         << QStringList{ "/download.html" };
        QTest::newRow("garbage") << true << Text("<!DOCTYPE html><p>moved</p>") << QList<int>()
                                 << QStringList{ "Update check failed: the update site gave no build number" } << QStringList();
        QTest::newRow("time-out") << true << TFakeReply::Hang() << QList<int>()
                                  << QStringList{ "Update check failed: %1/build.txt: No reply within 0.3 seconds" } << QStringList();
    }
    void checkFromTheMenu()
    {
        QFETCH(bool, site);
        QFETCH(TFakeReply, reply);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, opened);
        TScriptedMessages messages;
        QFETCH(QList<int>, answers);
        messages.Answers = answers;
        TOpenedUrls urls;
        if (site)
            SetMakerSite(FSite->BaseUrl());
        Publish(reply);
        const bool ok = RunCommand([] { ActionCheckForUpdatesExecute(300); });
        QCOMPARE(ok, !shown.first().startsWith("Update check failed"));
        for (QString &s : shown)
            s = s.arg(FSite->BaseUrl());
        QCOMPARE(messages.Shown, shown);
        for (QString &o : opened)
            o.prepend(FSite->BaseUrl());
        QCOMPARE(urls.Urls, opened);
        QCOMPARE(FSite->RequestCount("/build.txt"), site ? 1 : 0);
    }

    void checkAtStartUp_data()
    {
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("status");
        QTest::newRow("same build") << Text(ProgramVersionText().toLatin1()) << QStringList() << QString();
        QTest::newRow("newer") << Text("999.1.0.0") << QStringList{ NewerBuildQuestion(ProgramVersionText(), "999.1.0.0") } << QString();
        QTest::newRow("garbage") << Text("garbage") << QStringList() << "Update check failed: the update site gave no build number";
        QTest::newRow("not found") << TFakeReply::Json("", 404) << QStringList() << "Update check failed: %1/build.txt: HTTP 404 Not Found";
        QTest::newRow("time-out") << TFakeReply::Hang() << QStringList() << "Update check failed: %1/build.txt: No reply within 0.3 seconds";
    }
    void checkAtStartUp()
    {
        QFETCH(TFakeReply, reply);
        QFETCH(QStringList, shown);
        QFETCH(QString, status);
        TScriptedMessages messages;
        TOpenedUrls urls;
        SetMakerSite(FSite->BaseUrl());
        Publish(reply);
        QObject owner;
        QStringList statusLines;
        StartUpdateCheck(&owner, [&](const QString &ALine) { statusLines << ALine; }, 300);
        // Nothing waits for the site.
        QVERIFY(messages.Shown.isEmpty() && statusLines.isEmpty());
        QTRY_COMPARE(FSite->RequestCount("/build.txt"), 1);
        if (!status.isEmpty())
            QTRY_COMPARE(statusLines, QStringList{ status.arg(FSite->BaseUrl()) });
        else if (!shown.isEmpty())
            QTRY_COMPARE(messages.Shown, shown);
        QTest::qWait(400);
        QCOMPARE(messages.Shown, shown);
        QCOMPARE(statusLines.size(), status.isEmpty() ? 0 : 1);
        QVERIFY(urls.Urls.isEmpty());
    }

    void checkAtStartUpGoesAwayWithItsOwner()
    {
        TScriptedMessages messages;
        SetMakerSite(FSite->BaseUrl());
        Publish(TFakeReply::Hang());
        QStringList statusLines;
        {
            QObject owner;
            StartUpdateCheck(&owner, [&](const QString &ALine) { statusLines << ALine; }, 300);
            QTRY_COMPARE(FSite->RequestCount("/build.txt"), 1);
        }
        QTest::qWait(500);
        QVERIFY(statusLines.isEmpty() && messages.Shown.isEmpty());

        // No site: no request at all.
        SetMakerSite(QString());
        QObject owner;
        StartUpdateCheck(&owner, [&](const QString &ALine) { statusLines << ALine; }, 300);
        QTest::qWait(100);
        QCOMPARE(FSite->RequestCount(), 1);
        QVERIFY(statusLines.isEmpty());
    }
};

QTEST_MAIN(TestHelpMenu)
#include "tst_helpmenu.moc"
