#include "FakeHttpServer.h"
#include "MainWindowSetUp.h"
#include "OpenedUrls.h"
#include "TestDatabase.h"
#include "platform/UpdateCheck.h"
#include "store/Settings.h"
#include "ui/help/AboutDlg.h"
#include "ui/help/HelpDlg.h"
#include "ui/main/MainFormOptions.h"
#include "ui/news/NewsFrame.h"
#include "ui/options/OptionsDlg.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

// The main window's Help menu, its update check at start-up and its News tab, against stand-in
// sites on this machine.
class TestMainFormHelpNews : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TFakeHttpServer> FSite;   // rates, update site and news pages
    QString FNowhere;

    void Setting(const QString &ASection, const QString &AItem, const QString &AValue)
    {
        FDb->Exec(QStringLiteral("INSERT INTO SYSTEM_SETTINGS (USER_ID, COMPONENT, SECTION, ITEM, SETTING) "
                                 "VALUES ('Default', 'Default', '%1', '%2', '%3')")
                      .arg(ASection, AItem, AValue));
    }
    static TFakeReply Page(const QByteArray &ABody, const QByteArray &AType = "text/html")
    {
        TFakeReply r = TFakeReply::Json(ABody);
        r.ContentType = AType;
        return r;
    }
    std::unique_ptr<TFormKivoPorfolioMain> Show()
    {
        FDb->Module().FDConnection1->Close();
        auto form = NewMainWindow(FDb->Module());
        form->show();
        return form;
    }
    // Runs AAnswer on the first modal dialog of class T that comes up.
    template <class T>
    void WhenShown(QTimer &ATimer, std::function<void(T *)> AAnswer)
    {
        connect(&ATimer, &QTimer::timeout, this, [&ATimer, AAnswer] {
            if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
                ATimer.stop();
                AAnswer(dialog);
            }
        });
        ATimer.start(10);
    }

