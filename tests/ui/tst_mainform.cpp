#include "FakeHttpServer.h"
#include "OpenedUrls.h"
#include "MainWindowSetUp.h"
#include "TestDatabase.h"
#include "marketdata/QuoteGrabberBase.h"
#include "store/DataImport.h"
#include "store/Settings.h"
#include "ui/portfolio/CellPainter.h"
#include "ui/main/WindowState.h"
#include "ui/portfolio/AddPortfolioDlg.h"
#include "ui/main/MainForm.h"
#include "options/ViewFilter.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>
#include <QScopeGuard>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The main window against a real database: start-up, totals, footer, tabs and close.
class TestMainForm : public TMainWindowTest
{
    Q_OBJECT

    std::unique_ptr<TFakeHttpServer> FRates;
    QString FNowhere;   // an address nothing listens on
    TPortfolioEditorCanceller FCancelPortfolioEditor;

    void AddPortfolios()
    {
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, DEFAULT_EXCHANGE, CASH) VALUES (1, 'Home', 'GBP', 'L  LSE', 100)");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (2, 'Abroad', 'USD', 0)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, MARKET_VALUE, GAIN, PURCHASES, REALISED_GAIN, NOTES) "
                  "VALUES (1, 'VOD', 10, 1000, -200, 1200, 0, 'phone company')");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, REALISED_GAIN) VALUES (1, 'BP.L', 0, 50)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, MARKET_VALUE, GAIN, PURCHASES) "
                  "VALUES (2, 'IBM', 2, 500, 100, 400)");
        FDb->Exec("INSERT INTO WATCH_LIST (SYMBOL_, STOCK_NAME) VALUES ('AAPL', 'Apple')");
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FRates = std::make_unique<TFakeHttpServer>();
        FNowhere = UnusedLocalAddress();
        // No web view reaches outside: nothing listens on FNowhere.
        UseStandInServices(*FDb, *FRates, FNowhere);
        FCancelPortfolioEditor.Start();
    }
    void cleanup()
    {
        FCancelPortfolioEditor.Stop();
        FRates.reset();
        FDb.reset();
    }

    void startUpOpensRestoresLoadsAndTotals()
    {
        TScriptedMessages messages;
        AddPortfolios();
        Setting("FormMain", "Maximized", "No");
        Setting("FormMain", "Top", "-5");
        Setting("FormMain", "Left", "10");
        Setting("FormMain", "Width", "100000");
        Setting("FormMain", "Height", "450");
        Setting("FormMain", "Index", "16");
        Setting("Settings", "ViewFilter", "1");
        Setting("Settings", "RadioGroupCGCalc", "2");
        Setting("Settings", "AfterPageLoadInterval", "2500");
        Setting("Settings", "DetailedCashView", "No");
        Setting("Info", "UsageCount", "3");
        auto form = Show();
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        TDataModulePortfolo &m = FDb->Module();

        // Cursors opened, in master-detail order, with the current portfolio first.
        for (TTableCursor *c : { m.FDTableSETTINGS, m.FDTablePORTFOLIOS, m.FDTablePOSITIONS, m.FDTablePOSITIONURLS,
                                 m.FDTableTRANSACTIONS, m.FDTableCASH, m.FDTableDIVIDENDS, m.FDTableEXCHANGES, m.FDTableWATCHLIST })
            QVERIFY2(c->Active(), qPrintable(c->Name()));
        QCOMPARE(m.FDTablePORTFOLIOS->FieldByName("ID").AsInteger(), 1);
        QCOMPARE(m.FDefaultExchange, QStringLiteral("L"));

        // Settings read: bounds clipped, preferences held, index beyond the list is the first.
        const QRect area = form->screen()->availableGeometry();
        QVERIFY(!form->isMaximized());
        QCOMPARE(form->geometry().top(), 0);
        QCOMPARE(form->geometry().left(), 10);
        QCOMPARE(form->geometry().width(), area.width());
        QCOMPARE(form->geometry().height(), qMin(450, area.height()));
        QCOMPARE(form->Preferences().ViewFilter, 1);
        QCOMPARE(form->Preferences().CapitalGainMethod, 2);
        QCOMPARE(form->ComboBoxIndexName->currentIndex(), 0);
        QVERIFY(!form->ButtonSetDefaultIndex->isEnabled());
        QVERIFY(!form->ActionDetailedCashView->isChecked());
        QVERIFY(!form->PageControl1->isTabVisible(2));
        QCOMPARE(StoredSetting("Info", "UsageCount"), QStringLiteral("4"));
        QCOMPARE(form->LocalCurrencyCode(), QStringLiteral("GBP"));

        // Quote books: every position of every portfolio, each with its portfolio's currency.
        QCOMPARE(form->QuoteGrabber->QuoteCount(), 3);
        QCOMPARE(form->QuoteGrabber->AfterPageLoadInterval(), 2500);
        QCOMPARE(form->WatchListGrabber->AfterPageLoadInterval(), 2500);
        QCOMPARE(form->QuoteGrabber->QuoteFind("IBM")->PortfolioCurrencyCode, QStringLiteral("USD"));
        QCOMPARE(form->QuoteGrabber->QuoteFind("VOD")->YahooSymbol, QStringLiteral("VOD.L"));
        QCOMPARE(form->WatchListGrabber->QuoteCount(), 1);

        // Totals: GBP stays, USD at 1.25 to the pound; sold positions counted; filter back on.
        QCOMPARE(FDb->Scalar("SELECT LOCAL_MKT_VALUE FROM PORTFOLIOS WHERE ID = 2").toDouble(), 400.0);
        QCOMPARE(FDb->Scalar("SELECT REALISED_GAIN FROM PORTFOLIOS WHERE ID = 1").toDouble(), 50.0);
        QCOMPARE(form->LabelValue->text(), QStringLiteral("1,400.00"));
        QCOMPARE(form->LabelTotal->text(), QStringLiteral("1,500.00"));
        QCOMPARE(form->LabelCost->text(), QStringLiteral("1,520.00"));
        QCOMPARE(form->LabelGain->text(), QStringLiteral("-120.00"));
        QCOMPARE(form->LabelGain->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(form->LabelValue->palette().color(QPalette::WindowText) != QColor(Qt::red));
        QCOMPARE(form->LabelLocalCurrency->text(), QStringLiteral("GBP"));
        QCOMPARE(m.FDTablePOSITIONS->Filter(), PositionFilterText(1));
        QCOMPARE(form->PageControlSummaryTransactions->currentWidget(), form->TabSheetSummary);
        QVERIFY(form->statusBar()->currentMessage().isEmpty());
        QCOMPARE(FRates->RequestCount(), 2);   // one base: one request for each book's converter
    }

    void offlineStartStillLoadsAndTotals()
    {
        TScriptedMessages messages;
        FDb->Exec("UPDATE SYSTEM_SETTINGS SET SETTING = '" + FNowhere + "' WHERE ITEM = 'RatesHost'");
        AddPortfolios();
        auto form = Show();
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        QVERIFY(form->statusBar()->currentMessage().startsWith("Exchange rates unavailable: "));
        QCOMPARE(form->QuoteGrabber->QuoteCount(), 3);
        // The portfolio in the local currency is totalled without rates.
        QCOMPARE(FDb->Scalar("SELECT LOCAL_MKT_VALUE FROM PORTFOLIOS WHERE ID = 1").toDouble(), 1000.0);
    }

    void closeSavesWindowState()
    {
        TScriptedMessages messages;
        Setting("FormMain", "Maximized", "No");
        auto form = Show();
        form->setGeometry(20, 30, 640, 480);
        form->ActionDetailedCashView->setChecked(false);
        form->QuoteGrabber->SetAfterPageLoadInterval(1234);
        QVERIFY(form->close());
        QCOMPARE(StoredSetting("FormMain", "Maximized"), QStringLiteral("No"));
        QCOMPARE(StoredSetting("FormMain", "Top"), QString::number(form->geometry().top()));
        QCOMPARE(StoredSetting("FormMain", "Width"), QStringLiteral("640"));
        QCOMPARE(StoredSetting("FormMain", "Height"), QStringLiteral("480"));
        QCOMPARE(StoredSetting("Settings", "DetailedCashView"), QStringLiteral("No"));
        QCOMPARE(StoredSetting("Settings", "AfterPageLoadInterval"), QStringLiteral("1234"));

        // A maximised window keeps its normal bounds from before.
        auto again = Show();
        QVERIFY(!again->isMaximized());
        QCOMPARE(again->geometry().width(), 640);
        again->showMaximized();
        QVERIFY(again->close());
        QCOMPARE(StoredSetting("FormMain", "Maximized"), QStringLiteral("Yes"));
        QCOMPARE(StoredSetting("FormMain", "Width"), QStringLiteral("640"));
        QVERIFY(messages.Shown.isEmpty());
    }

    void missingDatabaseIsReportedAndCloseStillEnds()
    {
        TScriptedMessages messages;
        FDb->Module().FDConnection1->Close();
        QFile::remove(FDb->DatabasePath());
        auto form = Show();
        QCOMPARE(messages.Shown.size(), 1);   // the database error of the first opening
        QVERIFY(!FDb->Module().FDTablePORTFOLIOS->Active());
        QVERIFY(form->close());               // closing is never refused
        QCOMPARE(messages.Shown.size(), 2);   // saving settings fails in a plain message
        QVERIFY(!QFile::exists(FDb->DatabasePath()));
    }

    // Ctrl+Q while start-up waits for the rate service (which never answers): the close is held
    // and the request given up, the start-up ends, then the window closes as usual. Commands and
    // clicks that would re-enter the start-up are refused meanwhile.
    void closeDuringStartUpIsHeldThenHonoured()
    {
        TScriptedMessages messages;
        AddPortfolios();
        Setting("FormMain", "Maximized", "No");
        FRates->SetReply("/latest?base=GBP", TFakeReply::Hang());
        FDb->Module().FDConnection1->Close();
        auto form = NewMainWindow(FDb->Module());
        QSignalSpy recalculations(form->ActionRecalculateTotals, &QAction::triggered);
        QSignalSpy addPortfolio(form->ActionAddPortfolio, &QAction::triggered);
        bool visibleAfterCtrlQ = false;
        FRates->OnRequest = [&](const TFakeRequest &) {
            if (FRates->RequestCount() > 1)
                return;
            QShortcutEvent recalculate(form->ActionRecalculateTotals->shortcut(), 0);
            QCoreApplication::sendEvent(form->ActionRecalculateTotals, &recalculate);
            QTest::mouseClick(form->ToolBarMain->widgetForAction(form->ActionAddPortfolio), Qt::LeftButton);
            QShortcutEvent ctrlQ(form->FileExit1->shortcut(), 0);
            QCoreApplication::sendEvent(form->FileExit1, &ctrlQ);
            visibleAfterCtrlQ = form->isVisible();
        };
        form->show();
        QCOMPARE(FRates->RequestCount(), 1);   // given up, and not asked again
        QVERIFY(visibleAfterCtrlQ);
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(recalculations.count(), 0);
        QCOMPARE(addPortfolio.count(), 0);
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        QCOMPARE(StoredSetting("FormMain", "Maximized"), QStringLiteral("No"));
        QCOMPARE(StoredSetting("FormMain", "Width"), QString::number(form->geometry().width()));
    }

    // A failed start-up step (here a damaged export file) leaves the program able to close
    // normally, with its window state saved.
    void failedStartUpStepStillClosesNormally()
    {
        TScriptedMessages messages;
        QTemporaryDir dataHome;
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        QDir().mkpath(QFileInfo(ImportFilePath()).path());
        QFile damaged(ImportFilePath());
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("\xFF\xFE\x41", 3);   // an odd byte count
        damaged.close();
        Setting("FormMain", "Maximized", "No");
        auto form = Show();
        QCOMPARE(messages.Shown.size(), 1);   // the import's error
        // A first start sizes the window to the screen even when a step failed.
        QCOMPARE(form->geometry(), WindowState::FirstStartBounds(form->screen()->availableGeometry()));
        form->setGeometry(20, 30, 640, 480);
        QVERIFY(form->close());
        QVERIFY2(messages.Shown.size() == 1, qPrintable(messages.Shown.join('\n')));
        QCOMPARE(StoredSetting("FormMain", "Width"), QStringLiteral("640"));
        QVERIFY(QFile::exists(ImportFilePath()));
    }

    void menusFollowTheTab_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("portfolio");
        QTest::addColumn<bool>("cash");
        QTest::addColumn<bool>("watch");
        QTest::newRow("Positions") << 0 << true << false << false;
        QTest::newRow("Yahoo") << 1 << false << false << false;
        QTest::newRow("Cash") << 2 << false << true << false;
        QTest::newRow("Watch list") << 3 << false << false << true;
        QTest::newRow("News") << 4 << false << false << false;
        QTest::newRow("Charts") << 5 << false << false << false;
    }
    void menusFollowTheTab()
    {
        QFETCH(int, page);
        QFETCH(bool, portfolio);
        QFETCH(bool, cash);
        QFETCH(bool, watch);
        TScriptedMessages messages;
        auto form = Show();
        form->PageControl1->setCurrentIndex(page);
        QCOMPARE(form->MenuPortfolio->menuAction()->isVisible(), portfolio);
        QCOMPARE(form->MenuPosition->menuAction()->isVisible(), portfolio);
        QCOMPARE(form->MenuCash->menuAction()->isVisible(), cash);
        QCOMPARE(form->MenuWatchList->menuAction()->isVisible(), watch);
        QVERIFY(form->MenuFile->menuAction()->isVisible());
        QVERIFY(form->MenuHelp->menuAction()->isVisible());
    }

    void yahooTabShowsEachPositionOnce()
    {
        TScriptedMessages messages;
        auto form = Show();
        // No positions: nothing loads and the address box stays as it was.
        form->EditURL->setText("typed");
        form->PageControl1->setCurrentWidget(form->TabSheetYahoo);
        QCOMPARE(form->EditURL->text(), QStringLiteral("typed"));
        form->PageControl1->setCurrentIndex(0);

        AddPortfolios();
        TDataModulePortfolo &m = FDb->Module();
        m.FDTablePORTFOLIOS->Refresh();
        m.FDTablePORTFOLIOS->First();
        SetPositionFilter(0);
        QVERIFY(m.FDTablePOSITIONS->Locate("SYMBOL_", "VOD"));
        form->PageControl1->setCurrentWidget(form->TabSheetYahoo);
        const QString prefix = FNowhere + "/quote/";
        QCOMPARE(form->EditURL->text(), prefix + "VOD");
        QVERIFY(m.FDTablePOSITIONS->Locate("SYMBOL_", "BP.L"));
        QCOMPARE(form->EditURL->text(), prefix + "BP.L");
        // The same symbol again loads nothing: a typed address stays.
        form->EditURL->setText("typed");
        m.FDTablePOSITIONS->Refresh();
        QCOMPARE(form->EditURL->text(), QStringLiteral("typed"));
    }

    void commandsHaveTheirCaptionsAndKeys()
    {
        TScriptedMessages messages;
        auto form = Show();
        QCOMPARE(form->windowTitle(), QStringLiteral("Kivo Investment Portfolio Manager"));
        QCOMPARE(form->FileExit1->text(), QStringLiteral("E&xit"));
        QCOMPARE(form->FileExit1->toolTip(), QStringLiteral("Exit"));
        QCOMPARE(form->FileExit1->statusTip(), QStringLiteral("Quits the application"));
        QCOMPARE(form->FileExit1->shortcut(), QKeySequence("Ctrl+Q"));
        QCOMPARE(form->ActionAddTransaction->shortcut(), QKeySequence("Ctrl+T"));
        QCOMPARE(form->ActionUpdatePrices->shortcut(), QKeySequence("F5"));
        QCOMPARE(form->ActionUpdatePrices->statusTip(), QStringLiteral("Update Prices and Data"));
        QVERIFY(form->ActionRecalculateTotals->isEnabled());
        QVERIFY(form->ActionAddTransaction->isEnabled());
        // Every part is built now: the last ones' commands are available too, also after a totals pass.
        QVERIFY(form->ActionPositionURLAdd->isEnabled());
        const QList<QAction *> tools = form->ToolBarMain->actions();
        QCOMPARE(tools.size(), 7);
        for (QAction *a : tools)
            QVERIFY2(!a->icon().pixmap(64, 64).isNull(), qPrintable(a->objectName()));
        QCOMPARE(tools.first()->objectName(), QStringLiteral("ActionReports"));
        QCOMPARE(tools.last()->objectName(), QStringLiteral("ActionAbout"));
    }

    void flagPickListStoresSixCharactersAndGridsSharePainter()
    {
        TScriptedMessages messages;
        AddPortfolios();
        auto form = Show();
        QCOMPARE(form->DBGrid1->itemDelegate(), form->CellPainter());
        QCOMPARE(form->DBGrid5->itemDelegate(), form->CellPainter());
        QCOMPARE(form->DBGrid3->itemDelegate(), form->CellPainter());
        SetPositionFilter(0);
        QVERIFY(FDb->Module().FDTablePOSITIONS->Locate("SYMBOL_", "VOD"));
        const QModelIndex cell = form->DBGrid1->model()->index(FDb->Module().FDTablePOSITIONS->CurrentRow(), 2);
        QWidget *editor = form->CellPainter()->createEditor(form->DBGrid1->viewport(), QStyleOptionViewItem(), cell);
        auto *combo = qobject_cast<QComboBox *>(editor);
        QVERIFY(combo);
        QCOMPARE(combo->count(), 6);
        combo->setCurrentIndex(1);   // "Add   to holding"
        form->CellPainter()->setModelData(combo, form->DBGrid1->model(), cell);
        delete editor;
        QCOMPARE(FDb->Scalar("SELECT FLAG FROM POSITIONS WHERE SYMBOL_ = 'VOD'").toString(), QStringLiteral("Add   "));
        QVERIFY(messages.Shown.isEmpty());
    }

    void notesAreStoredWithThePosition()
    {
        TScriptedMessages messages;
        AddPortfolios();
        auto form = Show();
        TTableCursor &positions = *FDb->Module().FDTablePOSITIONS;
        SetPositionFilter(0);
        QVERIFY(positions.Locate("SYMBOL_", "VOD"));
        QCOMPARE(form->DBMemoNotes->toPlainText(), QStringLiteral("phone company"));
        form->DBMemoNotes->setPlainText("phone company\nreview in May");
        QVERIFY(positions.Locate("SYMBOL_", "BP.L"));   // moving on stores the row
        QCOMPARE(form->DBMemoNotes->toPlainText(), QString());
        QCOMPARE(FDb->Scalar("SELECT NOTES FROM POSITIONS WHERE SYMBOL_ = 'VOD'").toString(),
                 QStringLiteral("phone company\nreview in May"));
        QVERIFY(messages.Shown.isEmpty());
    }

    void donationReminder_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("site");     // the maker site; empty: none set
        QTest::addColumn<QString>("button");   // empty: the reminder must not show
        QTest::addColumn<QString>("storedCount");
        QTest::addColumn<QString>("storedInterval");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("not yet") << "49" << "" << "" << "50" << "50" << QStringList();
        QTest::newRow("due, not now") << "50" << "http://maker.test" << "ButtonNotNow" << "0" << "50" << QStringList();
        QTest::newRow("due, donate") << "50" << "http://maker.test" << "ButtonDonate" << "0" << "500"
                                     << QStringList{ "http://maker.test/donate.html" };
        // No maker site: no donation page on offer, the counters as ever.
        QTest::newRow("due, no site") << "50" << "" << "ButtonNotNow" << "0" << "50" << QStringList();
    }
    void donationReminder()
    {
        QFETCH(QString, count);
        QFETCH(QString, site);
        QFETCH(QString, button);
        QFETCH(QString, storedCount);
        QFETCH(QString, storedInterval);
        TScriptedMessages messages;
        TOpenedUrls opened;
        Setting("Info", "UsageCount", count);
        Setting("Info", "UsageInterval", "50");
        Setting("Settings", "CheckUpdates", "No");
        if (!site.isEmpty())
            Setting("Services", "MakerSite", site);
        QString shownButton;
        bool donateOffered = false;
        // Answers the reminder once it is up: the button named by the case.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w->objectName() != QLatin1String("FormNag"))
                return;
            answer.stop();
            shownButton = button;
            donateOffered = w->findChild<QPushButton *>(QStringLiteral("ButtonDonate"))->isVisible();
            if (auto *b = w->findChild<QPushButton *>(button.isEmpty() ? QStringLiteral("ButtonNotNow") : button))
                b->click();
        });
        answer.start(10);
        auto form = Show();
        QCOMPARE(shownButton, button);
        QCOMPARE(donateOffered, !button.isEmpty() && !site.isEmpty());
        QCOMPARE(StoredSetting("Info", "UsageCount"), storedCount);
        QCOMPARE(StoredSetting("Info", "UsageInterval"), storedInterval);
        QTEST(opened.Urls, "opened");
    }

    void firstStartInBritainChoosesPoundsAndUkMethod()
    {
        TScriptedMessages messages;
        FDb->Exec("DELETE FROM SYSTEM_SETTINGS WHERE ITEM = 'LocalCurrencyCode'");
        auto form = Show();
        QCOMPARE(form->LocalCurrencyCode(), QStringLiteral("GBP"));
        QCOMPARE(form->LabelLocalCurrency->text(), QStringLiteral("GBP"));
        QCOMPARE(form->Preferences().CapitalGainMethod, 3);
        QVERIFY(messages.Shown.isEmpty());
    }

    void showAtStartStoresTheIndex()
    {
        TScriptedMessages messages;
        auto form = Show();
        QSignalSpy loaded(form->WebBrowserIndex, &QWebEngineView::urlChanged);
        form->ComboBoxIndexName->setCurrentIndex(6);   // FTSE 100
        QMetaObject::invokeMethod(form->ComboBoxIndexName, "activated", Q_ARG(int, 6));
        QVERIFY(form->ButtonSetDefaultIndex->isEnabled());
        while (form->WebBrowserIndex->url() != QUrl(FNowhere + "/quote/UKX:IND") && loaded.wait(20000)) {
        }
        QCOMPARE(form->WebBrowserIndex->url(), QUrl(FNowhere + "/quote/UKX:IND"));
        form->ButtonSetDefaultIndex->click();
        QCOMPARE(StoredSetting("FormMain", "Index"), QStringLiteral("6"));
        QVERIFY(!form->ButtonSetDefaultIndex->isEnabled());
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
