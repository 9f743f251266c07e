#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "options/Preferences.h"
#include "store/Settings.h"
#include "ui/options/OptionsDlg.h"
#include "ui/news/NewsFrame.h"
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QWebEngineView>
#include <QtTest>

// The news browser against stand-in sites: tabs follow the stored sites, each view is made when its
// tab is first seen, and Home, the address box and tab changes load what they should, once.
class TestNewsFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TFakeHttpServer> FSite;

    QString At(const char *APath) const { return FSite->BaseUrl() + QLatin1String(APath); }
    static QStringList Tabs(const TFrameNews &AFrame)
    {
        QStringList tabs;
        for (int i = 0; i < AFrame.TabSetNews->count(); ++i)
            tabs << AFrame.TabSetNews->tabText(i);
        return tabs;
    }
    void StoreSites(const QStringList &ALines)
    {
        QStringList lines;
        for (const QString &line : ALines)
            lines << line.arg(FSite->BaseUrl());
        WriteSettingSection("NewsLinks", lines);
    }
    // Waits for the page, then gives the engine a moment to ask for anything more.
    void WaitForRequests(const char *APath, int ACount)
    {
        QTRY_COMPARE_WITH_TIMEOUT(FSite->RequestCount(QLatin1String(APath)), ACount, 15000);
        QTest::qWait(150);
        QCOMPARE(FSite->RequestCount(QLatin1String(APath)), ACount);
    }
    static void Show(TFrameNews &AFrame)
    {
        AFrame.resize(900, 600);
        AFrame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&AFrame));
    }

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
        FDb->OpenAll();
        FSite = std::make_unique<TFakeHttpServer>();
        for (const char *path : { "/alpha", "/alpha/story", "/beta", "/gamma", "/delta" }) {
            TFakeReply page;
            page.ContentType = "text/html";
            page.Body = QByteArray("<html><head><title>") + path + "</title></head><body><p>" + path + "</p></body></html>";
            FSite->SetReply(QLatin1String(path), page);
        }
        FSite->SetDefaultReply(TFakeReply::Json("", 404));
    }
    void cleanupTestCase()
    {
        FSite.reset();
        FDb.reset();
    }
    void init()
    {
        Preferences() = TPreferences();
        StoreSites({ "Alpha=%1/alpha", "Beta=%1/beta", "Gamma=%1/gamma" });
        FSite->ResetRequests();
    }

    void viewsAreMadeWhenTheirTabIsFirstSeen()
    {
        TScriptedMessages messages;
        TFrameNews frame;
        frame.InitialiseFrame();
        QCOMPARE(Tabs(frame), (QStringList{ "Alpha", "Beta", "Gamma" }));
        QCOMPARE(frame.TabSetNews->currentIndex(), 0);
        // Not seen yet: the address is known, nothing is loaded.
        QCOMPARE(frame.EditNewsURL->text(), At("/alpha"));
        QCOMPARE(frame.ViewCount(), 0);
        QVERIFY(!frame.WebBrowserNews());

        Show(frame);
        QCOMPARE(frame.ViewCount(), 1);
        QWebEngineView *alpha = frame.WebBrowserNews();
        QVERIFY(alpha);
        WaitForRequests("/alpha", 1);
        QCOMPARE(frame.findChildren<QWebEngineView *>().size(), 1);

        frame.TabSetNews->setCurrentIndex(2);
        QCOMPARE(frame.ViewCount(), 2);
        WaitForRequests("/gamma", 1);
        QTRY_COMPARE(frame.EditNewsURL->text(), At("/gamma"));
        QCOMPARE(FSite->RequestCount("/beta"), 0);

        // Back on a tab seen before: its view as it was, nothing loaded again.
        frame.TabSetNews->setCurrentIndex(0);
        QVERIFY(frame.WebBrowserNews() == alpha);
        QCOMPARE(frame.EditNewsURL->text(), At("/alpha"));
        frame.ActionNewsHome->trigger();
        WaitForRequests("/alpha", 1);

        // A typed address opens as typed; Home then returns to the site's page.
        frame.EditNewsURL->setText(At("/alpha/story"));
        QTest::keyClick(frame.EditNewsURL, Qt::Key_Return);
        WaitForRequests("/alpha/story", 1);
        QTRY_VERIFY(frame.ActionNewsBack->isEnabled());
        QTRY_VERIFY(!frame.ActionNewsStop->isEnabled());
        frame.ActionNewsHome->trigger();
        WaitForRequests("/alpha", 2);
        QTRY_COMPARE(frame.EditNewsURL->text(), At("/alpha"));
        frame.ActionNewsBack->trigger();
        QTRY_COMPARE(frame.EditNewsURL->text(), At("/alpha/story"));
        QVERIFY(messages.Shown.isEmpty());
    }

    void tabsFollowTheOptions()
    {
        // The options dialog stores addresses without a scheme, so these sites open over https: on
        // an address where nothing listens, so that they fail at once.
        const QString nowhere = UnusedLocalAddress().mid(7);
        WriteSettingSection("NewsLinks", { "Alpha=" + nowhere + "/alpha", "Beta=" + nowhere + "/beta",
                                           "Gamma=" + nowhere + "/gamma" });
        TScriptedMessages messages;
        TFrameNews frame;
        frame.InitialiseFrame();
        Show(frame);
        QWebEngineView *alpha = frame.WebBrowserNews();
        frame.TabSetNews->setCurrentIndex(1);
        QWebEngineView *beta = frame.WebBrowserNews();
        QCOMPARE(frame.EditNewsURL->text(), "https://" + nowhere + "/beta");
        QCOMPARE(frame.ViewCount(), 2);

        // Through the options: Alpha renamed Zeta, Gamma removed, Delta added.
        TFormOptions options;
        options.show();
        QTableWidget *editor = options.ValueListEditorNewsLinks;
        QCOMPARE(editor->item(0, 0)->text(), QStringLiteral("Alpha"));
        editor->item(0, 0)->setText("Zeta");
        editor->setCurrentCell(2, 0);
        options.ButtonDeleteNewsLink->click();
        options.ButtonAddNewsLink->click();
        const int added = editor->rowCount() - 1;
        editor->item(added, 0)->setText("Delta");
        editor->item(added, 1)->setText("https://" + nowhere + "/delta");
        options.ButtonApply->click();
        QCOMPARE(options.result(), int(mrOk));

        frame.ReloadTabs();
        QCOMPARE(Tabs(frame), (QStringList{ "Beta", "Delta", "Zeta" }));
        QCOMPARE(frame.TabSetNews->currentIndex(), 0);
        QVERIFY(frame.WebBrowserNews() == beta);
        QCOMPARE(frame.ViewCount(), 2);
        frame.TabSetNews->setCurrentIndex(2);
        QVERIFY(frame.WebBrowserNews() == alpha);
        QCOMPARE(frame.findChildren<QWebEngineView *>().size(), 2);

        frame.TabSetNews->setCurrentIndex(1);
        QCOMPARE(frame.ViewCount(), 3);
        QCOMPARE(frame.EditNewsURL->text(), "https://" + nowhere + "/delta");
        QVERIFY(messages.Shown.isEmpty());
    }

    void noStoredSiteShowsTheOptions()
    {
        ClearSettingSection("NewsLinks");
        int shown = 0;
        TFrameNews frame;
        frame.OnShowNewsLinksOptions = [&] {
            ++shown;
            QStringList lines;
            ReadNewsLinksWithDefaults(lines);
        };
        frame.InitialiseFrame();
        QCOMPARE(shown, 1);
        QCOMPARE(Tabs(frame), (QStringList{ "Bloomberg", "Financial Times", "MoneyCentral", "Wall Street Journal", "Yahoo" }));
        QCOMPARE(frame.EditNewsURL->text(), QStringLiteral("https://www.bloomberg.com"));
        QCOMPARE(frame.ViewCount(), 0);
    }
};

QTEST_MAIN(TestNewsFrame)
#include "tst_newsframe.moc"
