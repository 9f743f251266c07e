/*
 * Runs Qt Test scenarios that drive the watch-list frame the way a user would, against a throwaway
 * test database and a local fake HTTP server. init seeds service settings that point the quote,
 * page and rate hosts at the fake server, plus one portfolio and two watch rows. MakeFrame then
 * builds the quote grabber, its dialogs and the frame inside one window. Callbacks record report
 * pages and target notices into member lists that the tests inspect. Each slot stubs replies,
 * scripts modal dialogs and message answers, triggers frame actions, and checks the stored rows
 * with direct SQL. cleanup tears everything down, window first, so the next test starts fresh.
 */
#include "DataFiles.h"
#include "FakeHttpServer.h"
#include "ModalDriver.h"
#include "OpenedUrls.h"
#include "TestDatabase.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/QuoteGrabber.h"
#include "marketdata/TargetCrossings.h"
#include "ui/marketdata/UpdatePricesProgressDlg.h"
#include "store/Settings.h"
#include "ui/portfolio/CellPainter.h"
#include "ui/marketdata/AddWatchItemDlg.h"
#include "ui/marketdata/WatchListFrame.h"
#include "ui/marketdata/WebDataSearchDlg.h"
#include "ui/portfolio/AddURLDlg.h"
#include "ui/store/DBMemo.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QWebEngineView>
#include <QtTest>

namespace {
// Builds a JSON quote body in the option-chain shape, with the currency fixed to GBp; for example,
// Reply(455, 15) yields regularMarketPrice 455 and regularMarketChange 15.
QByteArray Reply(double APrice, double AChange)
{
    // The raw string is split so that %1 and %2 fall on the two numeric fields; each arg call
    // fills the lowest-numbered placeholder left, so the price lands in %1 and the change in %2.
    return QStringLiteral(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"N","currency":"GBp",)"
                          R"("regularMarketPrice":%1,"regularMarketChange":%2}}]}})")
        .arg(APrice).arg(AChange).toUtf8();
}
} // namespace

// The watch list as the user drives it: items added through search, prices updated, links kept.
class TestWatchListFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    // Local server that every configured service host points at, so requests stay inside the test;
    // its OnRequest hook lets tests act in the middle of a run.
    std::unique_ptr<TFakeHttpServer> FService;
    // Parent of every widget MakeFrame creates, so the raw pointers below are valid only from
    // MakeFrame until cleanup resets this.
    std::unique_ptr<QWidget> FWindow;
    TQuoteGrabber *FBook = nullptr;
    TFormUpdatePricesProgressDlg *FProgress = nullptr;
    TFormWebDataSearch *FSearch = nullptr;
    TFormAddURL *FLinkDialog = nullptr;
    TFrameWatchList *FFrame = nullptr;
    // Stands for another command that must be greyed out while prices update; it is handed to the
    // frame as RunConflicts.
    QAction *FConflict = nullptr;
    // Gets one entry per TargetsReached call: an empty list when nothing was crossed, otherwise
    // the notice text.
    QList<QStringList> FNotices;
    // Page numbers passed to ShowReports, in call order.
    QList<int> FReportPages;

    // Reads a column of the watch row for a symbol directly from the database rather than through
    // the cursor, so it shows what was actually written.
    QVariant Stored(const QString &AColumn, const QString &ASymbol)
    {
        return FDb->Scalar(QStringLiteral("SELECT %1 FROM WATCH_LIST WHERE SYMBOL_ = '%2'").arg(AColumn, ASymbol));
    }
    // Row count of a table, read with SQL.
    int Count(const QString &ATable) { return FDb->Scalar("SELECT COUNT(*) FROM " + ATable).toInt(); }
    // The module's watch-list cursor, shared by the grabber and the frame; moving it changes the
    // frame's current item.
    TTableCursor &WatchList() { return *FDb->Module().FDTableWATCHLIST; }

    // Builds the frame with its collaborators and leaves the cursor on the first row (BP.L), so
    // every test starts on that item.
    void MakeFrame()
    {
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(1200, 700);
        FBook = new TQuoteGrabber(FWindow.get());
        FBook->SetDataSet(&WatchList());
        // Bounds each quote request at 2000 ms, so a request that gets no reply cannot stall a
        // test for long.
        FBook->SetRequestTimeout(2000);
        FBook->CurrencyConverter()->SetLocalCurrencyCode("GBP");
        FProgress = new TFormUpdatePricesProgressDlg(FWindow.get());
        FBook->SetPricesProgressDlg(FProgress);
        FSearch = new TFormWebDataSearch(FWindow.get());
        FBook->SetSearchTIDNDlg(FSearch);
        FLinkDialog = new TFormAddURL(FWindow.get());
        FConflict = new QAction("Update Prices", FWindow.get());
        TWatchListContext context;
        context.WatchListGrabber = FBook;
        context.CellPainter = new TDBGridCellPainter(FWindow.get());
        context.LinkDialog = FLinkDialog;
        // The frame only reports which page it wants; the test records it instead of opening
        // reports.
        context.ShowReports = [this](int APage) { FReportPages << APage; };
        context.TargetsReached = [this](const TTargetCrossings &ACrossings) {
            // An empty crossing set is recorded as an empty list, so a run that reached nothing
            // still leaves exactly one entry, as stopDuringARunWritesNothing expects.
            FNotices << (ACrossings.IsEmpty() ? QStringList() : QStringList{ ACrossings.NoticeText() });
        };
        context.RunConflicts = { FConflict };
        FFrame = new TFrameWatchList(context, FWindow.get());
        auto *layout = new QVBoxLayout(FWindow.get());
        layout->addWidget(FFrame);
        FWindow->show();
        FFrame->InitialiseFrame();
        // Reads a quote from every row into the grabber, so the book knows each listed symbol
        // before any test acts.
        for (WatchList().First(); !WatchList().Eof(); WatchList().Next())
            FBook->ReadQuoteFromDataSet("GBP");
        WatchList().First();
    }

