/*
 * Tests the position and cash rules of the accounting layer against the database of F and the data
 * module M. They cover recalculating position totals from transaction rows, market value in the
 * portfolio currency, running cash balances, the delete cascades for positions and portfolios, the
 * price-update switch, and changing a position's symbol or portfolio. Each test starts from
 * TAccountingTest::init plus a portfolio named Main. Message boxes go through TScriptedMessages,
 * which records each text shown and supplies the answers queued on it.
 */
#include "AccountingFixture.h"
#include "FakeHttpServer.h"
#include "accounting/CurrencyRules.h"
#include "accounting/PositionMaintenance.h"
#include "base/Errors.h"
#include "marketdata/CurrencyConverter.h"
#include "options/ViewFilter.h"
#include "store/Settings.h"
#include "accounting/PositionRules.h"

// Position totals, market value, running cash balances, deletes and position maintenance.
class TestPositionRules : public TAccountingTest
{
    Q_OBJECT

    QStringList Symbols(const QString &AWhere = QString())
    {
        // AWhere is pasted into the SQL as it stands. With none, the symbols of every portfolio
        // are listed.
        return F->Rows(QStringLiteral("SELECT SYMBOL_ FROM POSITIONS %1 ORDER BY SYMBOL_").arg(AWhere));
    }

private slots:
    void init()
    {
        TAccountingTest::init();
        F->AddPortfolio("Main");
    }
    // Clears any converter a test installed, so later tests do not reach an earlier test's rate
    // server or throwing lambda.
    void cleanup() { SetCurrencyConversions({}); }

    void totalsFromLotsAndSales()
    {
        F->AddPosition("SYM");
        F->AddLot(QDate(2024, 1, 1), 100, 300, 60, 120);
        F->AddLot(QDate(2024, 2, 1), 40, 100);
        F->AddSaleRow(QDate(2024, 3, 1), 40, 500, 150);
        RecalculatePositionTransactionTotals(*M);
        // Quantity and purchases come from what each lot still holds: 60 + 40 = 100 and 120 + 100
        // = 220, with the second lot held whole. Sales and realised gain come from the sale row.
        QCOMPARE(F->Rows("SELECT QUANTITY, PURCHASES, SALES, REALISED_GAIN FROM POSITIONS"), QStringList{ "100|220|500|150" });
        QCOMPARE(M->FDTableTRANSACTIONS->CurrentRow(), 2);   // left on the last row
    }

    void wholeNumberQuantity_data()
    {
        QTest::addColumn<QList<double>>("holdings");
        QTest::addColumn<double>("quantity");
        QTest::newRow("thirds") << QList<double>{ 33.3333, 33.3333, 33.3334 } << 100.0;
        QTest::newRow("10.4") << QList<double>{ 10.4 } << 10.0;
        // Quantity is rounded to a whole number, with ties going to the even neighbour: 10.5 gives
        // 10 and 11.5 gives 12. The three thirds sum to 100.
        QTest::newRow("10.5 ties to even") << QList<double>{ 10.5 } << 10.0;
        QTest::newRow("11.5 ties to even") << QList<double>{ 11.5 } << 12.0;
        QTest::newRow("99.9995") << QList<double>{ 99.9995 } << 100.0;
    }
    void wholeNumberQuantity()
    {
        QFETCH(QList<double>, holdings);
        QFETCH(double, quantity);
        F->AddPosition("SYM");
        for (double h : holdings)
            F->AddLot(QDate(2024, 1, 1), h, 10);
        RecalculatePositionTransactionTotals(*M);
        QCOMPARE(F->Rows("SELECT QUANTITY FROM POSITIONS"), QStringList{ QString::number(quantity) });
    }

    void positionWithoutRowsKeepsItsSaleFigures()
    {
        F->AddPosition("SYM");
        TTableCursor &p = *M->FDTablePOSITIONS;
        p.Edit();
        p.FieldByName("QUANTITY").SetAsFloat(5);
        p.FieldByName("LAST_").SetAsFloat(2);
        p.FieldByName("PURCHASES").SetAsFloat(7);
        p.FieldByName("SALES").SetAsFloat(500);
        p.FieldByName("REALISED_GAIN").SetAsFloat(150);
        p.Post();
        RecalculatePositionTransactionTotals(*M);
        // With no transaction rows the holding figures are reset to zero, market value and gain
        // included. SALES and REALISED_GAIN keep what was posted.
        QCOMPARE(F->Rows("SELECT QUANTITY, PURCHASES, MARKET_VALUE, GAIN, SALES, REALISED_GAIN FROM POSITIONS"),
                 QStringList{ "0|0|0|0|500|150" });
    }