private slots:
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FSite = std::make_unique<TFakeHttpServer>();
        FNowhere = UnusedLocalAddress();
        UseStandInServices(*FDb, *FSite, FNowhere);
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (1, 'Home', 'GBP', 100)");
    }
    void cleanup()
    {
        FSite.reset();
        FDb.reset();
    }

    void startUpNeverWaitsForTheUpdateSite_data()
    {
        QTest::addColumn<QString>("checkUpdates");
        QTest::addColumn<bool>("site");
        QTest::addColumn<TFakeReply>("reply");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("status");
        const QByteArray running = ProgramVersionText().toLatin1();
        const QStringList question{ NewerBuildQuestion(ProgramVersionText(), "999.0.0.0") };
        QTest::newRow("same build") << "Yes" << true << Page(running, "text/plain") << QStringList() << "";
        QTest::newRow("newer build") << "Yes" << true << Page("999.0.0.0", "text/plain") << question << "";
        QTest::newRow("garbage") << "Yes" << true << Page("<html>no</html>") << QStringList()
                                 << "Update check failed: the update site gave no build number";
        QTest::newRow("unreachable") << "Yes" << true << TFakeReply::Hang() << QStringList() << "";
        QTest::newRow("check off") << "No" << true << Page("999.0.0.0", "text/plain") << QStringList() << "";
        QTest::newRow("no site") << "Yes" << false << Page("999.0.0.0", "text/plain") << QStringList() << "";
    }
    void startUpNeverWaitsForTheUpdateSite()
    {
        QFETCH(QString, checkUpdates);
        QFETCH(bool, site);
        QFETCH(TFakeReply, reply);
        QFETCH(QStringList, shown);
        QFETCH(QString, status);
        TScriptedMessages messages;
        TOpenedUrls opened;
        Setting("Settings", "CheckUpdates", checkUpdates);
        if (site)
            Setting("Services", "MakerSite", FSite->BaseUrl());
        FSite->SetReply("/build.txt", reply);

        auto form = Show();
        // Start-up is through (totals included) before the site could have answered.
        QCOMPARE(form->LabelLocalCurrency->text(), QStringLiteral("GBP"));
        QVERIFY(messages.Shown.isEmpty());
        QVERIFY(form->statusBar()->currentMessage().isEmpty());

        const bool asked = checkUpdates == "Yes" && site;
        if (asked)
            QTRY_COMPARE(FSite->RequestCount("/build.txt"), 1);
        if (!status.isEmpty())
            QTRY_COMPARE(form->statusBar()->currentMessage(), status);
        if (!shown.isEmpty())
            QTRY_COMPARE(messages.Shown, shown);
        QTest::qWait(200);
        QCOMPARE(FSite->RequestCount("/build.txt"), asked ? 1 : 0);
        QCOMPARE(messages.Shown, shown);
        QCOMPARE(form->statusBar()->currentMessage(), status);
        QVERIFY(opened.Urls.isEmpty());
        // Closing while the site has not answered leaves nothing behind to answer later.
        form.reset();
        QTest::qWait(100);
    }

    void helpMenu()
    {
        TScriptedMessages messages;
        TOpenedUrls opened;
        Setting("Settings", "CheckUpdates", "No");
        Setting("Services", "MakerSite", FSite->BaseUrl());
        FSite->SetReply("/build.txt", Page("999.0.0.0\n", "text/plain"));
        auto form = Show();
        CreateFormOptions(*form);
        for (QAction *a : { form->ActionHelp, form->ActionCheckForUpdates, form->ActionAbout })
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));

        form->ActionHelp->trigger();
        QVERIFY(form->FormHelp() && form->FormHelp()->isVisible());
        QCOMPARE(form->FormHelp()->FUrl, TFormHelp::HelpPage("index.html"));
        // The options' currency link shows its page in the same window.
        emit FormOptions->StaticTextWikkiCurrency->linkActivated("#");
        QCOMPARE(form->FormHelp()->FUrl, TFormHelp::HelpPage("currency.html"));
        QCOMPARE(form->findChildren<TFormHelp *>().size(), 1);

        QTimer closeAbout;
        QString version;
        WhenShown<TAboutBox>(closeAbout, [&](TAboutBox *ABox) {
            version = ABox->FileVersion->text();
            ABox->ButtonClose->click();
        });
        form->ActionAbout->trigger();
        QCOMPARE(version, "Build Version: " + ProgramVersionText());

        messages.Answers = { mrYes };
        form->ActionCheckForUpdates->trigger();
        QCOMPARE(messages.Shown, QStringList{ NewerBuildQuestion(ProgramVersionText(), "999.0.0.0") });
        QCOMPARE(opened.Urls, QStringList{ FSite->BaseUrl() + "/download.html" });
        QVERIFY(form->ActionCheckForUpdates->isEnabled());

        // A failure from the menu is reported in a box.
        FSite->SetReply("/build.txt", TFakeReply::Json("", 500));
        messages.Shown.clear();
        form->ActionCheckForUpdates->trigger();
        QCOMPARE(messages.Shown, QStringList{ "Update check failed: " + FSite->BaseUrl() + "/build.txt: HTTP 500 Internal Server Error" });
    }

    void newsTab()
    {
        TScriptedMessages messages;
        Setting("Settings", "CheckUpdates", "No");
        FSite->SetReply("/alpha", Page("<html><body>alpha</body></html>"));
        FSite->SetReply("/beta", Page("<html><body>beta</body></html>"));
        Setting("NewsLinks", "Alpha", FSite->BaseUrl() + "/alpha");
        Setting("NewsLinks", "Beta", FSite->BaseUrl() + "/beta");
        auto form = Show();
        CreateFormOptions(*form);
        QVERIFY(!form->FrameNews);

        form->PageControl1->setCurrentWidget(form->TabSheetNews);
        QVERIFY(form->FrameNews);
        TFrameNews *news = form->FrameNews;
        QTRY_COMPARE(news->ViewCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(FSite->RequestCount("/alpha"), 1, 15000);
        form->PageControl1->setCurrentWidget(form->TabSheetPortfolios);
        form->PageControl1->setCurrentWidget(form->TabSheetNews);
        QCOMPARE(form->FrameNews, news);
        QCOMPARE(form->findChildren<TFrameNews *>().size(), 1);

        // Options OK: the tabs follow the stored sites.
        QTimer apply;
        WhenShown<TFormOptions>(apply, [](TFormOptions *AOptions) {
            AOptions->ValueListEditorNewsLinks->setCurrentCell(0, 0);
            AOptions->ButtonDeleteNewsLink->click();
            AOptions->ButtonApply->click();
        });
        form->ActionPreferences->trigger();
        QCOMPARE(news->TabSetNews->count(), 1);
        QCOMPARE(news->TabSetNews->tabText(0), QStringLiteral("Beta"));
        QVERIFY(messages.Shown.isEmpty());
    }
};

QTEST_MAIN(TestMainFormHelpNews)
#include "tst_mainformhelpnews.moc"
