/*
 * Runs the quote book's own read, write and bookkeeping rules against a real test database, with
 * no network fetch: TStubQuoteGrabber fills quotes from a test-supplied function, and a
 * TFakeHttpServer answers the one currency-rate request that conversions need. Each test places
 * the portfolio and position cursors with GoTo, reads a quote for the current row, sets its
 * figures, and calls WriteData or WritePositionPrice. It then reads the stored columns straight
 * from the table. init closes every cursor, refills the same rows and builds a new book and rates
 * server before each test, so every test starts from the same stored numbers; cleanup deletes
 * both.
 */
#include "FakeHttpServer.h"
#include "TestDatabase.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/QuoteGrabberBase.h"
#include "store/Settings.h"
#include <QtTest>
#include <functional>

namespace {
// A quote source that fills quotes from a function, for the book's own rules.
class TStubQuoteGrabber : public TQuoteGrabberBase
{
public:
    using TQuoteGrabberBase::TQuoteGrabberBase;
    using TQuoteGrabberBase::UpdatePrice;
    // Plays the part of a fetch. When it is empty, UpdatePrice leaves the quote as it was, which
    // is how a test gets a fetch that found nothing.
    std::function<void(TStockQuote &)> Fill;
    void UpdatePrice(TStockQuote *AQuote) override
    {
        // Manual quotes are skipped here too, so a test's Fill can never overwrite a price that is
        // kept by hand.
        if (Fill && AQuote->InvestmentType != itManual)
            Fill(*AQuote);
    }
};

// Stands in for the search dialog and only records the address the book passes to SetValidURL.
// Execute always fails and the page methods return empty strings, so no page is ever loaded.
class TRecordingSearch : public TQuoteSearch
{
public:
    QString ValidURL;
    void SetValidURL(const QString &AURL) override { ValidURL = AURL; }
    bool Execute(const QString &) override { return false; }
    QString PageBody() override { return QString(); }
    QString PageAddress() const override { return QString(); }
};
} // namespace

// The quote book's read and write rules against a real database.
class TestQuoteBook : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    // Points at the module inside FDb, so it is usable only between initTestCase and
    // cleanupTestCase.
    TDataModulePortfolo *M = nullptr;
    // Created in init and deleted in cleanup, so each test's RequestCount counts only that test's
    // rate requests.
    TFakeHttpServer *FRates = nullptr;
    // Reads and writes through FDTablePOSITIONS unless a test switches it with SetDataSet, as
    // todayChange and assignToCopiesTheBook do.
    TStubQuoteGrabber *FBook = nullptr;

    // Queries the table rather than the cursor, so it sees only what a write actually posted. The
    // column and ID are spliced into the SQL text, so only values the test itself makes belong
    // here.
    QVariant Stored(const QString &AColumn, int APositionId)
    {
        return FDb->Scalar(QStringLiteral("SELECT %1 FROM POSITIONS WHERE ID = %2").arg(AColumn).arg(APositionId));
    }
    // The portfolio must be located first so that POSITIONS is searched for the symbol under it. A
    // failing QVERIFY only returns from this helper; the failure is recorded, but the calling test
    // carries on.
    void GoTo(int APortfolioId, const QString &ASymbol)
    {
        QVERIFY(M->FDTablePORTFOLIOS->Locate("ID", APortfolioId));
        QVERIFY(M->FDTablePOSITIONS->Locate("SYMBOL_", ASymbol));
    }
    // Passes the current portfolio's currency, which the quote keeps as PortfolioCurrencyCode and
    // later uses for conversions.
    TStockQuote *ReadCurrent()
    {
        return FBook->ReadQuoteFromDataSet(M->FDTablePORTFOLIOS->FieldByName("CURRENCY_CODE").AsString());
    }
    // A filled quote for the current position row.
    TStockQuote *Filled(int APortfolioId, const QString &ASymbol)
    {
        // WriteData stores nothing without both UpdateSuccess and a nonzero Price (see
        // nothingWrittenWithoutPriceOrSuccess), so both are set here. Price 123.4 and Change 0.5
        // are the figures the write tests look for.
        GoTo(APortfolioId, ASymbol);
        TStockQuote *q = ReadCurrent();
        q->UpdateSuccess = true;
        q->Price = 123.4;
        q->Change = 0.5;
        return q;
    }

