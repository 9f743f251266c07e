/*
 * Tests the web data search dialog against a fake HTTP server serving fixture pages, and the
 * Search button of the transaction dialog that uses it. init builds a new database and server for
 * every test, points the quote page base and quote host settings at the server and the fallback
 * host at an unused address, and serves a VOD.L summary page and a home page. The tests check when
 * OK turns on, how stored window geometry is fitted to the screen and saved back, and how a found
 * quote fills the transaction dialog while a cancelled search changes nothing.
 */
#include "DataFiles.h"
#include "FakeHttpServer.h"
#include "ModalDriver.h"
#include "TestDatabase.h"
#include "ui/accounting/AddTransactionDlg.h"
#include "marketdata/QuoteGrabber.h"
#include "store/Settings.h"
#include "ui/marketdata/WebDataSearchDlg.h"
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

// The search dialog over a stand-in quote site, and the transaction dialog's Search.
class TestSymbolSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    // Made in init and reset in cleanup, so every test gets its own replies and request count.
    std::unique_ptr<TFakeHttpServer> FSite;

    // Quote-page addresses start with this; okFollowsTheAddressBox hands it to SetValidURL, and
    // only a loaded address under it turns OK on.
    QString Prefix() const { return FSite->BaseUrl() + QStringLiteral("/site/quote/"); }
    // Serves the named fixture file at APath as UTF-8 HTML.
    void Page(const QString &APath, const char *AFixture)
    {
        TFakeReply page;
        page.Body = DataFile(QStringLiteral("quotepages/") + QLatin1String(AFixture));
        page.ContentType = "text/html; charset=utf-8";
        FSite->SetReply(APath, page);
    }
    // Reads back a whole-number setting that the search dialog stored in its own section.
    int StoredInt(const char *AItem)
    {
        return FDb->Scalar(QStringLiteral("SELECT SETTING FROM SYSTEM_SETTINGS WHERE SECTION = 'FormWebDataSearch' AND ITEM = '%1'")
                               .arg(QLatin1String(AItem))).toInt();
    }

