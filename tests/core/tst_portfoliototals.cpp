/*
 * Tests UpdatePortfolioTotals, which walks every portfolio, sums its positions into own-currency
 * columns, converts those sums and the cash into local currency through a caller-given converter,
 * and returns the grand totals. It also tests the text FooterAmount builds for a footer figure.
 * init builds a fresh database for each test with three portfolios: GBP Home, USD Abroad, and a
 * USD portfolio with cash but no positions. The tests also check that the user's current
 * portfolio, position and position filter are put back after the pass, whether it succeeds or
 * throws.
 */
#include "TestDatabase.h"
#include "portfolio/PortfolioTotals.h"
#include "base/Errors.h"
#include "options/ViewFilter.h"
#include <QtTest>

// The totals pass over portfolios and positions, with a converter that knows two rates.
class TestPortfolioTotals : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;

    // Local currency GBP; one USD is 0.8 GBP.
    static TMoney ToGbp(const QString &ACode, TMoney AValue)
    {
        // Any code other than USD, GBP included, is returned unchanged.
        return ACode == QLatin1String("USD") ? AValue * 0.8 : AValue;
    }
    double Column(int APortfolio, const char *AColumn)
    {
        return FDb->Scalar(QStringLiteral("SELECT %1 FROM PORTFOLIOS WHERE ID = %2").arg(QLatin1String(AColumn)).arg(APortfolio)).toDouble();
    }

