#include "FakeHttpServer.h"
#include "MainWindowSetUp.h"
#include "TestDatabase.h"
#include "marketdata/QuoteGrabberBase.h"
#include "ui/marketdata/UpdatePricesProgressDlg.h"
#include "ui/main/MainForm.h"
#include "options/ViewFilter.h"
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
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
        Setting("Services", "IndexPageBase", nowhere);
        Setting("Services", "QuotePageBase", nowhere);
        Setting("Settings", "LocalCurrencyCode", "GBP");
        Setting("Settings", "ViewFilter", "1");
        Setting("Settings", "AfterPageLoadInterval", "1500");
        FService->SetReply("/latest?base=GBP", TFakeReply::Json(R"({"rates":{"USD":1.25}})"));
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
    }

    void stoppedRunWritesNothing()
    {
        TScriptedMessages messages;
        messages.Answers = { mrYes };
        auto form = Show();
        FService->OnRequest = [&](const TFakeRequest &ARequest) {
            if (ARequest.Path == "/v7/finance/options/IBM")
                form->FormUpdatePricesProgressDlg->findChild<QPushButton *>("ButtonClose")->click();
        };
        form->ActionUpdatePrices->trigger();
        QCOMPARE(messages.Shown, QStringList{ "Stop updating prices?" });
        QCOMPARE(Written(), 0);
        QVERIFY(form->ActionUpdatePrices->isEnabled());
        QVERIFY(form->QuoteGrabber->QuoteFind("IBM")->UpdateSuccess);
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