private slots:
    // Fixes the default locale for the whole run, so the formatted numbers and messages the tests
    // compare do not depend on the host machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // Each test gets its own database and server, so no rows, settings or stubbed replies carry
    // over.
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FService = std::make_unique<TFakeHttpServer>();
        auto setting = [this](const char *AItem, const QString &AValue) {
            FDb->InsertSetting(QStringLiteral("Services"), QLatin1String(AItem), AValue);
        };
        setting("QuoteHost", FService->BaseUrl());
        setting("QuoteFallbackHost", UnusedLocalAddress());
        // Quote pages are served under /site, which is why page paths below read
        // /site/quote/<symbol>.
        setting("QuotePageBase", FService->BaseUrl() + "/site");
        setting("RatesHost", FService->BaseUrl());
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, DEFAULT_EXCHANGE) VALUES (1, 'Home', 'GBP', 'L')");
        // BP.L stands at 440 with a high target of 450, so a fetched price of 455 crosses it and
        // should raise one notice.
        FDb->Exec("INSERT INTO WATCH_LIST (SYMBOL_, STOCK_NAME, LAST_, HIGH_TARGET, CURRENCY_CODE, INVESTMENT_TYPE) "
                  "VALUES ('BP.L', 'BP', 440, 450, 'GBp', 2)");
        // SHEL.L has no targets, so its price changes never produce a notice.
        FDb->Exec("INSERT INTO WATCH_LIST (SYMBOL_, STOCK_NAME, LAST_, CURRENCY_CODE, INVESTMENT_TYPE) "
                  "VALUES ('SHEL.L', 'Shell', 2500, 'GBp', 2)");
        // Cursors are opened only after the inserts, so they see both rows.
        FDb->OpenAll();
        FNotices.clear();
        FReportPages.clear();
    }
    // The window goes first because the grabber and frame hold the database module's cursors;
    // destroying the database before them would leave them dangling.
    void cleanup()
    {
        FWindow.reset();
        FService.reset();
        FDb.reset();
    }

    void layoutCommandsAndPanelHeight()
    {
        // The stored height is inserted before the frame exists, and the settings cursor is
        // refreshed so the frame reads 180 when it starts.
        FDb->InsertSetting("WatchList", "PanelInfoHeight", "180");
        FDb->Module().FDTableSETTINGS->Refresh();
        MakeFrame();
        QCOMPARE(FFrame->PanelInfo->height(), 180);
        QCOMPARE(FFrame->PageControlWatchYahoo->currentWidget(), FFrame->TabSheetWatchList);
        QStringList bar;
        for (QAction *a : FFrame->ToolBarWatchList->actions())
            bar << a->text().remove(QLatin1Char('&'));   // without the accelerator mark
        QCOMPARE(bar, (QStringList{ "Reports...", "Add Watch item", "Update Prices", "Delete Watch item" }));
        // The main grid has 15 columns and the second grid 6; column 13 of the main grid is headed
        // Financials.
        QCOMPARE(FFrame->DBGrid6->model()->columnCount(), 15);
        QCOMPARE(FFrame->DBGrid1->model()->columnCount(), 6);
        QCOMPARE(FFrame->DBGrid6->model()->headerData(13, Qt::Horizontal).toString(), QStringLiteral("Financials"));
        // The single-item update action is not visible here, even though it exists; it is
        // triggered from the grid's menu in updatePricesAndTargets.
        QVERIFY(!FFrame->ActionUpdateWatchItemPrice->isVisible());
        for (QAction *a : { FFrame->ActionDeleteWatchItem, FFrame->ActionReports, FFrame->ActionWatchURLAdd, FFrame->ActionUpdateWatchPrices })
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        FFrame->ActionReports->trigger();
        // The Reports action asks for page 3.
        QCOMPARE(FReportPages, QList<int>{ 3 });
        // The notes memo shows the current item's notes and stores what is typed, on leaving it.
        FDb->Exec("UPDATE WATCH_LIST SET NOTES = 'Oil' WHERE SYMBOL_ = 'BP.L'");
        // The memo follows the cursor, so the cursor must re-read the row changed behind its back.
        WatchList().Refresh();
        QCOMPARE(FFrame->DBMemoWatchMemo->toPlainText(), QStringLiteral("Oil"));
        FWindow->activateWindow();
        // Focus changes only take effect in an active window, and the memo stores its text when it
        // loses focus to the grid.
        QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
        FFrame->DBMemoWatchMemo->setFocus();
        FFrame->DBMemoWatchMemo->setPlainText("Oil and gas");
        FFrame->DBGrid6->setFocus();
        QCOMPARE(Stored("NOTES", "BP.L").toString(), QStringLiteral("Oil and gas"));

        // The height is kept only once the user moved the splitter.
        FFrame->DoCloseQuery();
        // Closing without moving the splitter must leave the stored 180 as it was.
        QCOMPARE(FDb->Scalar("SELECT SETTING FROM SYSTEM_SETTINGS WHERE ITEM = 'PanelInfoHeight'").toString(), QStringLiteral("180"));
        FFrame->SplitterWatchList->setSizes({ 300, 220 });
        // setSizes alone does not emit splitterMoved, so the signal is emitted by hand to mark the
        // splitter as moved by the user.
        emit FFrame->SplitterWatchList->splitterMoved(300, 1);
        FFrame->DoCloseQuery();
        QCOMPARE(FDb->Scalar("SELECT SETTING FROM SYSTEM_SETTINGS WHERE ITEM = 'PanelInfoHeight'").toInt(), FFrame->PanelInfo->height());

        // An empty list leaves only adding and updating.
        FDb->Exec("DELETE FROM WATCH_LIST");
        // After the cursor re-reads the empty table, every action that needs a current item must
        // go grey.
        WatchList().Refresh();
        for (QAction *a : { FFrame->ActionDeleteWatchItem, FFrame->ActionReports, FFrame->ActionWatchURLAdd,
                            FFrame->ActionWatchURLOpen, FFrame->ActionUpdateWatchItemPrice })
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(FFrame->ActionAddWatchItem->isEnabled());
        QVERIFY(FFrame->ActionUpdateWatchPrices->isEnabled());
    }

    void addAnItemThroughSearch()
    {
        // Serves a stored quote page at the address the search dialog will load for VOD.L.
        TFakeReply page;
        page.Body = DataFile("quotepages/summary-store.html");
        page.ContentType = "text/html; charset=utf-8";
        FService->SetReply("/site/quote/VOD.L", page);
        // Catches message boxes for the length of the test, recording their texts in Shown and
        // answering from Answers in order.
        TScriptedMessages messages;
        MakeFrame();
        bool searchWasOffered = false;
        // The handler must be registered before the action is triggered, since the trigger blocks
        // while the dialog runs modally.
        WhenModal<TFormEnterWatchItem>([&](TFormEnterWatchItem *ADialog) {
            searchWasOffered = ADialog->ButtonSearch->isEnabled();
            ADialog->EditSymbol->setText("vod");
            ADialog->EditTgHigh->setText("80");
            ADialog->EditTgLow->setText("60");
            // The search dialog's OK is clicked only once the predicate sees it enabled, which
            // happens after the page has loaded and been read.
            WhenModal<TFormWebDataSearch>([](TFormWebDataSearch *ASearch) { ASearch->ButtonOK->click(); },
                                          [](TFormWebDataSearch *ASearch) { return ASearch->ButtonOK->isEnabled(); });
            ADialog->ButtonSearch->click();
            // The typed "vod" has been turned into the full symbol, and the name and notes have
            // been taken from the page.
            QCOMPARE(ADialog->EditSymbol->text(), QStringLiteral("VOD.L"));
            QCOMPARE(ADialog->EditName->text(), QStringLiteral("Vodafone Group Plc"));
            QVERIFY(ADialog->MemoNotes->toPlainText().startsWith("Vodafone provides mobile and fixed services/data"));
            ADialog->ButtonOK->click();
        });
        FFrame->ActionAddWatchItem->trigger();
        QVERIFY(searchWasOffered);
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        QCOMPARE(FSearch->EditURL->text(), FService->BaseUrl() + "/site/quote/VOD.L");
        // The row has the typed targets and the page's figures at once.
        QCOMPARE(Stored("STOCK_NAME", "VOD.L").toString(), QStringLiteral("Vodafone Group Plc"));
        QCOMPARE(Stored("HIGH_TARGET", "VOD.L").toDouble(), 80.0);
        QCOMPARE(Stored("LOW_TARGET", "VOD.L").toDouble(), 60.0);
        // Price and change come from the fetched page (72.5 and -1.2), so the new row already has
        // figures without a separate update.
        QCOMPARE(Stored("LAST_", "VOD.L").toDouble(), 72.5);
        QCOMPARE(Stored("TODAY_CHANGE", "VOD.L").toDouble(), -1.2);
        QCOMPARE(Stored("CURRENCY_CODE", "VOD.L").toString().trimmed(), QStringLiteral("GBp"));
        QCOMPARE(Stored("SECTOR", "VOD.L").toString(), QStringLiteral("Communication Services"));
        QVERIFY(Stored("NOTES", "VOD.L").toString().contains("brand \"Vodafone\" is known"));
        QVERIFY(FBook->QuoteFind("VOD.L"));
        QCOMPARE(WatchList().FieldByName("SYMBOL_").AsString(), QStringLiteral("VOD.L"));

        // Without a search: symbol, name and targets only; a target of 0 is none. A listed symbol is
        // reported and keeps its targets.
        WhenModal<TFormEnterWatchItem>([&](TFormEnterWatchItem *ADialog) {
            ADialog->EditSymbol->setText("bp.l");
            // Emitting editingFinished stands for leaving the box; the lower-case "bp.l" is
            // matched against the existing BP.L.
            emit ADialog->EditSymbol->editingFinished();
            ADialog->EditTgHigh->setText("999");
            ADialog->ButtonOK->click();
        });
        FFrame->ActionAddWatchItem->trigger();
        QCOMPARE(messages.Shown, QStringList{ "BP.L is already in your watch list" });
        messages.Shown.clear();
        // The typed 999 was discarded, and BP.L keeps its high target of 450.
        QCOMPARE(Stored("HIGH_TARGET", "BP.L").toDouble(), 450.0);
        WhenModal<TFormEnterWatchItem>([&](TFormEnterWatchItem *ADialog) {
            ADialog->EditSymbol->setText("tsco.l");
            ADialog->EditName->setText("Tesco");
            ADialog->ButtonOK->click();
        });
        FFrame->ActionAddWatchItem->trigger();
        QCOMPARE(Stored("STOCK_NAME", "TSCO.L").toString(), QStringLiteral("Tesco"));
        // No target was typed and there was no search, so both the target and the price stay null.
        QVERIFY(Stored("HIGH_TARGET", "TSCO.L").isNull());
        QVERIFY(Stored("LAST_", "TSCO.L").isNull());
        QVERIFY(FBook->QuoteFind("TSCO.L"));
    }

    void targetBoxesTakeNumbersOnly()
    {
        TScriptedMessages messages;
        MakeFrame();
        WhenModal<TFormEnterWatchItem>([&](TFormEnterWatchItem *ADialog) {
            ADialog->EditSymbol->setText("X.L");
            ADialog->EditTgLow->setText("ten");
            ADialog->ButtonOK->setFocus();
            // Leaving the box with text that is not a number brings up a message and puts focus
            // back in the box, which QTRY_COMPARE waits for.
            emit ADialog->EditTgLow->editingFinished();   // leaving the box
            QTRY_COMPARE(ADialog->focusWidget(), ADialog->EditTgLow);
            ADialog->ButtonOK->click();       // refused too
            ADialog->ButtonCancel->click();
        });
        FFrame->ActionAddWatchItem->trigger();
        // One message comes from leaving the box and one from pressing OK; after Cancel no row is
        // added, so the count stays 2.
        QCOMPARE(messages.Shown, (QStringList{ "Please enter a valid price (number)", "Please enter a valid price (number)" }));
        QCOMPARE(Count("WATCH_LIST"), 2);
    }

    void updatePricesAndTargets()
    {
        FService->SetReply("/v7/finance/options/BP.L", TFakeReply::Json(Reply(455, 15)));
        FService->SetReply("/v7/finance/options/SHEL.L", TFakeReply::Json(Reply(2550, 50)));
        MakeFrame();
        // SHEL.L is made the current row so the test can check that a full run leaves the cursor
        // where it was.
        QVERIFY(WatchList().Locate("SYMBOL_", "SHEL.L"));
        QList<bool> enabledDuringRun;
        // Called once for each request; with two rows the run sends two requests, and any of the
        // four actions enabled at that moment would record true.
        FService->OnRequest = [&](const TFakeRequest &) {
            enabledDuringRun << (FConflict->isEnabled() || FFrame->ActionUpdateWatchPrices->isEnabled()
                                 || FFrame->ActionAddWatchItem->isEnabled() || FFrame->ActionDeleteWatchItem->isEnabled());
        };
        // A price's tooltip tells when it was fetched.
        const auto lastTip = [this](const QString &ASymbol) {
            // Column 0 holds the symbol and column 4 the price, whose tooltip is read here.
            const QAbstractItemModel *model = FFrame->findChild<QTableView *>("DBGrid6")->model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, 0).data().toString() == ASymbol)
                    return model->index(row, 4).data(Qt::ToolTipRole).toString();
            return QString();
        };
        QCOMPARE(lastTip("BP.L"), QStringLiteral("Price not fetched from the quote service yet"));
        FFrame->ActionUpdateWatchPrices->trigger();
        QVERIFY2(lastTip("BP.L").startsWith("Price updated "), qPrintable(lastTip("BP.L")));
        QCOMPARE(enabledDuringRun, (QList<bool>{ false, false }));
        QVERIFY(FConflict->isEnabled());
        QVERIFY(FFrame->ActionUpdateWatchPrices->isEnabled());
        QCOMPARE(Stored("LAST_", "BP.L").toDouble(), 455.0);
        QCOMPARE(Stored("TODAY_CHANGE", "SHEL.L").toDouble(), 50.0);
        QCOMPARE(WatchList().FieldByName("SYMBOL_").AsString(), QStringLiteral("SHEL.L"));
        // Only BP.L crossed a target (455 is above 450), so the single notice names it.
        QCOMPARE(FNotices, QList<QStringList>{ { "1 target reached: BP.L above 450.00" } });
        QVERIFY(FProgress->isHidden());

        // One item alone, from the grid's menu.
        FService->SetReply("/v7/finance/options/SHEL.L", TFakeReply::Json(Reply(2600, 100)));
        FFrame->ActionUpdateWatchItemPrice->trigger();
        QCOMPARE(Stored("LAST_", "SHEL.L").toDouble(), 2600.0);
        QCOMPARE(Stored("LAST_", "BP.L").toDouble(), 455.0);
    }

    void stopDuringARunWritesNothing()
    {
        FService->SetReply("/v7/finance/options/BP.L", TFakeReply::Json(Reply(455, 15)));
        FService->SetReply("/v7/finance/options/SHEL.L", TFakeReply::Json(Reply(2550, 50)));
        TScriptedMessages messages;
        // The only scripted answer is Yes to the stop prompt.
        messages.Answers = { mrYes };
        MakeFrame();
        // Pressing Close on the progress dialog at the first request interrupts the run before any
        // reply is handled.
        FService->OnRequest = [this](const TFakeRequest &) { FProgress->ButtonClose->click(); };
        FFrame->ActionUpdateWatchPrices->trigger();
        QCOMPARE(messages.Shown, QStringList{ "Stop updating prices?" });
        QCOMPARE(Stored("LAST_", "BP.L").toDouble(), 440.0);
        QCOMPARE(Stored("LAST_", "SHEL.L").toDouble(), 2500.0);
        // The stopped run still reports once, with no crossings, and the stored prices keep their
        // seeded values.
        QCOMPARE(FNotices, QList<QStringList>{ QStringList() });
    }

    void deleteAsksFirst()
    {
        TScriptedMessages messages;
        // Answers are used in order: Cancel refuses the action's delete, and Yes accepts the one
        // from the Delete key.
        messages.Answers = { mrCancel, mrYes };
        MakeFrame();
        FFrame->ActionDeleteWatchItem->trigger();
        QCOMPARE(Count("WATCH_LIST"), 2);
        QTest::keyClick(FFrame->DBGrid6, Qt::Key_Delete);
        // Both prompts name BP because the cursor is on the first row throughout.
        QCOMPARE(messages.Shown, (QStringList{ "Confirm that you want to delete Watch Item: BP", "Confirm that you want to delete Watch Item: BP" }));
        QCOMPARE(Count("WATCH_LIST"), 1);
        QVERIFY(FBook->QuoteFind("BP.L"));   // the quote stays in the book until the next start
    }

    void linksOfTheCurrentItem()
    {
        TScriptedMessages messages;
        TOpenedUrls opened;
        MakeFrame();
        QVERIFY(WatchList().Locate("SYMBOL_", "SHEL.L"));
        auto add = [&](const QString &ADescription, const QString &AURL) {
            // Each link is added through the dialog for the current item, SHEL.L, and OK stays
            // disabled until both a description and a URL are given.
            WhenModal<TFormAddURL>([=](TFormAddURL *ADialog) {
                QCOMPARE(ADialog->StaticTextSymbol->text(), QStringLiteral("SHEL.L"));
                QCOMPARE(ADialog->StaticTextStockName->text(), QStringLiteral("Shell"));
                QVERIFY(ADialog->URL().isEmpty());
                QVERIFY(!ADialog->ButtonOK->isEnabled());
                ADialog->ComboBoxDescription->setEditText(ADescription);
                QVERIFY(!ADialog->ButtonOK->isEnabled());
                ADialog->EditURL->setText(AURL);
                ADialog->ButtonOK->click();
            });
            FFrame->ActionWatchURLAdd->trigger();
        };
        add("Company web site", "https://shell.example");
        add("Broker research page", "https://broker.example/shel");
        QCOMPARE(Count("URLS"), 2);
        QCOMPARE(FFrame->DBGrid10->model()->rowCount(), 2);

        // Editing into a description in use is refused in the dialog, which stays open.
        FDb->Module().FDTableWATCHLISTURLS->Locate("DESCRIPTION", "Broker research page");
        WhenModal<TFormAddURL>([&](TFormAddURL *ADialog) {
            QCOMPARE(ADialog->Description(), QStringLiteral("Broker research page"));
            ADialog->ComboBoxDescription->setEditText("Company web site");
            ADialog->ButtonOK->click();
            // A clash with a description already used for this symbol shows a message, and the
            // dialog stays open for another try.
            QVERIFY(ADialog->isVisible());
            ADialog->ComboBoxDescription->setEditText("Broker note");
            ADialog->ButtonOK->click();
        });
        FFrame->ActionWatchURLEdit->trigger();
        QCOMPARE(messages.Shown, QStringList{ "SHEL.L already has a link described as \"Company web site\"; please choose another description" });
        QCOMPARE(FDb->Scalar("SELECT URL FROM URLS WHERE DESCRIPTION = 'Broker note'").toString(), QStringLiteral("https://broker.example/shel"));

        // Opening goes to the desktop; a double-click opens too.
        FFrame->ActionWatchURLOpen->trigger();
        QCOMPARE(opened.Urls, QStringList{ "https://broker.example/shel" });
        FDb->Module().FDTableWATCHLISTURLS->Locate("DESCRIPTION", "Company web site");
        // The double-click is emitted on the grid's current index, which the Locate just above set
        // to the company site.
        emit FFrame->DBGrid10->doubleClicked(FFrame->DBGrid10->currentIndex());
        QCOMPARE(opened.Urls.size(), 2);
        FFrame->ActionWatchURLDelete->trigger();
        QCOMPARE(Count("URLS"), 1);
        // Another item has its own links.
        QVERIFY(WatchList().Locate("SYMBOL_", "BP.L"));
        // The link grid follows the current watch item, and BP.L has no links.
        QCOMPARE(FFrame->DBGrid10->model()->rowCount(), 0);
    }

    void quotePageFollowsTheCurrentItem()
    {
        MakeFrame();
        // Showing the quote tab makes the address box and the page follow the current item.
        FFrame->PageControlWatchYahoo->setCurrentWidget(FFrame->TabSheetWatchYahoo);
        QCOMPARE(FFrame->EditWatchURL->text(), FService->BaseUrl() + "/site/quote/BP.L");
        QVERIFY(WatchList().Locate("SYMBOL_", "SHEL.L"));
        QCOMPARE(FFrame->EditWatchURL->text(), FService->BaseUrl() + "/site/quote/SHEL.L");
        // Waits up to 20 s for the page load to reach the fake server exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(FService->RequestCount("/site/quote/SHEL.L"), 1, 20000);
        QVERIFY(WatchList().Locate("SYMBOL_", "SHEL.L"));   // the same row again: no reload
        WatchList().Refresh();
        QTest::qWait(300);
        // Locating the same row and refreshing must not reload the page; the 300 ms wait gives a
        // stray request time to show up.
        QCOMPARE(FService->RequestCount("/site/quote/SHEL.L"), 1);
        // Not shown on the list page.
        FFrame->PageControlWatchYahoo->setCurrentWidget(FFrame->TabSheetWatchList);
        QVERIFY(WatchList().Locate("SYMBOL_", "BP.L"));
        // While the list tab is shown, moving to BP.L leaves the page's symbol at SHEL.L.
        QCOMPARE(FFrame->WatchGraphSymbol(), QStringLiteral("SHEL.L"));
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWatchListFrame)
#include "tst_watchlistframe.moc"
