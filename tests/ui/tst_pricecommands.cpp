#include "FakeHttpServer.h"
#include "FakeQuoteService.h"
#include "MainWindowSetUp.h"
#include "TestDatabase.h"
#include "marketdata/QuoteGrabberBase.h"
#include "ui/marketdata/UpdatePricesProgressDlg.h"
#include "ui/main/MainForm.h"
#include "ui/main/MainFormOptions.h"
#include "ui/options/OptionsDlg.h"
#include "ui/store/CursorModel.h"
#include "options/ViewFilter.h"
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

// The main window's price commands against a fake quote service.
class TestPriceCommands : public TMainWindowTest
{
    Q_OBJECT

    std::unique_ptr<TFakeHttpServer> FService;

    QVariant Stored(const QString &AColumn, const QString &ASymbol)
    {
        return FDb->Scalar(QStringLiteral("SELECT %1 FROM POSITIONS WHERE SYMBOL_ = '%2'").arg(AColumn, ASymbol));
    }
    int Written() { return FDb->Scalar("SELECT COUNT(*) FROM POSITIONS WHERE LAST_ IS NOT NULL").toInt(); }
    void Quote(const QString &ASymbol, const QString &ACurrency, double APrice)
    {
        FService->SetReply("/v7/finance/options/" + ASymbol,
                           TFakeReply::Json(QStringLiteral(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"N",)"
                                                           R"("currency":"%1","regularMarketPrice":%2,"regularMarketChange":2,"forwardPE":8}}]}})")
                                                .arg(ACurrency).arg(APrice).toUtf8()));
    }
    std::unique_ptr<TFormKivoPorfolioMain> Show()
    {
        return TMainWindowTest::Show([](TFormKivoPorfolioMain &AForm) { AForm.QuoteGrabber->SetRequestTimeout(2000); });
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FService = std::make_unique<TFakeHttpServer>();
        const QString nowhere = UnusedLocalAddress();
        Setting("Services", "RatesHost", FService->BaseUrl());
        Setting("Services", "QuoteHost", FService->BaseUrl());
        Setting("Services", "QuoteFallbackHost", nowhere);
        Setting("Services", "QuoteCookieHost", nowhere);
        Setting("Services", "IndexPageBase", nowhere);
        Setting("Services", "QuotePageBase", nowhere);
        Setting("Settings", "LocalCurrencyCode", "GBP");
        Setting("Settings", "ViewFilter", "1");
        Setting("Settings", "AfterPageLoadInterval", "1500");
        FService->SetReply("/latest?base=GBP", TFakeReply::Json(R"({"date":"2024-05-17","rates":{"USD":1.25}})"));
        FService->SetReply("/latest?base=USD", TFakeReply::Json(R"({"rates":{"GBP":0.8}})"));
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, DEFAULT_EXCHANGE) VALUES (1, 'Home', 'GBP', 'L')");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (2, 'Abroad', 'USD')");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE) VALUES (1, 'VOD', 100, 'GBp')");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE, INVESTMENT_TYPE) VALUES (1, 'FLAT', 1, 'GBP', 1)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE) VALUES (2, 'IBM', 2, 'USD')");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, CURRENCY_CODE) VALUES (2, 'MSFT', 3, 'USD')");
        Quote("VOD.L", "GBp", 72);
        Quote("IBM", "USD", 190);
        Quote("MSFT", "USD", 410);
    }
    void cleanup()
    {
        FService.reset();
        FDb.reset();
    }

    void updatePricesWritesEveryPosition()
    {
        TScriptedMessages messages;
        auto form = Show();
        TDataModulePortfolo &m = FDb->Module();
        QVERIFY(m.FDTablePORTFOLIOS->Locate("ID", 2));
        QVERIFY(m.FDTablePOSITIONS->Locate("SYMBOL_", "MSFT"));
        // Stands in for the positions rule that values a row from its new price.
        m.FDTablePOSITIONS->BeforePost = [](TTableCursor &ADataSet) {
            ADataSet.FieldByName("MARKET_VALUE").SetAsFloat(ADataSet.FieldByName("LAST_").AsFloat());
        };
        QList<bool> enabledDuringRun;
        FService->OnRequest = [&](const TFakeRequest &ARequest) {
            if (ARequest.Path.startsWith("/v7/"))
                enabledDuringRun << (form->ActionUpdatePrices->isEnabled() || form->ActionUpdatePositionPrice->isEnabled()
                                     || form->ActionRecalculateTotals->isEnabled() || form->ActionRestoreData->isEnabled());
        };
        QVERIFY(form->ActionUpdatePrices->isEnabled());
        form->ActionUpdatePrices->trigger();
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        QCOMPARE(enabledDuringRun, (QList<bool>{ false, false, false }));
        QCOMPARE(Stored("LAST_", "VOD").toDouble(), 72.0);
        QCOMPARE(Stored("TODAY_CHANGE", "VOD").toDouble(), 2.0);   // 100 x 2p
        QCOMPARE(Stored("FWD_PE", "IBM").toDouble(), 8.0);
        QCOMPARE(Stored("LAST_", "MSFT").toDouble(), 410.0);
        QVERIFY(Stored("LAST_", "FLAT").isNull());
        QVERIFY(form->FormUpdatePricesProgressDlg->isHidden());
        for (QAction *a : { form->ActionUpdatePrices, form->ActionUpdatePositionPrice, form->ActionRecalculateTotals, form->ActionRestoreData })
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QCOMPARE(form->QuoteGrabber->AfterPageLoadInterval(), 1000);
        QCOMPARE(m.FDTablePOSITIONS->Filter(), PositionFilterText(1));
        QCOMPARE(m.FDTablePORTFOLIOS->FieldByName("ID").AsInteger(), 2);
        QCOMPARE(m.FDTablePOSITIONS->FieldByName("SYMBOL_").AsString(), QStringLiteral("MSFT"));
        QCOMPARE(form->PageControlSummaryTransactions->currentIndex(), 0);
        // The totals follow: 72 in pounds, 190 + 410 dollars at 1.25 to the pound.
        QCOMPARE(form->LabelValue->text(), QStringLiteral("552.00"));
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Prices: 3 updated, 1 skipped (manual), 0 failed"));
        QVERIFY(form->LabelRatesDate->isHidden());
    }

    // Against a stand-in that enforces the service's session cookie and token, F5 fills every price.
    void updatePricesWithTheServicesSession()
    {
        TScriptedMessages messages;
        TFakeHttpServer quotes;
        TFakeQuoteService service(quotes);
        service.SetQuote("VOD.L", FakeQuoteReply("GBp", 72, 2));
        service.SetQuote("IBM", FakeQuoteReply("USD", 190, 2));
        service.SetQuote("MSFT", FakeQuoteReply("USD", 410, 2));
        FDb->Exec(QStringLiteral("UPDATE SYSTEM_SETTINGS SET SETTING = '%1' WHERE ITEM = 'QuoteHost'").arg(quotes.BaseUrl()));
        FDb->Exec(QStringLiteral("UPDATE SYSTEM_SETTINGS SET SETTING = '%1' WHERE ITEM = 'QuoteCookieHost'").arg(service.CookieHostUrl()));
        auto form = Show();
        form->ActionUpdatePrices->trigger();
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        QCOMPARE(Written(), 3);
        QCOMPARE(Stored("LAST_", "MSFT").toDouble(), 410.0);
        QCOMPARE(service.Handshakes, 1);
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Prices: 3 updated, 1 skipped (manual), 0 failed"));
    }

    // A run where quotes fail does not end silently.
    void failedRunSaysSo()
    {
        TScriptedMessages messages;
        FService->SetReply("/v7/finance/options/IBM", TFakeReply::Json("busy", 503));
        auto form = Show();
        form->ActionUpdatePrices->trigger();
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Prices: 2 updated, 1 skipped (manual), 1 failed"));
        QVERIFY(form->FormUpdatePricesProgressDlg->isVisible());
        QVERIFY(form->FormUpdatePricesProgressDlg->MemoProgress->toPlainText().contains("Failed: IBM ("));
        QVERIFY(Stored("LAST_", "IBM").isNull());
        QCOMPARE(Stored("LAST_", "MSFT").toDouble(), 410.0);

        QVERIFY(FDb->Module().FDTablePORTFOLIOS->Locate("ID", 2));
        QVERIFY(FDb->Module().FDTablePOSITIONS->Locate("SYMBOL_", "IBM"));
        form->ActionUpdatePositionPrice->trigger();
        QVERIFY2(form->statusBar()->currentMessage().startsWith("Price of IBM not updated: ")
                     && form->statusBar()->currentMessage().contains("HTTP 503"),
                 qPrintable(form->statusBar()->currentMessage()));
    }

    // Offline, the totals come from the last stored rates, and the status bar says how old they are.
    void totalsFromStoredRatesOffline()
    {
        TScriptedMessages messages;
        {
            auto online = Show();
            QCOMPARE(online->LabelValue->text(), QStringLiteral(".00"));
            online->ActionUpdatePrices->trigger();
            // 100 x 72p, and 2 x 190 + 3 x 410 dollars at 1.25 to the pound.
            QCOMPARE(online->LabelValue->text(), QStringLiteral("1,360.00"));
            online->close();
        }
        FDb->Exec(QStringLiteral("UPDATE SYSTEM_SETTINGS SET SETTING = '%1' WHERE ITEM = 'RatesHost'").arg(UnusedLocalAddress()));
        auto offline = Show();
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        QCOMPARE(offline->LabelValue->text(), QStringLiteral("1,360.00"));
        QVERIFY(offline->LabelRatesDate->isVisible());
        QCOMPARE(offline->LabelRatesDate->text(), QStringLiteral("Exchange rates from 17/05/2024"));
        QVERIFY(!offline->statusBar()->currentMessage().contains("unavailable"));
    }

    // Each price says when it was fetched; one older than the chosen days is marked.
    void priceAges()
    {
        TScriptedMessages messages;
        auto form = Show();
        CreateFormOptions(*form);
        form->ActionUpdatePrices->trigger();
        TDataModulePortfolo &m = FDb->Module();
        QVERIFY(m.FDTablePORTFOLIOS->Locate("ID", 1));
        auto *model = qobject_cast<TCursorModel *>(form->DBGrid1->model());
        int lastColumn = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->Columns()[c].FieldName == "LAST_")
                lastColumn = c;
        auto cell = [&](const QString &ASymbol) {
            const bool found = m.FDTablePOSITIONS->Locate("SYMBOL_", ASymbol);
            return found ? model->index(m.FDTablePOSITIONS->CurrentRow(), lastColumn) : QModelIndex();
        };
        const QModelIndex vod = cell("VOD");
        QVERIFY2(vod.data(Qt::ToolTipRole).toString().startsWith("Price updated "), qPrintable(vod.data(Qt::ToolTipRole).toString()));
        QCOMPARE(vod.data(TCursorModel::MarkRole).toBool(), false);
        QCOMPARE(cell("FLAT").data(Qt::ToolTipRole).toString(), QStringLiteral("Price entered by hand"));

        FDb->Exec("UPDATE PRICE_UPDATES SET UPDATED_AT = DATEADD(-8 DAY TO CURRENT_TIMESTAMP) WHERE SYMBOL_ = 'VOD'");
        form->QuoteGrabber->PriceTimes().Load();
        QCOMPARE(cell("VOD").data(TCursorModel::MarkRole).toBool(), true);
        // A longer limit chosen in Options takes the mark away.
        FormOptions->SpinEditStalePriceDays->setValue(10);
        QVERIFY(FormOptions->ButtonApply->isEnabled());
        FormOptions->ButtonApplyClick();
        QCOMPARE(cell("VOD").data(TCursorModel::MarkRole).toBool(), false);
        QCOMPARE(FDb->Scalar("SELECT SETTING FROM SYSTEM_SETTINGS WHERE ITEM = 'StalePriceDays'").toString(), QStringLiteral("10"));
        ::Preferences().StalePriceDays = 7;
        RestorePreferences();
        QCOMPARE(::Preferences().StalePriceDays, 10);
    }

    // Stop ends the request in flight, and F5 is at hand again at once.
    void stoppedRunWritesNothing()
    {
        TScriptedMessages messages;
        messages.Answers = { mrYes };
        auto form = Show();
        form->QuoteGrabber->SetRequestTimeout(60000);
        FService->SetReply("/v7/finance/options/IBM", TFakeReply::Hang());
        FService->OnRequest = [&](const TFakeRequest &ARequest) {
            if (ARequest.Path == "/v7/finance/options/IBM")
                QTimer::singleShot(100, form.get(), [&] {
                    form->FormUpdatePricesProgressDlg->findChild<QPushButton *>("ButtonClose")->click();
                });
        };
        form->ActionUpdatePrices->trigger();
        QCOMPARE(messages.Shown, QStringList{ "Stop updating prices?" });
        QCOMPARE(Written(), 0);
        QVERIFY(form->ActionUpdatePrices->isEnabled());
        QVERIFY(!form->QuoteGrabber->QuoteFind("IBM")->UpdateSuccess);
        QCOMPARE(FService->RequestCount("/v7/finance/options/IBM"), 1);
        QVERIFY(FService->RequestCount("/v7/finance/options/MSFT") == 0);
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Price update stopped"));
    }

    void updateOnePosition()
    {
        TScriptedMessages messages;
        auto form = Show();
        TDataModulePortfolo &m = FDb->Module();
        QVERIFY(m.FDTablePORTFOLIOS->Locate("ID", 2));
        QVERIFY(m.FDTablePOSITIONS->Locate("SYMBOL_", "IBM"));
        form->ActionUpdatePositionPrice->trigger();
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        QCOMPARE(Stored("LAST_", "IBM").toDouble(), 190.0);
        QCOMPARE(Written(), 1);
        QVERIFY(form->FormUpdatePricesProgressDlg->isHidden());
        QCOMPARE(form->FormUpdatePricesProgressDlg->MemoProgress->toPlainText(), QStringLiteral("IBM Price 190 Change 2"));
        QVERIFY(form->ActionUpdatePrices->isEnabled());
    }
};

QTEST_MAIN(TestPriceCommands)
#include "tst_pricecommands.moc"
