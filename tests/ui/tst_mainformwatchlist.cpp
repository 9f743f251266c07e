#include "DataFiles.h"
#include "FakeHttpServer.h"
#include "MainWindowSetUp.h"
#include "ModalDriver.h"
#include "TestDatabase.h"
#include "marketdata/QuoteGrabberBase.h"
#include "ui/marketdata/TargetNoticeDlg.h"
#include "ui/marketdata/UpdatePricesProgressDlg.h"
#include "ui/marketdata/WatchListFrame.h"
#include "ui/marketdata/WebDataSearchDlg.h"
#include "ui/portfolio/AddURLDlg.h"
#include "ui/portfolio/CellPainter.h"
#include "ui/reports/ReportsDlg.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {
QByteArray Reply(double APrice)
{
    return QStringLiteral(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"N","currency":"GBp",)"
                          R"("regularMarketPrice":%1,"regularMarketChange":1}}]}})")
        .arg(APrice).toUtf8();
}
} // namespace

// The main window's watch-list tab, research links of positions, symbol search and target notice.
class TestMainFormWatchList : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TFakeHttpServer> FService;

    void Setting(const QString &ASection, const QString &AItem, const QString &AValue) { FDb->InsertSetting(ASection, AItem, AValue); }
    std::unique_ptr<TFormKivoPorfolioMain> Show()
    {
        FDb->Module().FDConnection1->Close();
        auto form = NewMainWindow(FDb->Module());
        form->show();
        form->QuoteGrabber->SetRequestTimeout(2000);
        form->WatchListGrabber->SetRequestTimeout(2000);
        return form;
    }
    static QStringList Captions(QMenu *AMenu)
    {
        QStringList captions;
        for (QAction *a : AMenu->actions())
            captions << a->text().remove(QLatin1Char('&'));   // without the accelerator mark
        return captions;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FService = std::make_unique<TFakeHttpServer>();
        Setting("Services", "RatesHost", FService->BaseUrl());
        Setting("Services", "QuoteHost", FService->BaseUrl());
        Setting("Services", "QuoteFallbackHost", UnusedLocalAddress());
        Setting("Services", "IndexPageBase", UnusedLocalAddress());
        Setting("Services", "QuotePageBase", FService->BaseUrl() + "/site");
        Setting("Settings", "LocalCurrencyCode", "GBP");
        FService->SetReply("/latest?base=GBP", TFakeReply::Json(R"({"rates":{"USD":1.25}})"));
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, DEFAULT_EXCHANGE) VALUES (1, 'Home', 'GBP', 'L')");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, CURRENCY_CODE, LAST_, HIGH_TARGET) "
                  "VALUES (1, 'VOD.L', 'Vodafone', 100, 'GBp', 70, 80)");
        FDb->Exec("INSERT INTO WATCH_LIST (SYMBOL_, STOCK_NAME, LAST_, LOW_TARGET, CURRENCY_CODE) VALUES ('BP.L', 'BP', 460, 450, 'GBp')");
    }
    void cleanup()
    {
        FService.reset();
        FDb.reset();
    }

    void watchListTabAndItsMenu()
    {
        TScriptedMessages messages;
        auto form = Show();
        QVERIFY(!form->FrameWatchList);
        QVERIFY(!form->MenuItemAddWatchItem->isEnabled());
        form->PageControl1->setCurrentWidget(form->TabSheetWatch);
        TFrameWatchList *frame = form->FrameWatchList;
        QVERIFY(frame);
        QVERIFY(form->MenuWatchList->menuAction()->isVisible());
        QCOMPARE(Captions(form->MenuWatchList), (QStringList{ "Add Watch item", "Delete Watch item", "Update Prices" }));
        QCOMPARE(form->MenuWatchList->actions().first(), frame->ActionAddWatchItem);
        QCOMPARE(frame->DBGrid6->model()->rowCount(), 1);
        QCOMPARE(frame->DBGrid6->itemDelegate(), form->CellPainter());
        // Reports opens the export dialog on its watch-list page.
        int page = -1;
        WhenModal<TFormReports>([&](TFormReports *ADialog) {
            page = ADialog->PageControlReports->currentIndex();
            ADialog->ButtonClose->click();
        });
        frame->ActionReports->trigger();
        QCOMPARE(page, int(TFormReports::pgWatchList));
        // A second visit keeps the view.
        form->PageControl1->setCurrentIndex(0);
        form->PageControl1->setCurrentWidget(form->TabSheetWatch);
        QCOMPARE(form->FrameWatchList, frame);

        // The watch list's run keeps the portfolio's run off, and the other way round.
        FService->SetReply("/v7/finance/options/BP.L", TFakeReply::Json(Reply(440)));
        FService->SetReply("/v7/finance/options/VOD.L", TFakeReply::Json(Reply(75)));
        QList<bool> enabled;
        FService->OnRequest = [&](const TFakeRequest &ARequest) {
            enabled << (ARequest.Path.endsWith("BP.L") ? form->ActionUpdatePrices->isEnabled() || form->ActionRestoreData->isEnabled()
                                                      : frame->ActionUpdateWatchPrices->isEnabled());
        };
        form->MenuWatchList->actions().last()->trigger();
        form->ActionUpdatePrices->trigger();
        QCOMPARE(enabled, (QList<bool>{ false, false }));
        QVERIFY(form->ActionUpdatePrices->isEnabled());
        QVERIFY(frame->ActionUpdateWatchPrices->isEnabled());
        QCOMPARE(FDb->Scalar("SELECT LAST_ FROM WATCH_LIST").toDouble(), 440.0);
        // The low target was reached by the watch list's run; the notice lists it.
        QCOMPARE(form->FormTargetNotice->LabelTargets->text(), QStringLiteral("1 target reached: BP.L below 450.00"));

        // The panel's height is kept at close once the splitter moved.
        frame->SplitterWatchList->setSizes({ 200, 260 });
        emit frame->SplitterWatchList->splitterMoved(200, 1);
        form->close();
        QCOMPARE(FDb->Scalar("SELECT SETTING FROM SYSTEM_SETTINGS WHERE ITEM = 'PanelInfoHeight'").toInt(), frame->PanelInfo->height());
    }

    void targetNoticeOfThePortfolioRun()
    {
        TScriptedMessages messages;
        FService->SetReply("/v7/finance/options/VOD.L", TFakeReply::Json(Reply(81)));
        auto form = Show();
        form->ActionUpdatePrices->trigger();
        QVERIFY(form->FormTargetNotice->isVisible());
        QVERIFY(!form->FormTargetNotice->isModal());
        QCOMPARE(form->FormTargetNotice->LabelTargets->text(), QStringLiteral("1 target reached: VOD.L above 80.00"));
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("1 target reached"));
        // Once reached, the next update at a higher price says nothing more.
        form->FormTargetNotice->close();
        form->statusBar()->clearMessage();
        FService->SetReply("/v7/finance/options/VOD.L", TFakeReply::Json(Reply(90)));
        form->ActionUpdatePrices->trigger();
        QVERIFY(!form->FormTargetNotice->isVisible());
        // The status bar keeps the run's counts.
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Prices: 1 updated, 0 skipped (manual), 0 failed"));
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
    }

    void noticeTurnedOffStillCounts()
    {
        TScriptedMessages messages;
        Setting("Settings", "TargetAlerts", "No");
        FService->SetReply("/v7/finance/options/VOD.L", TFakeReply::Json(Reply(81)));
        auto form = Show();
        QVERIFY(form->DBGrid1->model()->rowCount() > 0);
        form->ActionUpdatePositionPrice->trigger();
        QCOMPARE(FDb->Scalar("SELECT LAST_ FROM POSITIONS").toDouble(), 81.0);
        QVERIFY(!form->FormTargetNotice->isVisible());
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("1 target reached"));
    }

    void linksOfAPosition()
    {
        TScriptedMessages messages;
        auto form = Show();
        for (QAction *a : { form->ActionPositionURLAdd, form->ActionPositionURLEdit, form->ActionPositionURLDelete,
                            form->ActionPositionURLOpen, form->ActionPositionUrlCopyToClipboard })
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QCOMPARE(form->ActionPositionURLAdd->toolTip(), QStringLiteral("Add a Web URL"));
        WhenModal<TFormAddURL>([](TFormAddURL *ADialog) {
            QCOMPARE(ADialog->StaticTextSymbol->text(), QStringLiteral("VOD.L"));
            ADialog->ComboBoxDescription->setEditText("Company web site");
            ADialog->EditURL->setText("https://vodafone.example");
            ADialog->ButtonOK->click();
        });
        form->ActionPositionURLAdd->trigger();
        QCOMPARE(FDb->Scalar("SELECT URL FROM URLS WHERE SYMBOL_ = 'VOD.L'").toString(), QStringLiteral("https://vodafone.example"));
        QCOMPARE(form->DBGridURLs->model()->columnCount(), 1);
        QCOMPARE(form->DBGridURLs->model()->rowCount(), 1);
        QVERIFY(form->DBGridURLs->horizontalHeader()->isHidden());
        QCOMPARE(form->FormAddURL->parent(), form.get());   // one dialog, made once
    }

    void searchFailureSaysSoInTheStatusBar()
    {
        TScriptedMessages messages;
        auto form = Show();
        QCOMPARE(form->WatchListGrabber->SearchTIDNDlg(), form->FormWebDataSearch);
        QCOMPARE(form->QuoteGrabber->SearchTIDNDlg(), form->FormWebDataSearch);
        QCOMPARE(form->FormWebDataSearch->ValidURL(), FService->BaseUrl() + "/site/quote/");
        // The page of an unknown symbol has no quote data and the service does not know it.
        WhenModal<TFormWebDataSearch>([](TFormWebDataSearch *ADialog) { ADialog->ButtonOK->click(); },
                                      [](TFormWebDataSearch *ADialog) { return ADialog->ButtonOK->isEnabled(); });
        QVERIFY(!form->WatchListGrabber->SearchStockQuote("NOPE", true, "GBP"));
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("No quote found for NOPE.L"));
    }
};

QTEST_MAIN(TestMainFormWatchList)
#include "tst_mainformwatchlist.moc"
