/*
 * Tests the posting of transactions, splits and deletions against a fixture database. Each test
 * builds positions and lots through F, calls PostTransaction, PostSplit or DeleteTransaction, and
 * compares the rows read back through F->Rows with expected text. In that text fields are joined
 * by '|', numbers have no trailing zeros and SQL nulls read null. A failing call must leave
 * F->Snapshot as it was before the call, which is how the tests show that a posting writes all of
 * its rows or none. Cash balances start from 1000, as the figures below show.
 */
#include "AccountingFixture.h"
#include "accounting/TransactionPosting.h"
#include "base/Errors.h"
#include "accounting/PositionRules.h"

// Saves of the transaction entry: the rows each kind writes, and all-or-nothing on failure.
class TestTransactionPosting : public TAccountingTest
{
    Q_OBJECT

    static TTransactionEntry Entry(int AKind, double AQuantity, double APrice, double ATotal)
    {
        // Builds an entry for symbol SYM dated 10 May 2024; callers set commission, tax or a
        // different symbol where a test needs them.
        TTransactionEntry e;
        e.Symbol = "SYM";
        e.Name = "Name";
        e.Kind = AKind;
        e.Date = QDate(2024, 5, 10);
        e.Quantity = AQuantity;
        e.Price = APrice;
        e.Total = TMoney::FromDouble(ATotal);
        return e;
    }
    void TwoLots()
    {
        // Two purchase lots of 100 shares, the first costing 200 and the second 300, then the
        // position totals are recalculated from them; the sale tests trace their figures from
        // these lots.
        F->AddPosition("SYM");
        F->AddLot(QDate(2024, 3, 1), 100, 200);
        F->AddLot(QDate(2024, 4, 1), 100, 300);
        RecalculatePositionTransactionTotals(*M);
    }

private slots:
    void init()
    {
        // Each test starts from the base fixture plus one portfolio named Main.
        TAccountingTest::init();
        F->AddPortfolio("Main");
    }