private slots:
    // A UK English default locale gives the comma grouping and point decimal that the footer rows
    // expect.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (1, 'Home', 'GBP', 50.5)");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (2, 'Abroad', 'USD', -100)");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (3, 'Empty', 'USD', 10)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, MARKET_VALUE, GAIN, PURCHASES, REALISED_GAIN) "
                  "VALUES (1, 'AAA', 10, 1000.25, 100.25, 900, 5)");
        // Sold out: no value, but its realised gain counts whatever the view filter.
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, REALISED_GAIN) VALUES (1, 'BBB', 0, -20)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, MARKET_VALUE, GAIN, PURCHASES) "
                  "VALUES (2, 'CCC', 5, 500, -300, 800)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY, MARKET_VALUE, GAIN, PURCHASES) "
                  "VALUES (2, 'DDD', 5, 100.5, 0.5, 100)");
        FDb->OpenAll();
    }
    void cleanup() { FDb.reset(); }

    void sumsAndConvertsEveryPortfolio()
    {
        // The user looks at held positions of "Abroad", position DDD.
        TDataModulePortfolo &m = FDb->Module();
        SetPositionFilter(1);
        QVERIFY(m.FDTablePORTFOLIOS->Locate("ID", 2));
        QVERIFY(m.FDTablePOSITIONS->Locate("SYMBOL_", "DDD"));

        // The last argument is the position filter the cursor is left with. The failure test
        // passes 2 and then finds PositionFilterText(2) without ever setting it.
        const TPortfolioTotals t = UpdatePortfolioTotals(m, &TestPortfolioTotals::ToGbp, 1);

        // Own currency.
        QCOMPARE(Column(1, "COST"), 900.0);
        QCOMPARE(Column(1, "MARKET_VALUE"), 1000.25);
        QCOMPARE(Column(1, "GAIN"), 100.25);
        // -15 is AAA's 5 plus the sold-out BBB's -20, counted even though filter 1 hides BBB.
        QCOMPARE(Column(1, "REALISED_GAIN"), -15.0);
        QCOMPARE(Column(2, "COST"), 900.0);
        // Abroad sums CCC and DDD: cost 800 + 100, value 500 + 100.5, gain -300 + 0.5.
        QCOMPARE(Column(2, "MARKET_VALUE"), 600.5);
        QCOMPARE(Column(2, "GAIN"), -299.5);
        QCOMPARE(Column(3, "COST"), 0.0);
        // A portfolio in the local currency has equal local columns; others are converted.
        QCOMPARE(Column(1, "LOCAL_COST"), Column(1, "COST"));
        QCOMPARE(Column(1, "LOCAL_GAIN"), Column(1, "GAIN"));
        QCOMPARE(Column(1, "LOCAL_MKT_VALUE"), Column(1, "MARKET_VALUE"));
        QCOMPARE(Column(1, "LOCAL_REALISED_GAIN"), Column(1, "REALISED_GAIN"));
        QCOMPARE(Column(1, "LOCAL_CASH"), 50.5);
        // At 0.8, 600.5 gives 480.4, -299.5 gives -239.6 and cash of -100 gives -80.
        QCOMPARE(Column(2, "LOCAL_MKT_VALUE"), 480.4);
        QCOMPARE(Column(2, "LOCAL_GAIN"), -239.6);
        QCOMPARE(Column(2, "LOCAL_CASH"), -80.0);
        QCOMPARE(Column(3, "LOCAL_CASH"), 8.0);   // no positions, cash still converted
        QCOMPARE(Column(2, "CASH"), -100.0);      // not written

        // Totals are in local currency. Value is 1000.25 + 480.4 = 1480.65 and cash is 50.5 - 80 +
        // 8 = -21.5. Total is value plus cash, 1459.15, and cost is 900 + 900 × 0.8 = 1620.
        // ToString shows four decimals.
        QCOMPARE(t.MarketValue.ToString(), QStringLiteral("1480.6500"));
        QCOMPARE(t.Cash.ToString(), QStringLiteral("-21.5000"));
        QCOMPARE(t.Total().ToString(), QStringLiteral("1459.1500"));
        QCOMPARE(t.Cost.ToString(), QStringLiteral("1620.0000"));
        QCOMPARE(t.RealisedGain.ToString(), QStringLiteral("-15.0000"));

        // The user's filter, portfolio and position are back.
        QCOMPARE(m.FDTablePOSITIONS->Filter(), PositionFilterText(1));
        QCOMPARE(m.FDTablePORTFOLIOS->FieldByName("ID").AsInteger(), 2);
        QCOMPARE(m.FDTablePOSITIONS->FieldByName("SYMBOL_").AsString(), QStringLiteral("DDD"));
    }

    void aPendingPositionEditCounts()
    {
        TDataModulePortfolo &m = FDb->Module();
        QVERIFY(m.FDTablePORTFOLIOS->Locate("ID", 2));
        QVERIFY(m.FDTablePOSITIONS->Locate("SYMBOL_", "DDD"));
        // An edit left unposted on the current position is posted and counted: its 7.25 reaches
        // the portfolio, and the cursor ends in Browse.
        m.FDTablePOSITIONS->Edit();
        m.FDTablePOSITIONS->FieldByName("REALISED_GAIN").SetAsFloat(7.25);
        UpdatePortfolioTotals(m, &TestPortfolioTotals::ToGbp, 0);
        QCOMPARE(Column(2, "REALISED_GAIN"), 7.25);
        QCOMPARE(m.FDTablePOSITIONS->State(), TDataSetState::Browse);
    }

    void failureKeepsVisitedPortfoliosAndRestoresTheView()
    {
        TDataModulePortfolo &m = FDb->Module();
        QVERIFY(m.FDTablePORTFOLIOS->Locate("ID", 1));
        QVERIFY(m.FDTablePOSITIONS->Locate("SYMBOL_", "BBB"));
        // A rate request may wait on the network: no transaction is open meanwhile.
        bool convertedInTransaction = false;
        // The lambda records whether any conversion ran inside a database transaction. It refuses
        // USD, so Home converts and Abroad fails.
        auto noUsdRates = [&](const QString &ACode, TMoney AValue) {
            convertedInTransaction = convertedInTransaction || m.FDConnection1->InTransaction();
            if (ACode == QLatin1String("USD"))
                throw Exception("Exchange rates unavailable: offline");
            return AValue;
        };
        QVERIFY_THROWS_EXCEPTION(Exception, UpdatePortfolioTotals(m, noUsdRates, 2));
        QVERIFY(!convertedInTransaction);
        // Work is kept per portfolio: Home's converted sums stay written after the later failure.
        QCOMPARE(Column(1, "LOCAL_COST"), 900.0);
        // The failing portfolio has its own-currency sums; the one after it is untouched.
        QCOMPARE(Column(2, "COST"), 900.0);
        QVERIFY(FDb->Scalar("SELECT LOCAL_COST FROM PORTFOLIOS WHERE ID = 2").isNull());
        QVERIFY(FDb->Scalar("SELECT COST FROM PORTFOLIOS WHERE ID = 3").isNull());
        // After the throw no transaction stays open, the portfolio cursor is out of edit, and the
        // user's filter, portfolio and position are restored.
        QVERIFY(!m.FDConnection1->InTransaction());
        QCOMPARE(m.FDTablePORTFOLIOS->State(), TDataSetState::Browse);
        QCOMPARE(m.FDTablePOSITIONS->Filter(), PositionFilterText(2));
        QCOMPARE(m.FDTablePORTFOLIOS->FieldByName("ID").AsInteger(), 1);
        QCOMPARE(m.FDTablePOSITIONS->FieldByName("SYMBOL_").AsString(), QStringLiteral("BBB"));
    }

    void footerAmount_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("negative");
        // Zero and fractions get no leading zero. Amounts are rounded to two decimals with comma
        // grouping, and a minus sign sets Negative.
        QTest::newRow("zero") << 0.0 << ".00" << false;
        QTest::newRow("half") << 0.5 << ".50" << false;
        QTest::newRow("grouped negative") << -1234.5 << "-1,234.50" << true;
        QTest::newRow("large") << 1234567.891 << "1,234,567.89" << false;
    }
    void footerAmount()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(bool, negative);
        const TFooterAmount a = FooterAmount(value);
        QCOMPARE(a.Text, text);
        QCOMPARE(a.Negative, negative);
    }
};

QTEST_GUILESS_MAIN(TestPortfolioTotals)
#include "tst_portfoliototals.moc"
