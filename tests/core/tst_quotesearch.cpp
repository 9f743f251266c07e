/*
 * Tests TQuoteGrabber::SearchStockQuote, which turns a symbol into a quote by showing a quote page
 * through a search dialog. The dialog here is TFixtureSearch: it records every address it is asked
 * to show and returns a canned body and address. When the page carries its own quote data, the
 * quote is read from the page and the fake HTTP server gets no request. Otherwise the symbol is
 * taken from the page address and the quote service is asked for it. Each test gets a fresh
 * server, fresh settings pointing at that server and a fresh grabber, while the database and its
 * watchlist table stay open for the whole run.
 */
#include "DataFiles.h"
#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "marketdata/QuoteGrabber.h"
#include "store/Settings.h"
#include <QSignalSpy>
#include <QtTest>

namespace {
QString Fixture(const QString &AName)
{
    // Returns the fixture file's bytes decoded as UTF-8. The name is taken relative to the
    // quotepages data folder.
    return QString::fromUtf8(DataFile(QStringLiteral("quotepages/") + AName));
}

// Stands in for the search dialog: "shows" the address it is given and "accepts" a page.
class TFixtureSearch : public TQuoteSearch
{
public:
    // Receives whatever SetValidURL passes in, so tests can check the address prefix that the
    // grabber treats as valid.
    QString ValidURL;
    // Collects every address passed to Execute, in order.
    QStringList Shown;
    // Sets what Execute returns; false stands for a user who cancels the dialog.
    bool Accept = true;
    QString Body;
    QString Address;   // the loaded page's address; the shown one when empty

    void SetValidURL(const QString &AURL) override { ValidURL = AURL; }
    bool Execute(const QString &AURL) override
    {
        Shown << AURL;
        return Accept;
    }
    QString PageBody() override { return Body; }
    // When Address is empty, this returns the last shown address, or an empty string if nothing
    // has been shown yet.
    QString PageAddress() const override { return Address.isEmpty() ? Shown.value(Shown.size() - 1) : Address; }
};
} // namespace

// Looking a symbol up on its quote page: the page's own data, or the address and the quote service.
class TestQuoteSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    std::unique_ptr<TFakeHttpServer> FService;
    std::unique_ptr<TQuoteGrabber> FBook;
    TFixtureSearch FSearch;

    // Builds the quote page prefix under the fake server's base URL; the "/site" part matches the
    // QuotePageBase setting written in init.
    QString Prefix() const { return FService->BaseUrl() + QStringLiteral("/site/quote/"); }