private slots:
    // One database serves the whole run; init empties and refills its rows before each test.
    void initTestCase()
    {
        FDb = std::make_unique<TTestDatabase>();
        M = &FDb->Module();
    }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        // A fresh fixture in the same database: cursors closed, rows replaced.
        for (TTableCursor *c : M->FDConnection1->Cursors())
            c->Close();
        // SYSTEM_SETTINGS is emptied as well, so a setting written by one test, such as
        // QuotePageBase, cannot reach the next.
        for (const char *table : { "POSITIONS", "PORTFOLIOS", "WATCH_LIST", "SYSTEM_SETTINGS" })
            FDb->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        FDb->Exec("SET GENERATOR POSITIONS_GEN TO 0");   // the insert trigger numbers positions from 1
        // Portfolio 1 has a default exchange, which gives VOD the service symbol VOD.L. Portfolio
        // 2 has none, so MSFT stays as typed.
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, DEFAULT_EXCHANGE, CURRENCY_CODE) VALUES (1, 'London', 'L LSE', 'GBP')");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, DEFAULT_EXCHANGE, CURRENCY_CODE) VALUES (2, 'US', NULL, 'USD')");
        // VOD stores no currency and INVESTMENT_TYPE 2, which reads back as itEquity. Its PE 12.5,
        // notes and sector are the values that the write tests expect to be kept or cleared.
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, PE, NOTES, SECTOR, INVESTMENT_TYPE, COUNTRY) "
                  "VALUES (1, 1, 'VOD', 'Vodafone', 100, 12.5, 'own notes', 'Telecom', 2, 'GBR')");
        // BP.L is quoted in GBp inside a GBP portfolio. todayChange expects its change to be
        // stored in pounds: 10 shares at 5 gives 0.5.
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, CURRENCY_CODE) VALUES (2, 1, 'BP.L', 'BP', 10, 'GBp')");
        // AAPL.O is in USD inside a GBP portfolio, so writing its change needs the GBP rates from
        // FRates.
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, CURRENCY_CODE) VALUES (3, 1, 'AAPL.O', 'Apple', 10, 'USD')");
        // MSFT sits in the USD portfolio with a NULL type, which reads back as itUnknown.
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, CURRENCY_CODE, INVESTMENT_TYPE) VALUES (4, 2, 'MSFT', 'Microsoft', 5, 'USD', NULL)");
        // The watch-list row has no quantity; its change is stored per share.
        FDb->Exec("INSERT INTO WATCH_LIST (SYMBOL_, STOCK_NAME, CURRENCY_CODE, LAST_) VALUES ('TSCO.L', 'Tesco', 'GBp', 300)");
        FDb->OpenAll();
        M->FDTableWATCHLIST->Open();

        FDb->Exec("DELETE FROM EXCHANGE_RATES");   // a failed rates request finds nothing stored
        FRates = StandInFor(SettingNames::RatesHost, this);
        // One USD rate for base GBP, 1.25. For example, 25 dollars becomes 25 / 1.25 = 20 pounds.
        FRates->SetReply("/latest?base=GBP", TFakeReply::Json(R"({"base":"GBP","rates":{"USD":1.25}})"));
        // A new book per test, so no quote carries over from one test to the next. It is bound to
        // POSITIONS before any read.
        FBook = new TStubQuoteGrabber(this);
        FBook->SetDataSet(M->FDTablePOSITIONS);
    }
    void cleanup()
    {
        delete FBook;
        delete FRates;
    }

    // The VOD row stores no currency yet expects GBP, the portfolio's. BP.L keeps its own GBp.
    // Rows without a stored type expect itUnknown.
    void readsIdentityFromRow_data()
    {
        QTest::addColumn<int>("portfolio");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<int>("kind");
        QTest::newRow("default exchange added") << 1 << "VOD" << "VOD.L" << "GBP" << int(itEquity);
        QTest::newRow("suffix kept") << 1 << "BP.L" << "BP.L" << "GBp" << int(itUnknown);
        QTest::newRow("no default exchange") << 2 << "MSFT" << "MSFT" << "USD" << int(itUnknown);
    }
    void readsIdentityFromRow()
    {
        QFETCH(int, portfolio);
        QFETCH(QString, symbol);
        GoTo(portfolio, symbol);
        TStockQuote *q = ReadCurrent();
        QCOMPARE(q->PortfolioSymbol, symbol);
        QTEST(q->YahooSymbol, "service");
        QTEST(q->CurrencyCode, "currency");
        QTEST(int(q->InvestmentType), "kind");
        QCOMPARE(q->PortfolioCurrencyCode, M->FDTablePORTFOLIOS->FieldByName("CURRENCY_CODE").AsString());
        QCOMPARE(q->DataSet(), M->FDTablePOSITIONS);
        // A fresh read is never counted as a successful update, so reading alone cannot lead to a
        // write.
        QVERIFY(!q->UpdateSuccess);
    }

    // A second read of the same symbol returns the same quote object and refreshes the row's
    // fields (name, type). The Price set on the quote survives, and stored INVESTMENT_TYPE 1 reads
    // as itManual.
    void readingAgainRefreshesTheSameQuote()
    {
        GoTo(1, "VOD");
        TStockQuote *first = ReadCurrent();
        QCOMPARE(first->SecurityName, QStringLiteral("Vodafone"));
        QCOMPARE(first->Country, QStringLiteral("GBR"));
        first->Price = 99;
        FDb->Exec("UPDATE POSITIONS SET STOCK_NAME = 'Vodafone Group', INVESTMENT_TYPE = 1 WHERE ID = 1");
        // The UPDATE went to the database behind the cursor, so the cursor is refreshed before the
        // row is read again.
        M->FDTablePOSITIONS->Refresh();
        GoTo(1, "VOD");
        TStockQuote *again = ReadCurrent();
        QCOMPARE(again, first);
        QCOMPARE(FBook->QuoteCount(), 1);
        QCOMPARE(again->SecurityName, QStringLiteral("Vodafone Group"));
        QCOMPARE(again->InvestmentType, itManual);
        QCOMPARE(again->Price, 99.0);
    }

    // QuoteAdd adds the current portfolio's default exchange to the service symbol and leaves
    // CurrencyCode empty. Adding a symbol that is already held returns the first quote with its
    // type and portfolio currency unchanged. QuoteFind matches case-sensitively.
    void addFindRemove()
    {
        GoTo(1, "VOD");
        TStockQuote *added = FBook->QuoteAdd("NEW", itEquity, "GBP");
        QCOMPARE(added->YahooSymbol, QStringLiteral("NEW.L"));
        QVERIFY(added->CurrencyCode.isEmpty());
        QCOMPARE(added->InvestmentType, itEquity);
        QCOMPARE(FBook->QuoteAdd("NEW", itETF, "USD"), added);
        QCOMPARE(added->InvestmentType, itEquity);
        QCOMPARE(added->PortfolioCurrencyCode, QStringLiteral("GBP"));
        TStockQuote *other = FBook->QuoteAdd("OTHER", itETF, "USD");
        QCOMPARE(FBook->QuoteFind("new"), nullptr);
        QCOMPARE(FBook->QuoteFind("NEW"), added);
        FBook->QuoteRemove(added);
        QCOMPARE(FBook->QuoteFind("NEW"), nullptr);
        QCOMPARE(FBook->QuoteFind("OTHER"), other);   // found after the quotes before it went
        QCOMPARE(FBook->QuoteCount(), 1);
        FBook->QuotesClear();
        QCOMPARE(FBook->QuoteCount(), 0);
        QCOMPARE(FBook->QuoteFind("OTHER"), nullptr);
    }

    // Each guard is tested on its own. A zero price leaves the cursor in Browse with PE still
    // 12.5. With UpdateSuccess false, a real price still writes no LAST_.
    void nothingWrittenWithoutPriceOrSuccess()
    {
        TStockQuote *q = Filled(1, "VOD");
        q->Price = 0;
        q->PE = 5;
        q->WriteData(false);
        QCOMPARE(M->FDTablePOSITIONS->State(), TDataSetState::Browse);
        QCOMPARE(Stored("PE", 1).toDouble(), 12.5);
        q->Price = 10;
        q->UpdateSuccess = false;
        q->WriteData(false);
        QVERIFY(Stored("LAST_", 1).isNull());
    }

    // WriteData(true) posts LAST_ and TODAY_CHANGE only. The change is the per-share 0.5 times
    // quantity 100, which is 50. The zero PE, new sector and currency are ignored.
    void pricesOnlyWritesPriceAndChange()
    {
        TStockQuote *q = Filled(1, "VOD");
        q->PE = 0;
        q->Sector = "Other";
        q->WriteData(true);
        QCOMPARE(Stored("LAST_", 1).toDouble(), 123.4);
        QCOMPARE(Stored("TODAY_CHANGE", 1).toDouble(), 50.0);
        QCOMPARE(Stored("PE", 1).toDouble(), 12.5);
        QCOMPARE(Stored("SECTOR", 1).toString(), QStringLiteral("Telecom"));
        QVERIFY(Stored("CURRENCY_CODE", 1).isNull());
    }

    // In a full write, zero ratios (PE, FwdEPS) store NULL and nonzero ones are stored. Notes and
    // sector already in the row are kept, and an empty Sector does not clear them. The row's
    // missing currency becomes GBP.
    void fullWrite()
    {
        TStockQuote *q = Filled(1, "VOD");
        q->PE = 0;                 // clears the stored 12.5
        q->FwdPE = 9.5;
        q->EPS = 0.1234;
        q->FwdEPS = 0;
        q->DivYield = 5.25;
        q->MkCap = 152000.5;
        // FYear is a date-time number, so the check reads FINANCIAL_YEAR back as a plain date.
        q->FYear = DateToDateTime(QDate(2020, 3, 31));
        q->Notes = "From the service";
        q->Sector.clear();
        q->WriteData(false);
        QVERIFY(Stored("PE", 1).isNull());
        QCOMPARE(Stored("FWD_PE", 1).toDouble(), 9.5);
        QCOMPARE(Stored("EPS", 1).toDouble(), 0.1234);
        QVERIFY(Stored("FWD_EPS", 1).isNull());
        QCOMPARE(Stored("YIELD", 1).toDouble(), 5.25);
        QCOMPARE(Stored("MARKET_CAP", 1).toDouble(), 152000.5);
        QCOMPARE(Stored("FINANCIAL_YEAR", 1).toDate(), QDate(2020, 3, 31));
        QCOMPARE(Stored("CURRENCY_CODE", 1).toString().trimmed(), QStringLiteral("GBP"));
        QCOMPARE(Stored("NOTES", 1).toString(), QStringLiteral("own notes"));
        QCOMPARE(Stored("SECTOR", 1).toString(), QStringLiteral("Telecom"));

        // An empty row takes notes and sector; an empty currency empties the column; no date clears it.
        TStockQuote *bp = Filled(1, "BP.L");
        bp->Notes = "Oil";
        bp->Sector = "Energy";
        bp->CurrencyCode.clear();
        bp->WriteData(false);
        QCOMPARE(Stored("NOTES", 2).toString(), QStringLiteral("Oil"));
        QCOMPARE(Stored("SECTOR", 2).toString(), QStringLiteral("Energy"));
        QVERIFY(Stored("CURRENCY_CODE", 2).toString().trimmed().isEmpty());
        QVERIFY(Stored("FINANCIAL_YEAR", 2).isNull());
    }

    void todayChange_data()
    {
        QTest::addColumn<bool>("watchList");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("rateRequests");
        // 10 shares times 5p is 50p, stored as 0.5 pounds. Pence to pounds needs no rate request.
        QTest::newRow("pence holding, 10 x 5p") << false << "BP.L" << 5.0 << 0.5 << 0;
        // 10 shares times 2.5 dollars is 25 dollars; 25 / 1.25 = 20 pounds, which takes one rate
        // request.
        QTest::newRow("dollar holding in pounds, 10 x 2.5") << false << "AAPL.O" << 2.5 << 20.0 << 1;
        // The watch list stores the per-share change as given, with no quantity and no conversion.
        QTest::newRow("watch list: per share, unconverted") << true << "TSCO.L" << 1.5 << 1.5 << 0;
    }
    // The watch-list case rebinds the book to WATCH_LIST before reading, and gives GBP as the
    // portfolio currency. WritePositionPrice writes the quote for whichever row is current.
    void todayChange()
    {
        QFETCH(bool, watchList);
        QFETCH(QString, symbol);
        TStockQuote *q;
        if (watchList) {
            FBook->SetDataSet(M->FDTableWATCHLIST);
            QVERIFY(M->FDTableWATCHLIST->Locate("SYMBOL_", symbol));
            q = FBook->ReadQuoteFromDataSet("GBP");
            q->UpdateSuccess = true;
            q->Price = 301;
        } else {
            q = Filled(1, symbol);
        }
        QFETCH(double, change);
        q->Change = change;
        FBook->WritePositionPrice(false);
        const QString table = watchList ? "WATCH_LIST" : "POSITIONS";
        QTEST(FDb->Scalar(QStringLiteral("SELECT TODAY_CHANGE FROM %1 WHERE SYMBOL_ = '%2'").arg(table, symbol)).toDouble(), "expected");
        QTEST(FRates->RequestCount(), "rateRequests");
    }

    // One quote serves a symbol held in a pound and a dollar portfolio; each row's change is in
    // its own portfolio's currency, whichever portfolio the quote was read in first.
    void todayChangeInEachRowsPortfolioCurrency()
    {
        FDb->Exec("INSERT INTO POSITIONS (ID, PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, CURRENCY_CODE) VALUES (5, 1, 'MSFT', 'Microsoft', 10, 'USD')");
        M->FDTablePOSITIONS->Refresh();
        TStockQuote *q = Filled(1, "MSFT");
        QCOMPARE(q->PortfolioCurrencyCode, QStringLiteral("GBP"));
        q->Change = 2.5;
        GoTo(2, "MSFT");
        // Reading in portfolio 2 returns the quote first read in portfolio 1, still carrying GBP.
        // Each write must therefore take its currency from the current row's portfolio, not from
        // the quote.
        QCOMPARE(ReadCurrent(), q);
        FBook->WritePositionPrice(true);
        GoTo(1, "MSFT");
        FBook->WritePositionPrice(true);
        QCOMPARE(Stored("TODAY_CHANGE", 4).toDouble(), 12.5);   // 5 x 2.5 dollars
        QCOMPARE(Stored("TODAY_CHANGE", 5).toDouble(), 20.0);   // 10 x 2.5 dollars in pounds
    }

    // Marking a quote itManual writes only INVESTMENT_TYPE 1, with no price. The second call finds
    // the row already manual and leaves the cursor in Browse.
    void manualKindIsWrittenAlone()
    {
        TStockQuote *q = Filled(1, "VOD");
        q->InvestmentType = itManual;
        q->WriteData(false);
        QCOMPARE(Stored("INVESTMENT_TYPE", 1).toInt(), 1);
        QVERIFY(Stored("LAST_", 1).isNull());
        // No update is made for a row that already says so.
        q->WriteData(false);
        QCOMPARE(M->FDTablePOSITIONS->State(), TDataSetState::Browse);
    }

    // The rates host answers 503 and init left no stored rate, so converting AAPL.O's dollars
    // fails. WriteData throws ERatesUnavailable, and neither the table nor the cursor holds a
    // LAST_ afterwards.
    void failedConversionLeavesRowUnchanged()
    {
        FRates->SetReply("/latest?base=GBP", TFakeReply::Json("{}", 503));
        TStockQuote *q = Filled(1, "AAPL.O");
        QVERIFY_THROWS_EXCEPTION(ERatesUnavailable, q->WriteData(false));
        QCOMPARE(M->FDTablePOSITIONS->State(), TDataSetState::Browse);
        QVERIFY(Stored("LAST_", 3).isNull());
        QVERIFY(M->FDTablePOSITIONS->FieldByName("LAST_").IsNull());
    }

    // BP.L has never been read into a quote, so neither call finds a quote for the row, and it
    // stays in Browse with no LAST_.
    void rowsWithoutQuoteAreLeftAlone()
    {
        GoTo(1, "BP.L");
        FBook->WritePositionPrice(false);
        FBook->UpdatePrice();
        QCOMPARE(M->FDTablePOSITIONS->State(), TDataSetState::Browse);
        QVERIFY(Stored("LAST_", 2).isNull());
    }

    void updatePriceOfCurrentRow()
    {
        GoTo(1, "AAPL.O");
        ReadCurrent();
        GoTo(1, "BP.L");
        ReadCurrent();
        // UpdateSuccess is set only for BP.L, so the price can land only on the row that was
        // current when UpdatePrice started.
        FBook->Fill = [](TStockQuote &AQuote) { AQuote.UpdateSuccess = AQuote.PortfolioSymbol == "BP.L"; AQuote.Price = 512; };
        FBook->UpdatePrice();
        QCOMPARE(Stored("LAST_", 2).toDouble(), 512.0);

        // The user moved to another row while the request ran: the price still lands on its own row.
        FBook->Fill = [this](TStockQuote &AQuote) {
            // Moves the cursor in the middle of the fetch, as a user switching rows would.
            M->FDTablePOSITIONS->Locate("SYMBOL_", "AAPL.O");
            AQuote.UpdateSuccess = true;
            AQuote.Price = 600;
        };
        GoTo(1, "BP.L");
        FBook->UpdatePrice();
        QCOMPARE(Stored("LAST_", 2).toDouble(), 600.0);
        QVERIFY(Stored("LAST_", 3).isNull());

        // A fetch that got nothing writes nothing.
        GoTo(1, "AAPL.O");
        // This Fill never sets UpdateSuccess, and AAPL.O's quote has never been marked successful,
        // so price 1 is never stored.
        FBook->Fill = [](TStockQuote &AQuote) { AQuote.Price = 1; };
        FBook->UpdatePrice();
        QVERIFY(Stored("LAST_", 3).isNull());
    }

    // AssignTo replaces the target's quotes with copies in the source's order, bound to the
    // target's data set and grabber. Identity, price, notes, success and currency are copied;
    // OpCash and Country are not.
    void assignToCopiesTheBook()
    {
        GoTo(1, "VOD");
        TStockQuote *vod = ReadCurrent();
        vod->Price = 101;
        vod->Notes = "n";
        vod->UpdateSuccess = true;
        vod->OpCash = 7;
        GoTo(1, "BP.L");
        ReadCurrent();
        // A local book, destroyed at the end of the test, unlike FBook, which cleanup deletes.
        TStubQuoteGrabber other;
        other.SetDataSet(M->FDTableWATCHLIST);
        other.QuoteAdd("STALE", itEquity, "EUR");
        FBook->AssignTo(&other);
        QCOMPARE(other.QuoteCount(), 2);
        QCOMPARE(other.QuoteFind("STALE"), nullptr);
        TStockQuote *copy = other.Quotes(0);
        QCOMPARE(copy->PortfolioSymbol, QStringLiteral("VOD"));
        QCOMPARE(copy->YahooSymbol, QStringLiteral("VOD.L"));
        QCOMPARE(copy->Price, 101.0);
        QCOMPARE(copy->Notes, QStringLiteral("n"));
        QVERIFY(copy->UpdateSuccess);
        QCOMPARE(copy->CurrencyCode, QStringLiteral("GBP"));
        QCOMPARE(copy->OpCash, 0.0);
        QVERIFY(copy->Country.isEmpty());
        QCOMPARE(copy->DataSet(), M->FDTableWATCHLIST);
        QCOMPARE(copy->QuoteGrabber(), &other);
        QCOMPARE(other.Quotes(1)->CurrencyCode, QStringLiteral("GBp"));
    }

    // The search dialog receives the QuotePageBase setting with quote/ appended. WebSearchURL
    // appends the symbol, or returns the bare base for an empty symbol. The book waits 3000 ms
    // after a page load and sets no delay between price requests.
    void quotePageAddresses()
    {
        WriteSetting(SettingNames::Services, SettingNames::QuotePageBase, "http://127.0.0.1:9/site/");
        TRecordingSearch search;
        FBook->SetSearchTIDNDlg(&search);
        QCOMPARE(search.ValidURL, QStringLiteral("http://127.0.0.1:9/site/quote/"));
        QCOMPARE(FBook->WebSearchURL("VOD.L"), QStringLiteral("http://127.0.0.1:9/site/quote/VOD.L"));
        QCOMPARE(FBook->WebSearchURL(QString()), QStringLiteral("http://127.0.0.1:9/site/"));
        QCOMPARE(FBook->AfterPageLoadInterval(), 3000);
        QCOMPARE(FBook->PriceRequestInterval(), 0u);
    }
};

// Runs the slots under a QCoreApplication, which provides the event loop the cursors and the rates
// server use.
QTEST_GUILESS_MAIN(TestQuoteBook)
#include "tst_quotebook.moc"
