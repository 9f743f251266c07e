#include "TestDatabase.h"
#include "portfolio/AllocationFigures.h"
#include "portfolio/PortfolioTotals.h"
#include "portfolio/ValueHistory.h"
#include "base/Errors.h"
#include "store/StartUp.h"
#include <QtTest>

Q_DECLARE_METATYPE(TAllocationKind)

// The figures behind the charts: allocation, daily snapshots and the value history, on a real
// database filled row by row.
class TestChartFigures : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;

    // Local currency GBP: a dollar is 0.787401 pounds, a euro 0.857143, a penny a hundredth.
    static TMoney ToGbp(const QString &ACode, TMoney AValue)
    {
        if (ACode == QLatin1String("USD"))
            return AValue * 0.787401;
        if (ACode == QLatin1String("EUR"))
            return AValue * 0.857143;
        if (ACode == QLatin1String("GBp"))
            return AValue / 100.0;
        return AValue;
    }
    TConnection &Connection() { return *FDb->Module().FDConnection1; }
    void Exec(const QString &ASql) { FDb->Exec(ASql); }
    static QString N(double AValue) { return QString::number(AValue, 'f', 4); }
    TMoney Money(const QString &ASql) { return TMoney::FromDouble(FDb->Scalar(ASql).toDouble()); }
    void Portfolio(int AId, const char *AName, const char *ACurrency, const char *AExchange = "")
    {
        Exec(QStringLiteral("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, DEFAULT_EXCHANGE, CASH) "
                            "VALUES (%1, '%2', '%3', '%4', 0)").arg(AId).arg(AName, ACurrency, AExchange));
    }
    void Position(int APortfolio, const char *ASymbol, const char *ACurrency, const char *ASector, int AType,
                  double AQuantity, double AMarketValue, double ARealised = 0)
    {
        Exec(QStringLiteral("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, CURRENCY_CODE, SECTOR, "
                            "INVESTMENT_TYPE, QUANTITY, MARKET_VALUE, PURCHASES, GAIN, REALISED_GAIN) "
                            "VALUES (%1, '%2', '%2 plc', '%3', '%4', %5, %6, %7, %7, 0, %8)")
                 .arg(APortfolio).arg(ASymbol, ACurrency, ASector).arg(AType).arg(N(AQuantity), N(AMarketValue), N(ARealised)));
    }
    // A transaction: quantity and cost of a purchase, or (with proceeds) a sale.
    void Transaction(int APortfolio, const char *ASymbol, const char *ADate, const char *AActivity, double AQuantity,
                     const QString &ACost, const QString &AProceeds = QStringLiteral("NULL"))
    {
        Exec(QStringLiteral("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, DATE_, ACTIVITY, QUANTITY, COST, PROCEEDS) "
                            "VALUES (GEN_ID(TRANSACTIONS_GEN, 1), %1, '%2', '%3', '%4', %5, %6, %7)")
                 .arg(APortfolio).arg(ASymbol, ADate, AActivity).arg(N(AQuantity), ACost, AProceeds));
    }
    void CashRow(int APortfolio, const char *ADate, double AReceipt, double APayment)
    {
        Exec(QStringLiteral("INSERT INTO CASH (ID, PORTFOLIO_ID, DATE_, DESCRIPTION, RECEIPT, PAYMENT) "
                            "VALUES (GEN_ID(CASH_GEN, 1), %1, '%2', 'row', %3, %4)").arg(APortfolio).arg(ADate).arg(N(AReceipt), N(APayment)));
    }
    void Snapshot(int APortfolio, const char *ADate, const char *ACurrency, double AValue, const char *ALocalCode, double ALocal)
    {
        Exec(QStringLiteral("INSERT INTO PORTFOLIO_SNAPSHOTS (PORTFOLIO_ID, DATE_, CURRENCY_CODE, MARKET_VALUE, "
                            "LOCAL_CURRENCY_CODE, LOCAL_MKT_VALUE) VALUES (%1, '%2', '%3', %4, '%5', %6)")
                 .arg(APortfolio).arg(ADate, ACurrency).arg(N(AValue)).arg(ALocalCode).arg(N(ALocal)));
    }
    void Close(const char *ASymbol, const char *ADate, double AClose, const char *ACurrency)
    {
        Exec(QStringLiteral("INSERT INTO PRICE_HISTORY (SYMBOL_, DATE_, CLOSE_PRICE, CURRENCY_CODE) VALUES ('%1', '%2', %3, '%4')")
                 .arg(ASymbol, ADate).arg(N(AClose)).arg(ACurrency));
    }

    // Three portfolios in three currencies; pence-priced and dollar holdings in the pound one.
    void AllocationBook()
    {
        Portfolio(1, "Home", "GBP");
        Portfolio(2, "Abroad", "USD");
        Portfolio(3, "Euro", "EUR");
        Position(1, "VOD", "GBp", "Telecoms", 2, 1003, 723.4567);
        Position(1, "BP", "GBp", "Energy", 2, 333, 1234.5678);
        Position(1, "AAPL", "USD", "Technology", 2, 7, 1500.3333);
        Position(1, "SOLD", "GBp", "Energy", 2, 0, 0, 50);
        Position(2, "MSFT", "USD", "Technology", 2, 3, 1000.0001);
        Position(2, "SPY", "USD", "", 3, 5, 2000.0002);
        Position(2, "BND", "USD", "", 4, 9, 333.3333);
        Position(3, "SAP", "EUR", "Technology", 2, 4, 777.7777);
        FDb->OpenAll();
    }
    TPortfolioTotals RunTotals(const QDate &ADay, const TToLocalCurrency &AToLocal = &TestChartFigures::ToGbp)
    {
        return UpdatePortfolioTotals(FDb->Module(), AToLocal, 0, QStringLiteral("GBP"), ADay);
    }