private slots:
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
        // Portfolio 1 has the default exchange L, and the search uses it to complete bare symbols
        // such as VOD into VOD.L.
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, DEFAULT_EXCHANGE, CURRENCY_CODE) VALUES (1, 'London', 'L', 'GBP')");
        FDb->OpenAll();
        FDb->Module().FDTableWATCHLIST->Open();
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        FService = std::make_unique<TFakeHttpServer>();
        // All three service settings point at the fake server, which is new for each test, so no
        // request can reach a real host.
        WriteSetting(SettingNames::Services, SettingNames::QuotePageBase, FService->BaseUrl() + "/site");
        WriteSetting(SettingNames::Services, SettingNames::QuoteHost, FService->BaseUrl());
        WriteSetting(SettingNames::Services, SettingNames::QuoteFallbackHost, FService->BaseUrl() + "/fallback");
        FBook = std::make_unique<TQuoteGrabber>();
        FBook->SetDataSet(FDb->Module().FDTableWATCHLIST);
        FBook->SetRequestTimeout(2000);
        FBook->SetSearchTIDNDlg(&FSearch);
        // Replaces the fixture with a fresh one in place. The grabber keeps the same object
        // address, so the pointer given above stays valid while recorded state from the last test
        // is cleared.
        FSearch = TFixtureSearch();
    }
    void cleanup()
    {
        // Destroys the grabber before the server it may still be talking to.
        FBook.reset();
        FService.reset();
    }

    void quotePageWithItsOwnData()
    {
        FSearch.Body = Fixture("summary-store.html");
        TStockQuote *quote = FBook->SearchStockQuote("VOD", true, "USD");
        // The default exchange of the current portfolio completes the symbol.
        QCOMPARE(FSearch.Shown, QStringList{ Prefix() + "VOD.L" });
        // The grabber must give the dialog the quote page prefix as its valid address, not the
        // full symbol address.
        QCOMPARE(FSearch.ValidURL, Prefix());
        QVERIFY(quote);
        QCOMPARE(FBook->QuoteCount(), 1);
        QCOMPARE(quote->PortfolioSymbol, QStringLiteral("VOD.L"));
        QCOMPARE(quote->YahooSymbol, QStringLiteral("VOD.L"));
        QCOMPARE(quote->SecurityName, QStringLiteral("Vodafone Group Plc"));
        QCOMPARE(quote->InvestmentType, itEquity);
        QCOMPARE(quote->PortfolioCurrencyCode, QStringLiteral("USD"));
        // The currency comes from the page itself (GBp), not from the portfolio currency passed in
        // (USD).
        QCOMPARE(quote->CurrencyCode, QStringLiteral("GBp"));
        QCOMPARE(quote->Price, 72.5);
        QCOMPARE(quote->Change, -1.2);
        QCOMPARE(quote->PE, 0.0);          // an empty object is no value
        QCOMPARE(quote->PBook, 0.0);
        QCOMPARE(quote->DivYield, 10.1);
        QCOMPARE(quote->MkCap, 19500.0);
        QCOMPARE(quote->Sector, QStringLiteral("Communication Services"));
        // Escapes read as the page means them.
        QCOMPARE(quote->Notes, QStringLiteral("Vodafone provides mobile and fixed services/data in Europe and Africa. "
                                              "Its brand \"Vodafone\" is known in 20 countries."));
        QVERIFY(quote->UpdateSuccess);
        // A page with its own quote data must need no call to the quote service.
        QCOMPARE(FService->RequestCount(), 0);

        // Found again: the same record, its name and kind kept, its figures refreshed.
        quote->SecurityName = "Mine";
        quote->InvestmentType = itETF;
        quote->Price = 1;
        // A search by the full symbol must return the same record rather than adding a second one.
        QCOMPARE(FBook->SearchStockQuote("VOD.L", true, "GBP"), quote);
        QCOMPARE(FBook->QuoteCount(), 1);
        QCOMPARE(quote->SecurityName, QStringLiteral("Mine"));
        QCOMPARE(quote->InvestmentType, itETF);
        QCOMPARE(quote->Price, 72.5);
    }

    void pageWithoutQuoteDataUsesTheAddressAndTheQuoteService()
    {
        FSearch.Body = Fixture("without-summary-store.html");
        // The loaded address differs from the shown one: it is lower case, with a trailing slash
        // and a query. The symbol must still be read from it as BP.L.
        FSearch.Address = Prefix() + "bp.l/?p=bp.l";
        FService->SetReply("/v7/finance/options/BP.L",
                           TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"BP p.l.c.",)"
                                            R"("currency":"GBp","regularMarketPrice":452.3,"regularMarketChange":-3.1}}]}})"));
        QSignalSpy status(FBook.get(), &TQuoteGrabberBase::StatusText);
        TStockQuote *quote = FBook->SearchStockQuote("BP", true, "GBP");
        QVERIFY(quote);
        QCOMPARE(quote->PortfolioSymbol, QStringLiteral("BP.L"));
        QCOMPARE(quote->SecurityName, QStringLiteral("BP p.l.c."));
        QCOMPARE(quote->InvestmentType, itEquity);
        QCOMPARE(quote->CurrencyCode, QStringLiteral("GBp"));
        QCOMPARE(quote->Price, 452.3);
        QCOMPARE(FBook->QuoteCount(), 1);
        // A successful lookup emits no status text.
        QCOMPARE(status.count(), 0);

        // Searched again, the record in the book is refreshed through the service.
        FService->SetReply("/v7/finance/options/BP.L",
                           TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"BP p.l.c.",)"
                                            R"("currency":"GBp","regularMarketPrice":460}}]}})"));
        QCOMPARE(FBook->SearchStockQuote("BP", true, "GBP"), quote);
        QCOMPARE(quote->Price, 460.0);
        QCOMPARE(FBook->QuoteCount(), 1);
    }

    void nothingFoundMakesNoQuote_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("status");
        // Each row names a fixture body, an address under /site/, whether a new quote may be
        // created, and the status prefix that is expected; an empty status means no status signal
        // is expected.
        QTest::newRow("service has no quote") << "without-summary-store.html" << "quote/NONE.L" << true << "No quote found for NONE.L";
        QTest::newRow("not a quote address") << "home-page.html" << "" << true << "No quote found on the page ";
        QTest::newRow("nothing in the page") << "" << "quote/" << true << "No quote found on the page ";
        // The service could answer for BP.L, but with creation off no quote is made and nothing is
        // reported.
        QTest::newRow("new quotes not wanted") << "without-summary-store.html" << "quote/BP.L" << false << "";
    }
    void nothingFoundMakesNoQuote()
    {
        QFETCH(QString, page);
        QFETCH(QString, address);
        QFETCH(bool, create);
        QFETCH(QString, status);
        // An empty page name stands for an empty page body, not a fixture file.
        FSearch.Body = page.isEmpty() ? QString() : Fixture(page);
        FSearch.Address = FService->BaseUrl() + "/site/" + address;
        FService->SetReply("/v7/finance/options/BP.L", TFakeReply::Json(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY",)"
                                                                        R"("longName":"BP","currency":"GBp","regularMarketPrice":1}}]}})"));
        QSignalSpy said(FBook.get(), &TQuoteGrabberBase::StatusText);
        QVERIFY(!FBook->SearchStockQuote("X", create, "GBP"));
        QCOMPARE(FBook->QuoteCount(), 0);
        if (status.isEmpty()) {
            QCOMPARE(said.count(), 0);
        } else {
            QCOMPARE(said.count(), 1);
            // Only the start of the message is compared; the full text is printed if the check
            // fails.
            QVERIFY2(said.at(0).at(0).toString().startsWith(status), qPrintable(said.at(0).at(0).toString()));
        }
    }

    void cancelledSearch()
    {
        FSearch.Accept = false;
        FSearch.Body = Fixture("summary-store.html");
        // When Execute returns false, the search stops before reading the page or asking the
        // service.
        QVERIFY(!FBook->SearchStockQuote("VOD", true, "GBP"));
        QCOMPARE(FBook->QuoteCount(), 0);
        QCOMPARE(FService->RequestCount(), 0);
    }

    void symbolOfAnAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("plain") << "https://site.example/quote/VOD.L" << "VOD.L";
        QTest::newRow("trailing slash and query") << "https://site.example/quote/vod.l/?p=vod.l" << "VOD.L";
        // The symbol is percent-decoded, so %5E becomes ^.
        QTest::newRow("escaped") << "https://site.example/quote/%5EFTSE/" << "^FTSE";
        // Only the path segment right after "quote/" counts; base paths before it and pages after
        // it are ignored.
        QTest::newRow("deeper page") << "https://site.example/base/quote/AAPL/history" << "AAPL";
        QTest::newRow("no symbol") << "https://site.example/quote/" << "";
        QTest::newRow("home page") << "https://site.example/" << "";
    }
    void symbolOfAnAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, symbol);
        QCOMPARE(TQuoteGrabberBase::QuoteSymbolOfAddress(address), symbol);
    }
};

QTEST_GUILESS_MAIN(TestQuoteSearch)
#include "tst_quotesearch.moc"