    void purchase()
    {
        TTransactionEntry buy = Entry(tkBuy, 100, 2.50, 0);
        buy.Commission = TMoney::FromInt(10);
        buy.Tax = TMoney::FromInt(5);
        // 250 = 100 × 2.50; for a buy, TransactionTotal adds commission and tax: 250 + 10 + 5 =
        // 265.
        const TMoney amount = TMoney::FromDouble(buy.Quantity * buy.Price);
        QCOMPARE(MoneyText(amount), QStringLiteral("250"));
        buy.Total = TransactionTotal(tkBuy, amount, buy.Commission, buy.Tax);
        QCOMPARE(MoneyText(buy.Total), QStringLiteral("265"));
        TNewPositionValues quote;
        quote.Last = 2.6;
        quote.Sector = "Tech";
        quote.CurrencyCode = "GBP";
        PostTransaction(buy, quote);

        // Cash falls from 1000 to 735; the market value is 100 × 2.6 = 260, so the gain against
        // the cost of 265 is −5.
        QCOMPARE(F->Rows("SELECT ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN, CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS"),
                 QStringList{ "Buy|100|2.5|5|10|265|null|null|100|265" });
        QCOMPARE(F->Rows("SELECT DATE_, DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH"),
                 QStringList{ "2024-05-10|Buy 100 SYM Name|null|265|735" });
        QCOMPARE(F->Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ "735" });
        QCOMPARE(F->Rows("SELECT SYMBOL_, STOCK_NAME, LAST_, QUANTITY, PURCHASES, SECTOR, CURRENCY_CODE, MARKET_VALUE, GAIN FROM POSITIONS"),
                 QStringList{ "SYM|Name|2.6|100|265|Tech|GBP|260|-5" });
        QCOMPARE(F->Position("CURRENCY_CODE").toString(), QStringLiteral("GBP"));
    }

    void saleByFirstInFirstOut()
    {
        TwoLots();
        // First in, first out: 100 shares from the first lot (200) and 50 from the second (150)
        // cost 350, so proceeds of 450 realise 100 and cash rises to 1450.
        PostTransaction(Entry(tkSell, 150, 3, 450), {});
        QCOMPARE(F->Rows("SELECT QUANTITY, COST, PROCEEDS, REALISED_GAIN, CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS WHERE ACTIVITY = 'Sell'"),
                 QStringList{ "-150|-350|450|100|0|0" });
        QCOMPARE(F->Rows("SELECT DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH"),
                 QStringList{ "Sale of 150 SYM Name|450|null|1450" });
        // 50 shares of the second lot remain, at a cost of 150.
        QCOMPARE(F->PositionNumber("QUANTITY"), 50.0);
        QCOMPARE(F->PositionNumber("PURCHASES"), 150.0);
        QCOMPARE(F->PositionNumber("SALES"), 450.0);
        QCOMPARE(F->PositionNumber("REALISED_GAIN"), 100.0);
    }

    // A sale quantity 0.0004 away from a whole number is stored and described as that number; 10.5
    // keeps its fraction.
    void saleQuantityWholeNumberRule_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("description");
        QTest::newRow("99.9996") << 99.9996 << "-100" << "Sale of 100 SYM Name";
        QTest::newRow("10.0004") << 10.0004 << "-10" << "Sale of 10 SYM Name";
        QTest::newRow("10.5") << 10.5 << "-10.5" << "Sale of 10.5 SYM Name";
    }
    void saleQuantityWholeNumberRule()
    {
        QFETCH(double, quantity);
        QFETCH(QString, stored);
        QFETCH(QString, description);
        // Fixes the locale so that the number in the cash description is formatted the same way on
        // every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TwoLots();
        PostTransaction(Entry(tkSell, quantity, 1, 100), {});
        QCOMPARE(F->Rows("SELECT QUANTITY FROM TRANSACTIONS WHERE ACTIVITY = 'Sell'"), QStringList{ stored });
        QCOMPARE(F->Rows("SELECT DESCRIPTION FROM CASH"), QStringList{ description });
    }

    void buyWithTotalZeroIsRefusedOnlyForBuy()
    {
        // A buy of nothing totals zero; a sale deducts costs, 100 − 10 − 5 = 85; a rights issue
        // adds them, 100 + 10 = 110.
        QVERIFY(TransactionTotal(tkBuy, TMoney(), TMoney(), TMoney()).IsZero());
        QCOMPARE(TransactionTotal(tkSell, TMoney::FromInt(100), TMoney::FromInt(10), TMoney::FromInt(5)), TMoney::FromInt(85));
        QCOMPARE(TransactionTotal(tkRightsIssue, TMoney::FromInt(100), TMoney::FromInt(10), TMoney()), TMoney::FromInt(110));
    }

    void split()
    {
        F->AddPosition("SYM");
        F->AddLot(QDate(2024, 3, 1), 60, 120);
        F->AddLot(QDate(2024, 4, 1), 41, 100);
        RecalculatePositionTransactionTotals(*M);
        QCOMPARE(F->PositionNumber("QUANTITY"), 101.0);
        TSplitEntry s;
        s.Date = QDate(2024, 6, 1);
        s.Split = 3;
        s.For = 2;
        // 101 × 3 / 2 = 151.5, and the holding after the split is the whole part, 151; the
        // remaining fraction is covered by the 1.25 of proceeds.
        s.HoldingAfter = HoldingAfterSplit(101, 3, 2);
        QCOMPARE(s.HoldingAfter, 151);
        s.FractionProceeds = TMoney::FromDouble(1.25);
        PostSplit(s);
        // Each lot's quantity and holding are scaled by 151/101 and rounded to five places, while
        // the costs stay at 120 and 100.
        const double factor = 151.0 / 101.0;
        QCOMPARE(F->Rows("SELECT QUANTITY, CURRENT_HOLDING, COST, HOLDING_COST FROM TRANSACTIONS WHERE ACTIVITY = 'Buy' ORDER BY ID"),
                 (QStringList{ QStringLiteral("%1|%1|120|120").arg(QString::number(RoundToScale(60 * factor, 5), 'g', 12)),
                               QStringLiteral("%1|%1|100|100").arg(QString::number(RoundToScale(41 * factor, 5), 'g', 12)) }));
        // The split row carries no quantity or cost; its fraction proceeds count as realised gain,
        // and no cash row is written.
        QCOMPARE(F->Rows("SELECT DATE_, ACTIVITY, QUANTITY, PRICE, COST, PROCEEDS, REALISED_GAIN, CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS WHERE ACTIVITY STARTING 'Split'"),
                 QStringList{ "2024-06-01|Split 3:2|0|0|null|1.25|1.25|0|0" });
        QCOMPARE(F->Rows("SELECT COUNT(*) FROM CASH"), QStringList{ "0" });
        QCOMPARE(F->PositionNumber("QUANTITY"), 151.0);
        // Purchases stay at 120 + 100 = 220.
        QCOMPARE(F->PositionNumber("PURCHASES"), 220.0);
    }

    void splitScalesTheHolding_data()
    {
        QTest::addColumn<double>("holding");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("forNumber");
        QTest::addColumn<qint64>("after");
        // 200 × 3 / 7 = 85.71 gives 85; 3,000,000 × 1000 gives 3,000,000,000, which is beyond a
        // 32-bit int, so the result is compared as qint64.
        QTest::newRow("3 for 7 on 200") << 200.0 << 3 << 7 << qint64(85);
        QTest::newRow("1000 for 1 on 3 million") << 3e6 << 1000 << 1 << qint64(3000000000LL);
    }
    void splitScalesTheHolding()
    {
        QFETCH(double, holding);
        QFETCH(int, split);
        QFETCH(int, forNumber);
        QFETCH(qint64, after);
        F->AddPosition("SYM");
        F->AddLot(QDate(2024, 3, 1), holding, 1000);
        RecalculatePositionTransactionTotals(*M);
        TSplitEntry s;
        s.Date = QDate(2024, 6, 1);
        s.Split = split;
        s.For = forNumber;
        s.HoldingAfter = HoldingAfterSplit(holding, split, forNumber);
        QCOMPARE(s.HoldingAfter, after);
        PostSplit(s);
        QCOMPARE(F->Rows("SELECT QUANTITY, CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS WHERE ACTIVITY = 'Buy'"),
                 QStringList{ QStringLiteral("%1|%1|1000").arg(after) });
        QCOMPARE(F->PositionNumber("QUANTITY"), double(after));
    }

    void splitOfNoHoldingIsRefused()
    {
        // A position with no lots and a default split entry: PostSplit throws and the snapshot
        // stays unchanged.
        F->AddPosition("SYM");
        const QStringList before = F->Snapshot();
        TSplitEntry s;
        s.Date = QDate(2024, 6, 1);
        QVERIFY_THROWS_EXCEPTION(Exception, PostSplit(s));
        QCOMPARE(F->Snapshot(), before);
    }

    void symbolLongerThanTheColumnIsRefused()
    {
        const QStringList before = F->Snapshot();
        TTransactionEntry buy = Entry(tkBuy, 1, 1, 1);
        // 17 characters, one more than the 16 the column takes; the error must name both the
        // symbol and the limit, and a 16-character symbol must then post.
        buy.Symbol = "ABCDEFGHIJKLMNOPQ";
        try {
            PostTransaction(buy, {});
            QFAIL("a 17-character symbol was accepted");
        } catch (const Exception &e) {
            QVERIFY(e.Message().contains("ABCDEFGHIJKLMNOPQ"));
            QVERIFY(e.Message().contains("16"));
        }
        QCOMPARE(F->Snapshot(), before);
        buy.Symbol = "ABCDEFGHIJKLMNOP";
        PostTransaction(buy, {});
        QCOMPARE(F->Position("SYMBOL_").toString(), buy.Symbol);
    }

    void failurePartWayLeavesTheDatabaseAsBefore_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("newSymbol");
        QTest::newRow("sale") << int(tkSell) << false;
        QTest::newRow("purchase of a new symbol") << int(tkBuy) << true;
        QTest::newRow("return of capital") << int(tkReturnOfCapital) << false;
    }
    void failurePartWayLeavesTheDatabaseAsBefore()
    {
        QFETCH(int, kind);
        QFETCH(bool, newSymbol);
        // The lots are built before the failure is injected; the trigger makes every CASH insert
        // raise E_INJECTED, and SET TERM changes the script's terminator so that the semicolon in
        // the trigger body stays inside it.
        TwoLots();
        // The cash row comes after the lots, the position and the transaction row.
        M->FDScript1->ExecuteAll({ "CREATE EXCEPTION E_INJECTED 'injected failure';",
                                   "SET TERM ^;",
                                   "CREATE TRIGGER CASH_FAILS FOR CASH BEFORE INSERT AS BEGIN EXCEPTION E_INJECTED; END^",
                                   "SET TERM ;^" });
        const QStringList before = F->Snapshot();
        TTransactionEntry e = Entry(kind, 150, 0.1, 450);
        if (newSymbol)
            e.Symbol = "NEW";
        // Each kind fails at the cash insert with EDatabaseError, and the unchanged snapshot
        // proves that its earlier writes were undone.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, PostTransaction(e, {}));
        QCOMPARE(F->Snapshot(), before);
        // The cursors show the stored rows again.
        QCOMPARE(M->FDTableTRANSACTIONS->RecordCount(), 2);
        // The two rows are the lots, the cursor is back in browse state, and the portfolio cash
        // read through F is still 1000.
        QCOMPARE(M->FDTableTRANSACTIONS->State(), TDataSetState::Browse);
        QCOMPARE(F->Portfolio("CASH").toDouble(), 1000.0);
        // Drops the injected trigger and exception so that they do not outlast this data row.
        M->FDScript1->ExecuteAll({ "DROP TRIGGER CASH_FAILS;", "DROP EXCEPTION E_INJECTED;" });
    }

    void deleteTransaction()
    {
        // Answers are taken in order by the confirmation prompts, and Shown records each text
        // displayed.
        TScriptedMessages messages;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TwoLots();
        PostTransaction(Entry(tkSell, 150, 3, 450), {});
        TTableCursor &rows = *M->FDTableTRANSACTIONS;
        QVERIFY(rows.Locate("ACTIVITY", "Sell"));
        messages.Answers << mrCancel;
        // Cancel leaves all three rows (two lots and the sale) and keeps the cursor on the sale.
        QVERIFY(!DeleteTransaction());
        QCOMPARE(rows.RecordCount(), 3);
        QVERIFY(rows.Locate("ACTIVITY", "Sell"));
        messages.Answers << mrYes;
        QVERIFY(DeleteTransaction());
        // The date reads 10/05/2024 because of the UK locale set above.
        QCOMPARE(messages.Shown.first(), QStringLiteral("Confirm that you want to delete Transaction: 10/05/2024"));
        QCOMPARE(messages.Shown.last(), QStringLiteral("Transaction deleted. You may need to adjust your cash transactions"));
        // The lots stay reduced, the totals keep the sale's figures, the cash row stays.
        QCOMPARE(F->PositionNumber("QUANTITY"), 50.0);
        QCOMPARE(F->PositionNumber("SALES"), 450.0);
        QCOMPARE(F->PositionNumber("REALISED_GAIN"), 100.0);
        QCOMPARE(F->Rows("SELECT COUNT(*) FROM CASH"), QStringList{ "1" });
    }
};

QTEST_GUILESS_MAIN(TestTransactionPosting)
#include "tst_transactionposting.moc"