private slots:
    void initTestCase() { FDb = std::make_unique<TTestDatabase>(); }
    void cleanupTestCase() { FDb.reset(); }
    void init()
    {
        for (TTableCursor *c : FDb->Module().FDConnection1->Cursors())
            c->Close();
        for (const char *t : { "TRANSACTIONS", "CASH", "POSITIONS", "PORTFOLIOS", "PORTFOLIO_SNAPSHOTS", "PRICE_HISTORY" })
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }

    void allocationAddsUpToTheSummary_data()
    {
        QTest::addColumn<TAllocationKind>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("portfolio") << TAllocationKind::Portfolio << QStringList{ "Home", "Abroad", "Euro" };
        QTest::newRow("currency") << TAllocationKind::Currency << QStringList{ "USD", "GBP", "EUR" };
        QTest::newRow("sector") << TAllocationKind::Sector << QStringList{ "Technology", "No sector", "Energy", "Telecoms" };
        QTest::newRow("type") << TAllocationKind::InvestmentType
                              << QStringList{ "Shares", "Exchange-traded funds", "Retail bonds" };
    }
    void allocationAddsUpToTheSummary()
    {
        QFETCH(TAllocationKind, kind);
        QFETCH(QStringList, names);
        AllocationBook();
        const TPortfolioTotals totals = RunTotals(QDate(2024, 3, 1));

        for (int filter : { 0, 1 }) {
            const TAllocation allocation = ReadAllocation(Connection(), filter);
            const QVector<TAllocationSlice> slices = allocation.Slices(kind);
            QStringList shown;
            TMoney sum;
            int positions = 0;
            for (const TAllocationSlice &s : slices) {
                shown << s.Name;
                sum += s.Value;
                positions += s.Positions.size();
            }
            QCOMPARE(shown, names);
            QCOMPARE(positions, 7);   // the sold position has no value
            QCOMPARE(sum.ToString(), totals.MarketValue.ToString());
        }
        // Each portfolio's slice is its Summary figure; the dollar and pence holdings of the pound
        // portfolio count at their own value, and the pence ones as pounds.
        const TAllocation allocation = ReadAllocation(Connection(), 0);
        for (const TAllocationSlice &s : allocation.Slices(TAllocationKind::Portfolio))
            QCOMPARE(s.Value.ToString(),
                     Money(QStringLiteral("SELECT LOCAL_MKT_VALUE FROM PORTFOLIOS WHERE PORTFOLIO_NAME = '%1'").arg(s.Name)).ToString());
        const QVector<TAllocationSlice> currencies = allocation.Slices(TAllocationKind::Currency);
        QCOMPARE(currencies[1].Value.ToString(), QStringLiteral("1958.0245"));
        QCOMPARE(currencies[0].Value, TMoney::FromDouble(1500.3333) + Money("SELECT LOCAL_MKT_VALUE FROM PORTFOLIOS WHERE ID = 2"));
        // A slice lists its positions, largest first.
        QStringList technology;
        const QVector<TAllocationSlice> sectors = allocation.Slices(TAllocationKind::Sector);
        for (int i : sectors.first().Positions)
            technology << allocation.Positions[i].Symbol;
        QCOMPARE(technology, (QStringList{ "AAPL", "MSFT", "SAP" }));
        // Only sold positions: nothing to draw.
        QVERIFY(ReadAllocation(Connection(), 2).Positions.isEmpty());
    }

    void splitInProportion_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<qint64>>("weights");
        QTest::addColumn<QList<qint64>>("parts");
        QTest::newRow("odd units to the largest remainders") << qint64(100) << QList<qint64>{ 1, 1, 1 } << QList<qint64>{ 34, 33, 33 };
        QTest::newRow("exact") << qint64(60) << QList<qint64>{ 1, 2, 3 } << QList<qint64>{ 10, 20, 30 };
        QTest::newRow("negative total") << qint64(-100) << QList<qint64>{ 2, 1 } << QList<qint64>{ -67, -33 };
        QTest::newRow("no weight") << qint64(100) << QList<qint64>{ 0, 0 } << QList<qint64>{ 0, 0 };
        QTest::newRow("large amounts") << qint64(999999999999999) << QList<qint64>{ 333333333333333, 666666666666667 }
                                       << QList<qint64>{ 333333333333333, 666666666666666 };
    }
    void splitInProportion()
    {
        QFETCH(qint64, total);
        QFETCH(QList<qint64>, weights);
        QFETCH(QList<qint64>, parts);
        QVector<TMoney> w;
        for (qint64 x : weights)
            w << TMoney::FromRaw(x);
        QList<qint64> got;
        for (const TMoney m : SplitInProportion(TMoney::FromRaw(total), w))
            got << m.Raw();
        QCOMPARE(got, parts);
    }

    void snapshotOncePerDayLastPassWins()
    {
        AllocationBook();
        const QString matching = QStringLiteral(
            "SELECT COUNT(*) FROM PORTFOLIO_SNAPSHOTS s JOIN PORTFOLIOS p ON p.ID = s.PORTFOLIO_ID "
            "WHERE s.DATE_ = '%1' AND s.MARKET_VALUE = p.MARKET_VALUE AND s.CASH = p.CASH AND s.COST = p.COST "
            "AND s.LOCAL_MKT_VALUE = p.LOCAL_MKT_VALUE AND s.LOCAL_CASH = p.LOCAL_CASH AND s.LOCAL_COST = p.LOCAL_COST "
            "AND s.CURRENCY_CODE = p.CURRENCY_CODE AND s.LOCAL_CURRENCY_CODE = 'GBP'");
        RunTotals(QDate(2024, 3, 1));
        QCOMPARE(FDb->Scalar(matching.arg("2024-03-01")).toInt(), 3);

        // A later pass the same day replaces the day's snapshot.
        Exec("UPDATE POSITIONS SET MARKET_VALUE = 2000 WHERE SYMBOL_ = 'SPY'");
        FDb->Module().FDTablePOSITIONS->Refresh();
        RunTotals(QDate(2024, 3, 1));
        QCOMPARE(FDb->Scalar(matching.arg("2024-03-01")).toInt(), 3);
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM PORTFOLIO_SNAPSHOTS").toInt(), 3);
        QCOMPARE(Money("SELECT MARKET_VALUE FROM PORTFOLIO_SNAPSHOTS WHERE PORTFOLIO_ID = 2").ToString(), QStringLiteral("3333.3334"));

        // The next day has its own; a pass that fails writes none.
        RunTotals(QDate(2024, 3, 2));
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM PORTFOLIO_SNAPSHOTS").toInt(), 6);
        auto offline = [](const QString &ACode, TMoney AValue) {
            if (ACode != QLatin1String("GBP"))
                throw Exception("Exchange rates unavailable: offline");
            return AValue;
        };
        QVERIFY_THROWS_EXCEPTION(Exception, RunTotals(QDate(2024, 3, 3), offline));
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM PORTFOLIO_SNAPSHOTS WHERE DATE_ = '2024-03-03'").toInt(), 0);
    }

    // A small book: cash paid in, purchases, a sale, a return of capital and a split's sold fraction,
    // in a pound and a dollar portfolio.
    void capitalInvestedOverTime_data()
    {
        QTest::addColumn<int>("portfolio");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("invested");
        QTest::addColumn<QString>("cash");
        QTest::newRow("before the first row") << 1 << QDate(2019, 12, 31) << "0.0000" << "0.0000";
        QTest::newRow("cash paid in") << 1 << QDate(2020, 1, 1) << "0.0000" << "10000.0000";
        QTest::newRow("first purchase") << 1 << QDate(2020, 1, 10) << "1000.0000" << "9000.0000";
        QTest::newRow("second purchase") << 1 << QDate(2020, 3, 1) << "3000.0000" << "7000.0000";
        QTest::newRow("sale takes off its proceeds") << 1 << QDate(2020, 6, 1) << "1500.0000" << "8500.0000";
        QTest::newRow("return of capital") << 1 << QDate(2020, 9, 1) << "1400.0000" << "8600.0000";
        QTest::newRow("split's fraction sold") << 1 << QDate(2021, 1, 1) << "1395.0000" << "8600.0000";
        QTest::newRow("dollar portfolio alone") << 2 << QDate(2020, 2, 1) << "393.7005" << "-393.7005";
        QTest::newRow("all, dollars in pounds") << -1 << QDate(2020, 3, 1) << "3393.7005" << "6606.2995";
        QTest::newRow("all, today") << -1 << QDate(2024, 1, 1) << "1788.7005" << "8206.2995";
    }
    void capitalInvestedOverTime()
    {
        QFETCH(int, portfolio);
        QFETCH(QDate, day);
        QFETCH(QString, invested);
        QFETCH(QString, cash);
        Portfolio(1, "Home", "GBP");
        Portfolio(2, "Abroad", "USD");
        CashRow(1, "2020-01-01", 10000, 0);
        Transaction(1, "AAA", "2020-01-10", "Buy", 100, "1000");
        CashRow(1, "2020-01-10", 0, 1000);
        Transaction(1, "BBB", "2020-03-01", "Buy", 50, "2000");
        CashRow(1, "2020-03-01", 0, 2000);
        Transaction(1, "AAA", "2020-06-01", "Sell", -100, "-1000", "1500");
        CashRow(1, "2020-06-01", 1500, 0);
        Transaction(1, "BBB", "2020-09-01", "Return of Capit", 0, "-100");
        CashRow(1, "2020-09-01", 100, 0);
        Transaction(1, "BBB", "2021-01-01", "Split 3:2", 0, "NULL", "5");
        Transaction(2, "CCC", "2020-02-01", "Buy", 10, "500");
        CashRow(2, "2020-02-01", 0, 500);
        Exec("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, ACTIVITY, COST) VALUES (GEN_ID(TRANSACTIONS_GEN, 1), 1, 'UNDATED', 'Buy', 7)");

        TValueHistoryRequest request;
        request.PortfolioId = portfolio;
        request.LocalCurrencyCode = QStringLiteral("GBP");
        request.ToLocal = &TestChartFigures::ToGbp;
        request.Today = QDate(2024, 1, 1);
        const TValueHistory history = ReadValueHistory(Connection(), request);
        QCOMPARE(StepValueAt(history.Invested, day).ToString(), invested);
        QCOMPARE(StepValueAt(history.Cash, day).ToString(), cash);
        QVERIFY(history.MarketValue.isEmpty());   // no snapshot and no price history

        // A range starts with the value carried into it.
        const TValueHistory part = history.From(day);
        if (!history.Invested.isEmpty() && history.Invested.first().Date <= day) {
            QCOMPARE(part.Invested.first().Date, day);
            QCOMPARE(part.Invested.first().Value.ToString(), invested);
        }
    }

    void marketValueFromSnapshotsAndPriceHistory_data()
    {
        QTest::addColumn<int>("portfolio");
        QTest::addColumn<QStringList>("points");
        // Before the first snapshot: closes times holdings (pence as pounds, dollars at 0.8); the 3rd
        // is missing because the dollar share held since then has no close yet; the 5th carries the
        // dollar close of the 4th. Then the snapshots: the older one, taken in euros, converted again.
        QTest::newRow("one portfolio") << 1 << QStringList{ "2023-01-02=800.0000", "2023-01-04=2020.0000", "2023-01-05=2030.0000",
                                                            "2023-01-06=2000.0000", "2023-01-07=2050.0000" };
        // Another portfolio's snapshots hold their value until the next.
        QTest::newRow("all portfolios") << -1 << QStringList{ "2023-01-02=800.0000", "2023-01-04=2020.0000", "2023-01-05=2110.0000",
                                                              "2023-01-06=2080.0000", "2023-01-07=2140.0000" };
    }
    void marketValueFromSnapshotsAndPriceHistory()
    {
        QFETCH(int, portfolio);
        QFETCH(QStringList, points);
        Portfolio(1, "Home", "GBP", "L  LSE");
        Portfolio(2, "Abroad", "USD");
        Position(1, "VOD", "GBp", "", 2, 1000, 0);
        Position(1, "AAPL", "USD", "", 2, 10, 0);
        Transaction(1, "VOD", "2023-01-02", "Buy", 1000, "800");
        Transaction(1, "AAPL", "2023-01-03", "Buy", 10, "1200");
        for (const auto &c : { std::make_pair("2023-01-02", 80.0), std::make_pair("2023-01-03", 81.0),
                               std::make_pair("2023-01-04", 82.0), std::make_pair("2023-01-05", 83.0),
                               std::make_pair("2023-01-06", 99.0) })
            Close("VOD.L", c.first, c.second, "GBp");
        Close("AAPL.L", "2023-01-04", 150, "USD");   // the suffix of the portfolio's exchange
        Close("AAPL.L", "2023-01-06", 155, "USD");
        Close("AAPL", "2023-01-03", 1, "USD");       // another listing: not ours
        Snapshot(1, "2023-01-06", "GBP", 2000, "EUR", 2300);
        Snapshot(1, "2023-01-07", "GBP", 2050, "GBP", 2050);
        Snapshot(2, "2023-01-05", "USD", 100, "GBP", 80);
        Snapshot(2, "2023-01-07", "USD", 112.5, "GBP", 90);
        Snapshot(3, "2023-01-07", "GBP", 5000, "GBP", 5000);   // a deleted portfolio's

        TValueHistoryRequest request;
        request.PortfolioId = portfolio;
        request.LocalCurrencyCode = QStringLiteral("GBP");
        request.ToLocal = [](const QString &ACode, TMoney AValue) {
            return ACode == QLatin1String("USD") ? AValue * 0.8 : ToGbp(ACode, AValue);
        };
        request.Today = QDate(2023, 1, 8);
        QStringList got;
        for (const TDatedAmount &p : ReadValueHistory(Connection(), request).MarketValue)
            got << p.Date.toString(Qt::ISODate) + QLatin1Char('=') + p.Value.ToString();
        QCOMPARE(got, points);
    }

    void upgradeCreatesTheHistoryTables()
    {
        TScriptedMessages shown;
        TTestDatabase db;
        auto definition = [&db](const char *ATable) {
            return db.Scalar(QStringLiteral(
                "SELECT LIST(c, ',') FROM (SELECT TRIM(RF.RDB$FIELD_NAME) || ' ' || F.RDB$FIELD_TYPE || ' ' || "
                "COALESCE(F.RDB$FIELD_SCALE, 0) || ' ' || COALESCE(F.RDB$CHARACTER_LENGTH, 0) || ' ' || "
                "COALESCE(RF.RDB$NULL_FLAG, 0) AS c FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = '%1' "
                "ORDER BY RF.RDB$FIELD_POSITION)").arg(QLatin1String(ATable))).toString();
        };
        const QString snapshots = definition("PORTFOLIO_SNAPSHOTS");
        const QString prices = definition("PRICE_HISTORY");
        QVERIFY(snapshots.contains("LOCAL_MKT_VALUE"));
        // An older database: no snapshots table yet, and a price history with a row to keep.
        db.Exec("DROP TABLE PORTFOLIO_SNAPSHOTS");
        db.Exec("INSERT INTO PRICE_HISTORY (SYMBOL_, DATE_, CLOSE_PRICE) VALUES ('VOD.L', '2024-01-02', 72)");
        db.Module().FDConnection1->Close();

        QVERIFY(UpgradeDatabase());
        QVERIFY(shown.Shown.isEmpty());
        QCOMPARE(definition("PORTFOLIO_SNAPSHOTS"), snapshots);
        QCOMPARE(definition("PRICE_HISTORY"), prices);
        QCOMPARE(db.Scalar("SELECT COUNT(*) FROM PRICE_HISTORY").toInt(), 1);
        QCOMPARE(db.Scalar("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'PK_PORTFOLIO_SNAPSHOTS'").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestChartFigures)
#include "tst_chartfigures.moc"
