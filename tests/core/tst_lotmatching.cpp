/*
 * Tests MatchSale, which allocates a sale's quantity across a position's purchase lots. It reduces
 * each lot's CURRENT_HOLDING and HOLDING_COST and returns the matched cost. The method is passed
 * as an int; the rows name 0 to 3 as FIFO, LIFO, pooled and the 30-day method, and also use cgFIFO
 * and cgPooled30DayLIFO. Lots are added, the position's totals are recalculated, and results are
 * read back from the TRANSACTIONS table. Further tests cover PostTransaction for a sale with no
 * lots, a return of capital spread over lots, and the pence currency helpers.
 */
#include "AccountingFixture.h"
#include "accounting/CurrencyRules.h"
#include "accounting/LotMatching.h"
#include "accounting/TransactionPosting.h"
#include "accounting/PositionRules.h"

// Matching of sales against purchase lots, and the lot step of a return of capital.
class TestLotMatching : public TAccountingTest
{
    Q_OBJECT

    // Lots A (1 March, 100 for 200) and B (1 April, 100 for 300) of one position.
    void TwoLots()
    {
        F->AddPortfolio("Main");
        F->AddPosition("SYM");
        // A costs 2 a unit and B costs 3; these figures are the base for every matchSale row.
        F->AddLot(QDate(2024, 3, 1), 100, 200);
        F->AddLot(QDate(2024, 4, 1), 100, 300);
        RecalculatePositionTransactionTotals(*M);
    }
    QPair<double, double> Lot(int ARow)
    {
        // The row index follows the table cursor's order. In these tests that is the order the
        // lots were added, with A at 0 and B at 1.
        TTableCursor &t = *M->FDTableTRANSACTIONS;
        t.MoveToRow(ARow);
        return { FloatOrZero(t.FieldByName("CURRENT_HOLDING")), CurrencyOrZero(t.FieldByName("HOLDING_COST")).ToDouble() };
    }

private slots:
    void matchSale_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QDate>("saleDate");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("stalePool");
        QTest::addColumn<double>("aHeld");
        QTest::addColumn<double>("aCost");
        QTest::addColumn<double>("bHeld");
        QTest::addColumn<double>("bCost");
        QTest::addColumn<double>("matchedCost");
        const QDate may10(2024, 5, 10), apr20(2024, 4, 20), mar15(2024, 3, 15);
        // FIFO: all of A (200) plus 50 of B's 100 units (150) gives 350, leaving B at 50/150.
        QTest::newRow("FIFO") << 0 << may10 << 150.0 << false << 0.0 << 0.0 << 50.0 << 150.0 << 350.0;
        // LIFO: all of B (300) plus 50 of A (100) gives 400, leaving A at 50/100.
        QTest::newRow("LIFO") << 1 << may10 << 150.0 << false << 50.0 << 100.0 << 0.0 << 0.0 << 400.0;
        // Pooled: 200 units cost 500, or 2.5 each, so 150 units match 375. Each lot keeps a
        // quarter: A 25/50, B 25/75.
        QTest::newRow("pooled") << 2 << may10 << 150.0 << false << 25.0 << 50.0 << 25.0 << 75.0 << 375.0;
        // On 20 April, B (bought 1 April) is inside 30 days and is matched first for 300. The
        // other 50 units come from A for 100, giving 400.
        QTest::newRow("30 days, B within") << 3 << apr20 << 150.0 << false << 50.0 << 100.0 << 0.0 << 0.0 << 400.0;
        // On 10 May, B is 39 days old, so no lot is inside the window and the whole sale is
        // pooled, as in the pooled row.
        QTest::newRow("30 days, none within") << 3 << may10 << 150.0 << false << 25.0 << 50.0 << 25.0 << 75.0 << 375.0;
        QTest::newRow("FIFO past the holding") << 0 << may10 << 250.0 << false << 0.0 << 0.0 << 0.0 << 0.0 << 500.0;
        QTest::newRow("LIFO past the holding") << 1 << may10 << 250.0 << false << 0.0 << 0.0 << 0.0 << 0.0 << 500.0;
        // Selling 250 of the pooled 200 units takes 125% of each lot, so the lots go negative and
        // 250 × 2.5 = 625 is matched.
        QTest::newRow("pooled past the holding") << 2 << may10 << 250.0 << false << -25.0 << -50.0 << -25.0 << -75.0 << 625.0;
        QTest::newRow("FIFO, B after the sale") << 0 << mar15 << 50.0 << false << 50.0 << 100.0 << 100.0 << 300.0 << 100.0;
        QTest::newRow("LIFO, B after the sale") << 1 << mar15 << 150.0 << false << 0.0 << 0.0 << 100.0 << 300.0 << 200.0;
        QTest::newRow("pooled, B after the sale") << 2 << mar15 << 50.0 << false << 75.0 << 150.0 << 100.0 << 300.0 << 50.0;
        QTest::newRow("30 days, B after the sale") << 3 << mar15 << 50.0 << false << 50.0 << 100.0 << 100.0 << 300.0 << 100.0;
        // An unmatched method number leaves the lots untouched and matches nothing.
        QTest::newRow("unknown method") << 7 << may10 << 150.0 << false << 100.0 << 200.0 << 100.0 << 300.0 << 0.0;
        QTest::newRow("pooled, pool of 0") << 2 << may10 << 150.0 << true << 100.0 << 200.0 << 100.0 << 300.0 << 0.0;
    }
    void matchSale()
    {
        QFETCH(int, method);
        QFETCH(QDate, saleDate);
        QFETCH(double, quantity);
        QFETCH(bool, stalePool);
        QFETCH(double, aHeld);
        QFETCH(double, aCost);
        QFETCH(double, bHeld);
        QFETCH(double, bCost);
        QFETCH(double, matchedCost);
        TwoLots();
        if (stalePool) {
            // A stored quantity that no longer matches the lots.
            M->FDTablePOSITIONS->Edit();
            M->FDTablePOSITIONS->FieldByName("QUANTITY").SetAsFloat(0);
            M->FDTablePOSITIONS->Post();
        }
        const TSaleMatch match = MatchSale(quantity, saleDate, method);
        QCOMPARE(match.MatchedCost.ToDouble(), matchedCost);
        // What was stored, read back from the database.
        M->FDTableTRANSACTIONS->Close();
        M->FDTableTRANSACTIONS->Open();
        QCOMPARE(Lot(0), qMakePair(aHeld, aCost));
        QCOMPARE(Lot(1), qMakePair(bHeld, bCost));
    }

    // The UK method matches first the purchases of the 30 days up to the sale, newest first; older
    // ones, from 31 days before, only through the pool. Lots as (days before the sale, units, cost).
    void thirtyDayWindowBoundary_data()
    {
        QTest::addColumn<QList<QList<int>>>("lots");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QStringList>("left");   // holding|cost of each lot, oldest first
        QTest::addColumn<double>("matchedCost");
        QTest::newRow("30 days in, 31 days out") << QList<QList<int>>{ { 31, 100, 100 }, { 30, 100, 200 } } << 50.0
                                                 << QStringList{ "100|100", "50|100" } << 100.0;
        QTest::newRow("31 days out: the pool") << QList<QList<int>>{ { 45, 100, 300 }, { 31, 100, 100 } } << 100.0
                                               << QStringList{ "50|150", "50|50" } << 200.0;
        QTest::newRow("both within, newest first") << QList<QList<int>>{ { 20, 100, 100 }, { 10, 100, 200 } } << 150.0
                                                   << QStringList{ "50|50", "0|0" } << 250.0;
        QTest::newRow("bought on the sale day") << QList<QList<int>>{ { 40, 100, 100 }, { 0, 100, 300 } } << 100.0
                                                << QStringList{ "100|100", "0|0" } << 300.0;
    }
    void thirtyDayWindowBoundary()
    {
        QFETCH(QList<QList<int>>, lots);
        QFETCH(double, quantity);
        const QDate sale(2024, 6, 30);
        F->AddPortfolio("Main");
        F->AddPosition("SYM");
        for (const QList<int> &lot : lots)
            F->AddLot(sale.addDays(-lot[0]), lot[1], lot[2]);
        RecalculatePositionTransactionTotals(*M);
        const TSaleMatch match = MatchSale(quantity, sale, cgPooled30DayLIFO);
        QTEST(match.MatchedCost.ToDouble(), "matchedCost");
        QTEST(F->Rows("SELECT CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS ORDER BY DATE_"), "left");
    }

    void partialLotCostRoundsHalfToEven()
    {
        // 1 of 3 units costing 10.0001: 3.33336667 -> 3.3334; 2 of 8 costing 0.0002: 0.00005 -> 0.0000.
        F->AddPortfolio("Main");
        F->AddPosition("SYM");
        F->AddLot(QDate(2024, 1, 1), 3, 10.0001);
        F->AddLot(QDate(2024, 1, 2), 8, 0.0002);
        TSaleMatch first = MatchSale(1, QDate(2024, 2, 1), cgFIFO);
        QCOMPARE(first.MatchedCost.Raw(), qint64(33334));
        // The remaining cost is the lot's cost minus the rounded match: 10.0001 − 3.3334 = 6.6667.
        QCOMPARE(Lot(0).second, 6.6667);
        TTableCursor &t = *M->FDTableTRANSACTIONS;
        t.MoveToRow(0);
        t.Edit();
        // With lot 0's holding at 0, FIFO has to take the second sale from lot 1.
        t.FieldByName("CURRENT_HOLDING").SetAsFloat(0);
        t.Post();
        TSaleMatch second = MatchSale(2, QDate(2024, 2, 1), cgFIFO);
        QCOMPARE(second.MatchedCost.Raw(), qint64(0));
        // Because the match rounded to zero, lot 1 keeps its whole 0.0002 cost.
        QCOMPARE(Lot(1).second, 0.0002);
    }

    void saleWithoutLotsIsAllGain()
    {
        F->AddPortfolio("Main");
        TTransactionEntry sale;
        sale.Symbol = "NEW";
        sale.Name = "New Co";
        sale.Kind = tkSell;
        sale.Date = QDate(2024, 5, 10);
        sale.Quantity = 10;
        sale.Price = 5;
        sale.Total = TMoney::FromInt(50);
        // With no lots to match, the posting creates the position at quantity 0 and books the full
        // 50 proceeds as gain at zero cost.
        PostTransaction(sale, {});
        QCOMPARE(F->Position("SYMBOL_").toString(), QStringLiteral("NEW"));
        QCOMPARE(F->PositionNumber("QUANTITY"), 0.0);
        QCOMPARE(F->PositionNumber("REALISED_GAIN"), 50.0);
        QCOMPARE(F->Rows("SELECT COST, REALISED_GAIN FROM TRANSACTIONS"), QStringList{ "0|50" });
    }

    void returnOfCapital_data()
    {
        QTest::addColumn<QString>("tradingCurrency");
        QTest::addColumn<double>("perUnit");
        QTest::newRow("GBP") << "GBP" << 0.10;
        QTest::newRow("GBp") << "GBp" << 10.0;
    }
    void returnOfCapital()
    {
        QFETCH(QString, tradingCurrency);
        QFETCH(double, perUnit);
        F->AddPortfolio("Main");
        F->AddPosition("SYM", "Name", tradingCurrency);
        F->AddLot(QDate(2024, 1, 1), 60, 120);
        F->AddLot(QDate(2024, 2, 1), 40, 100);
        // The last argument is 5; it is passed without a label.
        F->AddSaleRow(QDate(2024, 2, 2), 10, 30, 5);   // not a lot: left alone
        RecalculatePositionTransactionTotals(*M);
        TTransactionEntry roc;
        roc.Symbol = "SYM";
        roc.Name = "Name";
        roc.Kind = tkReturnOfCapital;
        roc.Date = QDate(2024, 3, 1);
        roc.Quantity = 100;
        // The two rows are the same 0.10 per unit, written in pounds and in pence; the 10 total is
        // the same for both.
        roc.Price = perUnit;
        roc.Total = TMoney::FromInt(10);
        roc.StockCurrencyCode = tradingCurrency;
        PostTransaction(roc, {});
        // The 10 is shared by units held: 60/100 of it (6) comes off A's 120 and 40/100 (4) off
        // B's 100. The sale row and the new return row hold nothing.
        QCOMPARE(F->Rows("SELECT CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS ORDER BY ID"),
                 (QStringList{ "60|114", "40|96", "0|0", "0|0" }));
        QCOMPARE(F->Rows("SELECT ACTIVITY, QUANTITY, PRICE, COST, PROCEEDS, REALISED_GAIN FROM TRANSACTIONS WHERE ID = (SELECT MAX(ID) FROM TRANSACTIONS)"),
                 QStringList{ QStringLiteral("Return of Capit|0|%1|-10|null|null").arg(perUnit) });
        QCOMPARE(F->Rows("SELECT DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH"),
                 QStringList{ "Return of Capital 100 SYM Name|10|null|1010" });
        // The recorded purchases fall by the 10 returned: 220 − 10 = 210.
        QCOMPARE(F->PositionNumber("PURCHASES"), 210.0);
    }

    void penceRule()
    {
        // Only the exact code "GBp" counts as pence; "GBP" and other codes do not.
        QVERIFY(IsPenceCurrency("GBp"));
        QVERIFY(!IsPenceCurrency("GBP"));
        QVERIFY(!IsPenceCurrency("Gp"));
        // Pence are divided by 100 into pounds, so 123.45 becomes 1.2345.
        QCOMPARE(PenceConvertValue("GBp", TMoney::FromDouble(123.45)).ToDouble(), 1.2345);
        QCOMPARE(ToPortfolioCurrency("GBP", "GBp", TMoney::FromInt(2500)).ToDouble(), 25.0);
        // Converting a pound price into a pence-quoted currency multiplies by 100, so 2.5 becomes
        // 250.
        QCOMPARE(ToCurrencyPrice("GBP", "GBp", TMoney::FromDouble(2.5)).ToDouble(), 250.0);
    }
};

QTEST_GUILESS_MAIN(TestLotMatching)
#include "tst_lotmatching.moc"