    void marketValueInThePortfolioCurrency_data()
    {
        QTest::addColumn<QString>("trading");
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("gain");
        QTest::addColumn<int>("rateRequests");
        // Each row buys ten units for 30 in a GBP portfolio. 250 pence gives 25 and a gain of -5
        // with no rate request. 10 dollars gives 100 USD, divided by 1.25 to 80, a gain of 50,
        // after one request.
        QTest::newRow("pence") << "GBp" << 250.0 << 25.0 << -5.0 << 0;
        QTest::newRow("same currency") << "GBP" << 2.5 << 25.0 << -5.0 << 0;
        QTest::newRow("dollars at 1.25") << "USD" << 10.0 << 80.0 << 50.0 << 1;
    }
    // The program's converter against a stand-in rate service: one pound buys 1.25 dollars.
    void marketValueInThePortfolioCurrency()
    {
        QFETCH(QString, trading);
        QFETCH(double, last);
        QFETCH(double, value);
        QFETCH(double, gain);
        TFakeHttpServer rates;
        rates.SetReply("/latest?base=GBP", TFakeReply::Json(R"({"base":"GBP","rates":{"USD":1.25}})"));
        WriteSetting(SettingNames::Services, SettingNames::RatesHost, rates.BaseUrl());
        TCurrencyConverter converter;
        // Once installed, the converter is used by posting a position; cleanup removes it again.
        InstallCurrencyConversions(&converter);
        F->AddPosition("SYM", "Name", trading);
        TTableCursor &p = *M->FDTablePOSITIONS;
        p.Edit();
        p.FieldByName("LAST_").SetAsFloat(last);
        p.FieldByName("QUANTITY").SetAsFloat(10);
        p.FieldByName("PURCHASES").SetAsFloat(30);
        // Posting computes MARKET_VALUE and GAIN from LAST_, QUANTITY and PURCHASES.
        p.Post();
        QCOMPARE(F->PositionNumber("MARKET_VALUE"), value);
        QCOMPARE(F->PositionNumber("GAIN"), gain);
        QTEST(rates.RequestCount(), "rateRequests");
    }

    void failingConversionFailsThePost()
    {
        F->AddPosition("SYM", "Name", "USD");
        // Every conversion throws, as when the rates cannot be fetched.
        SetCurrencyConversions({ [](const QString &, const QString &, TMoney) -> TMoney { throw Exception("rates unreachable"); }, {} });
        TTableCursor &p = *M->FDTablePOSITIONS;
        p.Edit();
        p.FieldByName("QUANTITY").SetAsFloat(10);
        QVERIFY_THROWS_EXCEPTION(Exception, p.Post());
        // The failed post leaves the cursor in Edit with nothing written, so the stored QUANTITY
        // is still 0.
        QCOMPARE(p.State(), TDataSetState::Edit);
        QCOMPARE(F->Rows("SELECT QUANTITY FROM POSITIONS"), QStringList{ "0" });
    }

