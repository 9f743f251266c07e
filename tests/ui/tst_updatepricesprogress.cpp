/*
 * Tests the update-prices progress dialog by running a quote grabber's price update against a fake
 * quote service. init makes a new server set up as the quote host, a new dialog and a grabber
 * wired to report to it, while the database lasts the whole test case. Fill loads symbols S0, S1
 * and so on, each with a JSON reply priced at 10, and OnRequest hooks let a test act in the middle
 * of a run, such as clicking Stop or closing the window. The tests check the bar, the log, the
 * summary and when the window closes.
 */
#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "marketdata/QuoteGrabber.h"
#include "ui/marketdata/UpdatePricesProgressDlg.h"
#include "store/Settings.h"
#include "ui/marketdata/QuotePageText.h"
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWebEngineView>
#include <QtTest>

// The progress dialog of update runs, driven by a run against a fake quote service.
class TestUpdatePricesProgress : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    // Made in init and deleted in cleanup, book first, then dialog, then server.
    TFakeHttpServer *FQuotes = nullptr;
    TFormUpdatePricesProgressDlg *FDialog = nullptr;
    TQuoteGrabber *FBook = nullptr;

    // These look up the dialog's widgets by object name on every call.
    QPushButton *Button() { return FDialog->findChild<QPushButton *>("ButtonClose"); }
    QProgressBar *Bar() { return FDialog->findChild<QProgressBar *>("ProgressBarQuotes"); }
    QPlainTextEdit *Memo() { return FDialog->findChild<QPlainTextEdit *>("MemoProgress"); }
    QCheckBox *CloseWhenFinished() { return FDialog->findChild<QCheckBox *>("CheckBoxCloseWhenFinished"); }
    // Clears the grabber, then adds ACount equity quotes with a good reply each; a test can
    // override a single reply afterwards, as failedRunStaysOpen does for S1.
    void Fill(int ACount)
    {
        FBook->QuotesClear();
        for (int i = 0; i < ACount; ++i) {
            const QString symbol = QStringLiteral("S%1").arg(i);
            FBook->QuoteAdd(symbol, itEquity, "USD");
            FQuotes->SetReply("/v7/finance/options/" + symbol,
                              TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"N","currency":"USD","regularMarketPrice":10}}]}})"));
        }
    }

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        // A fresh server per test, so request counts start at 0.
        FQuotes = StandInFor(SettingNames::QuoteHost, this);
        WriteSetting(SettingNames::Services, SettingNames::QuoteFallbackHost, UnusedLocalAddress());
        FDialog = new TFormUpdatePricesProgressDlg;
        FBook = new TQuoteGrabber(this);
        FBook->SetPricesProgressDlg(FDialog);
    }
    void cleanup()
    {
        delete FBook;
        delete FDialog;
        delete FQuotes;
    }

    void layout()
    {
        QCOMPARE(FDialog->windowTitle(), QStringLiteral("Update Prices Progress"));
        QVERIFY(!FDialog->isModal());
        QVERIFY(CloseWhenFinished()->isChecked());
        QCOMPARE(CloseWhenFinished()->text(), QStringLiteral("Close when finished"));
        QCOMPARE(Memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    }

    void stopConfirmedDuringTheThirdOfTenQuotes()
    {
        TScriptedMessages messages;
        // The two answers are used in order: the first Stop is answered No, the second Yes.
        messages.Answers = { mrNo, mrYes };
        Fill(10);
        // The clicks land during the second and third requests, so the confirmed stop comes while
        // the third of ten quotes is in flight.
        FQuotes->OnRequest = [this](const TFakeRequest &) {
            if (FQuotes->RequestCount() == 2)
                Button()->click();   // answered No: the run goes on
            if (FQuotes->RequestCount() == 3)
                Button()->click();   // answered Yes
        };
        // A stopped run returns false and hides the window; two quotes had finished, so the bar
        // reads 2 of 10 and no request follows the third.
        QVERIFY(!FBook->UpdatePrices());
        QCOMPARE(messages.Shown, (QStringList{ "Stop updating prices?", "Stop updating prices?" }));
        QVERIFY(FDialog->Aborted());
        QVERIFY(FDialog->isHidden());
        QCOMPARE(Bar()->value(), 2);
        QCOMPARE(Bar()->maximum(), 10);
        QCOMPARE(FQuotes->RequestCount(), 3);
        QCOMPARE(Memo()->toPlainText().split('\n').size(), 3);
    }

    void finishedRun()
    {
        Fill(2);
        // A completed run returns true.
        QVERIFY(FBook->UpdatePrices());
        QVERIFY(FDialog->isHidden());   // "Close when finished"
        QCOMPARE(Bar()->value(), 2);

        CloseWhenFinished()->setChecked(false);
        QVERIFY(FBook->UpdatePrices());
        QVERIFY(FDialog->isVisible());
        QCOMPARE(Button()->text(), QStringLiteral("Close"));
        // Each quote writes one line of symbol, price and change, and the run ends with the
        // summary line also shown in the label.
        QCOMPARE(Memo()->toPlainText(), QStringLiteral("S0 Price 10 Change 0\nS1 Price 10 Change 0\n"
                                                       "Prices: 2 updated, 0 skipped (manual), 0 failed"));
        QCOMPARE(FDialog->LabelSummary->text(), QStringLiteral("2 updated, 0 skipped (manual), 0 failed"));

        // A run into the open window resets bar and log but keeps its Close button.
        Fill(1);
        // Checked on the first request of the new run: bar back to 0 of 1, log empty, button still
        // Close.
        FQuotes->OnRequest = [this](const TFakeRequest &) {
            QCOMPARE(Bar()->value(), 0);
            QCOMPARE(Bar()->maximum(), 1);
            QVERIFY(Memo()->toPlainText().isEmpty());
            QCOMPARE(Button()->text(), QStringLiteral("Close"));
        };
        TScriptedMessages messages;
        QVERIFY(FBook->UpdatePrices());
        // Close on a finished run hides the window without asking to stop.
        Button()->click();
        QVERIFY(messages.Shown.isEmpty());
        QVERIFY(FDialog->isHidden());
    }

    // A run where quotes failed does not end silently: the window stays with the reasons.
    void failedRunStaysOpen()
    {
        Fill(3);
        // S1 answers 404, so one of three quotes fails.
        FQuotes->SetReply("/v7/finance/options/S1", TFakeReply::Json(R"({"finance":{"error":{"code":"Not Found"}}})", 404));
        // Close when finished is on, yet the failure keeps the window open.
        QVERIFY(CloseWhenFinished()->isChecked());
        QVERIFY(FBook->UpdatePrices());
        QVERIFY(FDialog->isVisible());
        QCOMPARE(Button()->text(), QStringLiteral("Close"));
        QCOMPARE(FDialog->LabelSummary->text(), QStringLiteral("2 updated, 0 skipped (manual), 1 failed"));
        const QStringList lines = Memo()->toPlainText().split('\n');
        // The line before last is the summary; the last names the failed symbol and the HTTP
        // status.
        QCOMPARE(lines[lines.size() - 2], QStringLiteral("Prices: 2 updated, 0 skipped (manual), 1 failed"));
        QVERIFY2(lines.last().startsWith("Failed: S1 (") && lines.last().contains("HTTP 404"), qPrintable(lines.last()));
        TScriptedMessages messages;
        Button()->click();
        QVERIFY(messages.Shown.isEmpty());
        QVERIFY(FDialog->isHidden());
        // The next good run closes as asked.
        FQuotes->SetReply("/v7/finance/options/S1", TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"N","currency":"USD","regularMarketPrice":10}}]}})"));
        // With every reply good again, the run closes the window as the checkbox asks.
        QVERIFY(FBook->UpdatePrices());
        QVERIFY(FDialog->isHidden());
    }

    void emptyBook()
    {
        // No Fill, so the new grabber has no quotes to update.
        CloseWhenFinished()->setChecked(false);
        QVERIFY(FBook->UpdatePrices());
        QVERIFY(FDialog->isVisible());
        QCOMPARE(Button()->text(), QStringLiteral("Close"));
        // An empty bar, not a busy indicator that looks like work still going on.
        QVERIFY(Bar()->maximum() > Bar()->minimum());
        QCOMPARE(Bar()->value(), Bar()->minimum());
        // No request reaches the server when there is nothing to update.
        QVERIFY(!FBook->IdHTTPPrices());
        QCOMPARE(FQuotes->RequestCount(), 0);
    }

    void closeBoxHidesWithoutStopping()
    {
        Fill(3);
        CloseWhenFinished()->setChecked(false);
        // Closing the window during the first request hides it but does not stop the run, so all
        // three requests are made and the bar reaches 3.
        FQuotes->OnRequest = [this](const TFakeRequest &) {
            if (FQuotes->RequestCount() == 1)
                FDialog->close();
        };
        QVERIFY(FBook->UpdatePrices());
        QCOMPARE(FQuotes->RequestCount(), 3);
        QCOMPARE(Bar()->value(), 3);
        // Shown again by the next run, it starts with Stop.
        FQuotes->OnRequest = [this](const TFakeRequest &) { QCOMPARE(Button()->text(), QStringLiteral("Stop")); };
        QVERIFY(FBook->UpdatePrices());
    }

    void quotePageTextOfAWebView()
    {
        QWebEngineView view;
        // Non-empty starting values show that GetQuotePageText overwrites both.
        QString head = "x", tail = "y";
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml("<html><body><p>{\"QuoteSummaryStore\":{\"price\":{\"raw\":1,\"fmt\":\"1\"},\"quoteType\":{\"exchange\":\"LSE\",\"symbol\":\"VOD.L\"}},\"FinanceConfigStore\":{}}</p></body></html>");
        // Up to 60 seconds for the web engine to load the page.
        QVERIFY(loaded.wait(60000));
        GetQuotePageText(&view, head, tail);
        // The expected head starts at the QuoteSummaryStore key and the tail at the quoteType key,
        // each ending with the comma and quote mark that follow.
        QCOMPARE(head, QStringLiteral("QuoteSummaryStore\":{\"price\":{\"raw\":1,\"fmt\":\"1\"},\""));
        QCOMPARE(tail, QStringLiteral("quoteType\":{\"exchange\":\"LSE\",\"symbol\":\"VOD.L\"}},\""));
    }
};

QTEST_MAIN(TestUpdatePricesProgress)
#include "tst_updatepricesprogress.moc"