private slots:
    // A fixed locale so number text such as 72.5 compares the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FSite = std::make_unique<TFakeHttpServer>();
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, DEFAULT_EXCHANGE) VALUES (1, 'Home', 'GBP', 'L')");
        FDb->OpenAll();
        WriteSetting(SettingNames::Services, SettingNames::QuotePageBase, FSite->BaseUrl() + "/site");
        WriteSetting(SettingNames::Services, SettingNames::QuoteHost, FSite->BaseUrl());
        // Only the fake server answers quote requests, since the fallback goes to an unused
        // address.
        WriteSetting(SettingNames::Services, SettingNames::QuoteFallbackHost, UnusedLocalAddress());
        Page("/site/quote/VOD.L", "summary-store.html");
        Page("/site/", "home-page.html");
    }
    void cleanup()
    {
        FSite.reset();
        FDb.reset();
    }

    void okFollowsTheAddressBox()
    {
        TFormWebDataSearch dialog;
        // The home page loaded first is not under the prefix, so OK must stay off once it has
        // loaded.
        dialog.SetValidURL(Prefix());
        dialog.EditURL->setText(FSite->BaseUrl() + "/site/");
        QSignalSpy loaded(dialog.WebBrowserStocks, &QWebEngineView::loadFinished);
        dialog.show();
        QVERIFY(!dialog.ButtonOK->isEnabled());
        // Web pages load asynchronously, so the test waits up to 20 seconds for the first load.
        QVERIFY(loaded.wait(20000));
        // Not a quote-page address: OK stays off.
        QVERIFY(!dialog.ButtonOK->isEnabled());
        // A quote-page address typed in the box counts once its page has loaded.
        dialog.EditURL->setText(Prefix() + "VOD.L");
        // Return loads the typed address; OK turns on only once that load finishes, hence the
        // retrying check below.
        QTest::keyClick(dialog.EditURL, Qt::Key_Return);
        QVERIFY(dialog.isVisible());   // Enter loads; it does not close the dialog
        QTRY_VERIFY_WITH_TIMEOUT(dialog.ButtonOK->isEnabled(), 20000);
        dialog.ButtonOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The accepted dialog hands back the loaded body, which holds quote data, and the address
        // it came from.
        QVERIFY(TQuoteGrabberBase::HasQuoteData(dialog.PageBody()));
        QCOMPARE(dialog.PageAddress(), Prefix() + "VOD.L");

        // Shown again, OK starts disabled.
        dialog.EditURL->setText(FSite->BaseUrl() + "/site/");
        dialog.show();
        QVERIFY(!dialog.ButtonOK->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Each row gives a stored left and width and the left and width the dialog should end up with.
    void geometryIsKept_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expectedLeft");
        QTest::addColumn<bool>("widerThanScreen");
        // An expected left of -1: as far right as the screen lets the window be wholly on it.
        QTest::newRow("as stored") << 30 << 300 << 30 << false;
        // A negative left is moved to 0, keeping the width.
        QTest::newRow("negative left") << -50 << 300 << 0 << false;
        // A width wider than the screen is cut to the screen's available width and placed at left
        // 0.
        QTest::newRow("wider than the screen") << 10 << 100000 << 0 << true;
        // A left past the screen is moved so the right edge meets the screen's: with 1920
        // available and width 300 it becomes 1620.
        QTest::newRow("off the right edge") << 100000 << 300 << -1 << false;
    }
    void geometryIsKept()
    {
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(int, expectedLeft);
        QFETCH(bool, widerThanScreen);
        // All four values are written before the dialog is created, so it places itself from them
        // when shown.
        for (const auto &[item, value] : { std::pair{ SettingNames::Left, left }, std::pair{ SettingNames::Top, 20 },
                                           std::pair{ SettingNames::Width, width }, std::pair{ SettingNames::Height, 500 } })
            WriteSettingInt(SettingNames::FormWebDataSearch, item, value);
        TFormWebDataSearch dialog;
        dialog.show();
        const int area = dialog.screen()->availableGeometry().width();
        if (expectedLeft < 0)
            expectedLeft = area - width;
        QCOMPARE(dialog.geometry().left(), expectedLeft);
        QCOMPARE(dialog.geometry().width(), widerThanScreen ? area : width);
        dialog.ButtonCancel->click();
        // Cancel stores the fitted left and width, not the values first written.
        QCOMPARE(StoredInt("Left"), expectedLeft);
        QCOMPARE(StoredInt("Width"), dialog.geometry().width());
    }

    // Only the width is stored; after maximising and cancelling, the stored 640 must not take the
    // maximised width.
    void maximisedCloseKeepsTheStoredGeometry()
    {
        WriteSettingInt(SettingNames::FormWebDataSearch, SettingNames::Width, 640);
        TFormWebDataSearch dialog;
        dialog.show();
        dialog.showMaximized();
        QTRY_VERIFY(dialog.isMaximized());
        dialog.ButtonCancel->click();
        QCOMPARE(StoredInt("Width"), 640);
    }

    void transactionDialogTakesTheFoundQuote()
    {
        TScriptedMessages messages;
        TQuoteGrabber book;
        // The grabber keeps its quotes against the positions table and opens this search dialog
        // for the transaction dialog.
        book.SetDataSet(FDb->Module().FDTablePOSITIONS);
        TFormWebDataSearch search;
        book.SetSearchTIDNDlg(&search);
        TFormEnterTransaction dialog;
        dialog.QuoteGrabber = &book;
        dialog.show();
        QVERIFY(dialog.ButtonSearch->isEnabled());
        dialog.EditSymbol->setText("vod");
        // The second function holds the click back until OK is on, that is until the VOD.L page
        // has loaded.
        WhenModal<TFormWebDataSearch>([](TFormWebDataSearch *ADialog) { ADialog->ButtonOK->click(); },
                                      [](TFormWebDataSearch *ADialog) { return ADialog->ButtonOK->isEnabled(); });
        dialog.ButtonSearch->click();
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        // The lowercase typed symbol is replaced by VOD.L, and name, price and currency code come
        // from the fixture page.
        QCOMPARE(dialog.EditSymbol->text(), QStringLiteral("VOD.L"));
        QCOMPARE(dialog.EditName->text(), QStringLiteral("Vodafone Group Plc"));
        QCOMPARE(dialog.EditPrice->text(), QStringLiteral("72.5"));
        QCOMPARE(dialog.StockCurrencyCode(), QStringLiteral("GBp"));
        // The transaction dialog holds the same quote the grabber now keeps under VOD.L.
        QCOMPARE(dialog.Quote(), book.QuoteFind("VOD.L"));
        QVERIFY(dialog.ButtonSearch->isEnabled());
        // Cancelled: nothing changes.
        WhenModal<TFormWebDataSearch>([](TFormWebDataSearch *ADialog) { ADialog->ButtonCancel->click(); });
        dialog.ButtonSearch->click();
        QCOMPARE(dialog.EditSymbol->text(), QStringLiteral("VOD.L"));
        // The cancelled search adds no quote and leaves the symbol alone, so the grabber still
        // holds one.
        QCOMPARE(book.QuoteCount(), 1);
        dialog.reject();
    }
};

QTEST_MAIN(TestSymbolSearch)
#include "tst_symbolsearch.moc"