    void backDatedCashBalances()
    {
        F->AddCash(QDate(2024, 3, 1), "a", 100, 0);
        F->AddCash(QDate(2024, 3, 5), "b", 0, 30);
        F->AddCash(QDate(2024, 3, 2), "c", 10, 0);
        RecalculateCashBalances(*M);
        // Rows are added out of date order, but balances run by date: a 100, c 100 + 10 = 110, b
        // 110 - 30 = 80. The portfolio's CASH takes the last balance.
        QCOMPARE(F->Rows("SELECT DESCRIPTION, BALANCE FROM CASH ORDER BY DATE_"), (QStringList{ "a|100", "c|110", "b|80" }));
        QCOMPARE(F->Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ "80" });
    }

    void portfolioWithoutCashRowsKeepsItsCash()
    {
        RecalculateCashBalances(*M);
        // With no cash rows, the stored 1000 is not overwritten.
        QCOMPARE(F->Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ "1000" });
    }

    void deletePositionAsksWhenHeld()
    {
        TScriptedMessages messages;
        F->AddPosition("SYM");
        F->AddLot(QDate(2024, 1, 1), 10, 20);
        F->AddDividendRow(QDate(2024, 2, 1), 5);
        F->AddCash(QDate(2024, 1, 1), "Buy 10 SYM Name", 0, 20);
        F->Db().Exec("INSERT INTO URLS (SYMBOL_, DESCRIPTION, URL) VALUES ('SYM', 'Home', 'x')");
        RecalculatePositionTransactionTotals(*M);
        // Cancel, in answer to the question about a non-zero holding, leaves the position in
        // place.
        messages.Answers << mrCancel;
        DeletePosition(*M, false);
        QCOMPARE(messages.Shown, QStringList{ "Holding is not zero - are you sure?" });
        QCOMPARE(Symbols(), QStringList{ "SYM" });
        messages.Answers << mrYes;
        DeletePosition(*M, false);
        QCOMPARE(Symbols(), QStringList());
        // Yes deletes the position along with its transactions and dividends. The cash row and URL
        // row for the symbol stay.
        QCOMPARE(F->Rows("SELECT (SELECT COUNT(*) FROM TRANSACTIONS), (SELECT COUNT(*) FROM DIVIDENDS), (SELECT COUNT(*) FROM CASH), (SELECT COUNT(*) FROM URLS) FROM RDB$DATABASE"),
                 QStringList{ "0|0|1|1" });
    }

    void deleteAllSoldPositions()
    {
        TScriptedMessages messages;
        F->AddPosition("HELD");
        F->AddLot(QDate(2024, 1, 1), 50, 100, 0, 0);       // fully sold
        F->AddLot(QDate(2024, 2, 1), 100, 300, 40, 120);   // partly sold
        F->AddSaleRow(QDate(2024, 3, 1), 110, 500, 150);
        F->AddLot(QDate(2024, 4, 1), 0, 70, 5, 70);         // no quantity: its cost stays
        RecalculatePositionTransactionTotals(*M);
        F->AddPosition("SOLD");
        F->AddLot(QDate(2024, 1, 1), 10, 20, 0, 0);
        F->AddDividendRow(QDate(2024, 2, 1), 5);
        F->AddCash(QDate(2024, 1, 1), "Buy", 0, 20);
        RecalculatePositionTransactionTotals(*M);
        F->AddPortfolio("Other");
        F->AddPosition("GONE");

        // Deleting all sold positions asks nothing and covers every portfolio. SOLD and Other's
        // GONE hold nothing, so they go, while HELD stays.
        DeletePosition(*M, true);
        QVERIFY(messages.Shown.isEmpty());
        QCOMPARE(Symbols(), QStringList{ "HELD" });
        // HELD's transaction rows are cut down to what is still held. The fully sold lot and the
        // sale row go. The partly sold lot keeps 40 for 120, and the lot without quantity is
        // rewritten as 5 for 70.
        QCOMPARE(F->Rows("SELECT QUANTITY, COST, CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS ORDER BY DATE_"),
                 (QStringList{ "40|120|40|120", "5|70|5|70" }));
        // Totals become 40 + 5 = 45 and 120 + 70 = 190, with SALES and REALISED_GAIN left NULL.
        QCOMPARE(F->Rows("SELECT QUANTITY, PURCHASES, SALES, REALISED_GAIN FROM POSITIONS"), QStringList{ "45|190|null|null" });
        // SOLD's dividend is deleted, while its cash row stays.
        QCOMPARE(F->Rows("SELECT (SELECT COUNT(*) FROM DIVIDENDS), (SELECT COUNT(*) FROM CASH) FROM RDB$DATABASE"), QStringList{ "0|1" });
        // Afterwards the portfolio cursor is on Other and the positions filter is cleared.
        QCOMPARE(F->Portfolio("PORTFOLIO_NAME").toString(), QStringLiteral("Other"));
        QVERIFY(M->FDTablePOSITIONS->Filter().isEmpty());
    }

    void deletePortfolioTakesItsPositions()
    {
        F->AddPosition("A");
        F->AddLot(QDate(2024, 1, 1), 10, 20);
        F->AddPosition("B");
        F->AddCash(QDate(2024, 1, 1), "x", 5, 0);
        F->AddPortfolio("Other");
        F->AddPosition("C");
        M->FDTablePORTFOLIOS->First();
        RecalculatePositionTransactionTotals(*M);
        SetPositionFilter(1);   // B, holding nothing, is hidden
        QCOMPARE(M->FDTablePOSITIONS->RecordCount(), 1);
        // Deleting the portfolio removes all its positions, the hidden B included, together with
        // A's transactions. Other's C and the cash row remain, and the user's filter is set again.
        M->FDTablePORTFOLIOS->Delete();
        QCOMPARE(Symbols(), QStringList{ "C" });
        QCOMPARE(M->FDTablePOSITIONS->Filter(), PositionFilterText(1));
        QVERIFY(M->FDTablePOSITIONS->Filtered());
        QCOMPARE(F->Rows("SELECT (SELECT COUNT(*) FROM TRANSACTIONS), (SELECT COUNT(*) FROM CASH) FROM RDB$DATABASE"), QStringList{ "0|1" });
    }

    void cascadeFailureDeletesNothing()
    {
        F->AddPosition("A");
        F->AddLot(QDate(2024, 1, 1), 10, 20);
        F->AddDividendRow(QDate(2024, 2, 1), 5);
        // A trigger that raises on every dividend delete makes the cascade fail. SET TERM lets the
        // trigger body pass as a single script statement.
        M->FDScript1->ExecuteAll({ "CREATE EXCEPTION E_INJECTED 'injected failure';", "SET TERM ^;",
                                   "CREATE TRIGGER DIVIDENDS_FAIL FOR DIVIDENDS BEFORE DELETE AS BEGIN EXCEPTION E_INJECTED; END^",
                                   "SET TERM ;^" });
        const QStringList before = F->Snapshot();
        TScriptedMessages messages;
        messages.Answers << mrYes;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, DeletePosition(*M, false));
        // The snapshot is unchanged, so the whole delete is undone together, and the transactions
        // cursor still shows the lot.
        QCOMPARE(F->Snapshot(), before);
        QCOMPARE(M->FDTableTRANSACTIONS->RecordCount(), 1);
        // The injected trigger and exception are dropped after the checks.
        M->FDScript1->ExecuteAll({ "DROP TRIGGER DIVIDENDS_FAIL;", "DROP EXCEPTION E_INJECTED;" });
    }

    void priceUpdateSwitch_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("remembered");
        // Type 1 means prices set by hand: its box is unticked, and 2 is remembered for when it is
        // ticked. Other types are ticked and remember themselves.
        QTest::newRow("manual") << 1 << false << 2;
        QTest::newRow("ETF") << 3 << true << 3;
        QTest::newRow("unknown") << 0 << true << 0;
    }
    void priceUpdateSwitch()
    {
        QFETCH(int, stored);
        QFETCH(bool, ticked);
        QFETCH(int, remembered);
        F->AddPosition("SYM", "Name", "GBP", stored);
        QCOMPARE(PriceUpdatesOn(F->Position("INVESTMENT_TYPE").toInt()), ticked);
        QCOMPARE(RememberedInvestmentType(stored), remembered);
        // Flipping the box writes 1 when updates are turned off and the remembered type when they
        // are turned on. The second call flips it back.
        SetPositionPriceUpdates(!ticked, remembered);
        QCOMPARE(F->Rows("SELECT INVESTMENT_TYPE FROM POSITIONS"), QStringList{ QString::number(ticked ? 1 : remembered) });
        SetPositionPriceUpdates(ticked, remembered);
        QCOMPARE(F->Rows("SELECT INVESTMENT_TYPE FROM POSITIONS"), QStringList{ QString::number(ticked ? remembered : 1) });
    }

    void changeSymbol()
    {
        TScriptedMessages messages;
        F->AddPosition("ABC");
        F->AddLot(QDate(2024, 1, 1), 10, 20);
        F->AddLot(QDate(2024, 2, 1), 10, 20);
        F->AddDividendRow(QDate(2024, 2, 1), 5);
        F->AddCash(QDate(2024, 1, 1), "Buy 10 ABC Name", 0, 20);
        F->Db().Exec("INSERT INTO URLS (SYMBOL_, DESCRIPTION, URL) VALUES ('ABC', 'Home', 'x')");
        F->AddPosition("XYZ");
        QVERIFY(M->FDTablePOSITIONS->Locate("SYMBOL_", "ABC"));

        // Input is trimmed before comparing, so the current symbol or a blank one changes nothing.
        // The comparison is case-sensitive, so abc counts as a change.
        QCOMPARE(ChangePositionSymbol(" ABC "), TSymbolChange::Unchanged);
        QCOMPARE(ChangePositionSymbol("   "), TSymbolChange::Unchanged);
        QCOMPARE(ChangePositionSymbol("XYZ"), TSymbolChange::AlreadyHeld);
        QCOMPARE(messages.Shown, QStringList{ "You already have the new symbol in this portfolio: XYZ" });
        // A 17-character symbol throws instead of returning a result.
        QVERIFY_THROWS_EXCEPTION(Exception, ChangePositionSymbol("ABCDEFGHIJKLMNOPQ"));
        // Neither rejected symbol altered the positions.
        QCOMPARE(Symbols(), (QStringList{ "ABC", "XYZ" }));

        QCOMPARE(ChangePositionSymbol("  abc  "), TSymbolChange::Changed);
        QCOMPARE(F->Position("SYMBOL_").toString(), QStringLiteral("abc"));
        QCOMPARE(Symbols(), (QStringList{ "XYZ", "abc" }));
        // The rename reaches transactions, dividends and URLs, but cash descriptions keep the old
        // text.
        QCOMPARE(F->Rows("SELECT SYMBOL_ FROM TRANSACTIONS"), (QStringList{ "abc", "abc" }));
        QCOMPARE(F->Rows("SELECT SYMBOL_ FROM DIVIDENDS"), QStringList{ "abc" });
        QCOMPARE(F->Rows("SELECT SYMBOL_ FROM URLS"), QStringList{ "abc" });
        QCOMPARE(F->Rows("SELECT DESCRIPTION FROM CASH"), QStringList{ "Buy 10 ABC Name" });
        QCOMPARE(M->FDTableTRANSACTIONS->RecordCount(), 2);
    }

    void movePosition()
    {
        TScriptedMessages messages;
        const int mainId = F->Portfolio("ID").toInt();
        const int otherId = F->AddPortfolio("Other");
        F->AddPosition("SYM");
        // The first SYM went into the newly added Other. Locating Main puts the next positions
        // there.
        M->FDTablePORTFOLIOS->Locate("ID", mainId);
        F->AddPosition("SYM");
        F->AddPosition("MOV");
        F->AddLot(QDate(2024, 1, 1), 10, 20);
        F->AddLot(QDate(2024, 2, 1), 10, 20);
        F->AddSaleRow(QDate(2024, 3, 1), 5, 15, 5);
        F->AddDividendRow(QDate(2024, 2, 1), 5);
        F->AddCash(QDate(2024, 1, 1), "Buy 10 MOV Name", 0, 20);

        // Moving a position to the portfolio it is already in reports Unchanged.
        QCOMPARE(MovePosition("Main"), TPositionMove::Unchanged);
        QVERIFY(M->FDTablePOSITIONS->Locate("SYMBOL_", "SYM"));
        QCOMPARE(MovePosition("Other"), TPositionMove::AlreadyHeld);
        QCOMPARE(messages.Shown, QStringList{ "Unable to Move: You already have SYM in Other" });

        QVERIFY(M->FDTablePOSITIONS->Locate("SYMBOL_", "MOV"));
        QCOMPARE(MovePosition("Other"), TPositionMove::Moved);
        const QString other = QString::number(otherId);
        // MOV's two lots, its sale row, its dividend and its position row all carry Other's id,
        // five rows in all.
        QCOMPARE(F->Rows("SELECT PORTFOLIO_ID FROM TRANSACTIONS UNION ALL SELECT PORTFOLIO_ID FROM DIVIDENDS UNION ALL SELECT PORTFOLIO_ID FROM POSITIONS WHERE SYMBOL_ = 'MOV'"),
                 (QStringList{ other, other, other, other, other }));
        // The cash row stays with Main.
        QCOMPARE(F->Rows("SELECT PORTFOLIO_ID FROM CASH"), QStringList{ QString::number(mainId) });
        // The positions cursor shows what is left of the current portfolio.
        QCOMPARE(M->FDTablePOSITIONS->RecordCount(), 1);
        QCOMPARE(F->Position("SYMBOL_").toString(), QStringLiteral("SYM"));
    }
};

QTEST_GUILESS_MAIN(TestPositionRules)
#include "tst_positionrules.moc"
