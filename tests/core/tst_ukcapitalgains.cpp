/*
 * Tests UkTaxYearReport and UkTaxYearCsv against fixture scripts and stored CSV reports, plus the
 * helpers that map dates to tax years. One TAccountingFixture lives for the whole run and is reset
 * before each test. Load runs a fixture's SQL and refreshes the portfolios cursor so that the
 * report sees the new rows.
 */
#include "AccountingFixture.h"
#include "reports/UkCapitalGains.h"
#include <QFile>
#include <QtTest>

// The UK tax-year report: disposals of stored transactions re-identified by the share
// identification rules. Each fixture under tests/data/ukcgt has its working beside it; the
// expected report is the .csv of the same name.
class TestUkCapitalGains : public QObject
{
    Q_OBJECT

    std::unique_ptr<TAccountingFixture> F;
    // Points into F's module, so it is valid only while F lives; cleanupTestCase destroys F.
    TDataModulePortfolo *M = nullptr;

    void Load(const QString &AFixture)
    {
        F->Db().RunDataScript(QStringLiteral("ukcgt/") + AFixture + QStringLiteral(".sql"));
        // Refreshes so that rows added by the script are visible through the cursor the report
        // reads.
        M->FDTablePORTFOLIOS->Refresh();
    }
    static QString Golden(const QString &AFixture)
    {
        QFile f(TTestDatabase::DataFile(QStringLiteral("ukcgt/") + AFixture + QStringLiteral(".csv")));
        // An unreadable file yields (missing), so the comparison fails with a visible message.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(missing)");
    }

private slots:
    void initTestCase()
    {
        // The UK locale fixes how dates and numbers appear in the CSV.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        F = std::make_unique<TAccountingFixture>();
        M = &F->Module();
    }
    void cleanupTestCase() { F.reset(); }
    void init() { F->Reset(); }

    void workedExamples_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("taxYear");
        // The year is the one a tax year starts in, so 2023 covers 6 April 2023 to 5 April 2024.
        QTest::newRow("CG51624: part of a section 104 holding") << "cg51624" << 2012;
        QTest::newRow("CG51622: a rights issue joins the holding") << "cg51622" << 2015;
        QTest::newRow("same day, 30 days and the pool in one disposal") << "same_day_30_days_pool" << 2023;
        QTest::newRow("30 days across the year end, earlier disposal first") << "thirty_days_across_year_end" << 2023;
        QTest::newRow("split, return of capital, rights, reinvested dividend") << "split_return_of_capital" << 2023;
    }
    void workedExamples()
    {
        QFETCH(QString, fixture);
        QFETCH(int, taxYear);
        Load(fixture);
        const QStringList before = F->Snapshot();
        // true covers every portfolio; the false call further down limits the report to the
        // current portfolio.
        const TUkTaxYearReport report = UkTaxYearReport(*M, taxYear, true);
        QCOMPARE(QString::fromUtf8(UkTaxYearCsv(report).Content()), Golden(fixture));
        QCOMPARE(F->Snapshot(), before);   // it reads and changes nothing
    }

    void onlyTheYearsDisposalsAndTotalsPerCurrency()
    {
        Load("same_day_30_days_pool");
        // A dollar portfolio with a sale in the same year and one a year earlier.
        F->Db().Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (2, 'Dollars', 'USD')");
        F->Db().Exec("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, COST) "
                     "VALUES (11, 2, 'AAPL', '2022-04-01', 'Buy', 10, 1000)");
        F->Db().Exec("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PROCEEDS, COMMISSION) "
                     "VALUES (12, 2, 'AAPL', '2023-04-05', 'Sell', -2, 300, 0)");
        F->Db().Exec("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, PROCEEDS, COMMISSION) "
                     "VALUES (13, 2, 'AAPL', '2024-04-05', 'Sell', -4, 360, 0)");
        M->FDTablePORTFOLIOS->Refresh();

        // The 2023-04-05 sale falls in tax year 2022 and is left out; 2024-04-05 is the last day
        // of 2023 and is included.
        const TUkTaxYearReport all = UkTaxYearReport(*M, 2023, true);
        QStringList seen;
        for (const TUkDisposal &d : all.Disposals)
            seen << d.Date.toString(Qt::ISODate) + QLatin1Char(' ') + d.Symbol;
        QCOMPARE(seen, QStringList({ "2023-05-10 XYZ", "2024-03-01 XYZ", "2024-04-05 AAPL" }));
        QCOMPARE(all.Totals.size(), 2);
        // The dollar portfolio's total is the second entry.
        QCOMPARE(all.Totals[1].CurrencyCode, QStringLiteral("USD"));
        // Pool of 8 left after the earlier sale: 800 of cost; 4 of them cost 400.
        QCOMPARE(all.Totals[1].Losses.ToString(), QStringLiteral("40.0000"));

        // The current portfolio is chosen by moving the portfolios cursor, so the false report
        // sees only portfolio 1: two disposals and one total.
        QVERIFY(M->FDTablePORTFOLIOS->Locate("ID", 1));
        const TUkTaxYearReport current = UkTaxYearReport(*M, 2023, false);
        QCOMPARE(current.Disposals.size(), 2);
        QCOMPARE(current.Totals.size(), 1);
    }

    void aYearWithoutDisposals()
    {
        Load("cg51624");
        const QString csv = QString::fromUtf8(UkTaxYearCsv(UkTaxYearReport(*M, 2014, true)).Content());
        // A year without disposals ends with a blank line and then the quoted message row, using
        // CRLF line ends.
        QVERIFY(csv.endsWith(QStringLiteral("\r\n\r\n\"No disposals in this tax year\",\r\n")));
    }

    void taxYears_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("caption");
        // 5 April is the last day of the year that began the April before; the caption joins the
        // start year to the last two digits of the next year, so 1999 gives 1999-00.
        QTest::newRow("5 April closes a year") << QDate(2024, 4, 5) << 2023 << "2023-24";
        QTest::newRow("6 April opens one") << QDate(2024, 4, 6) << 2024 << "2024-25";
        QTest::newRow("January") << QDate(2000, 1, 31) << 1999 << "1999-00";
    }
    void taxYears()
    {
        QFETCH(QDate, date);
        QFETCH(int, year);
        QFETCH(QString, caption);
        QCOMPARE(UkTaxYearOf(date), year);
        QCOMPARE(UkTaxYearCaption(year), caption);
        // The first and the last day must each map back to their own year.
        QCOMPARE(UkTaxYearOf(UkTaxYearFirstDay(year)), year);
        QCOMPARE(UkTaxYearOf(UkTaxYearLastDay(year)), year);
    }
};

QTEST_GUILESS_MAIN(TestUkCapitalGains)
#include "tst_ukcapitalgains.moc"
