#include "AccountingFixture.h"
#include "accounting/CashPosting.h"
#include "base/Errors.h"
#include "accounting/PositionRules.h"

// Dividends, receipts and payments, adjustments and condensing of a portfolio's cash account.
class TestCashPosting : public TAccountingTest
{
    Q_OBJECT

    static TDividendEntry Dividend(double AShares = 0)
    {
        TDividendEntry d;
        d.Date = QDate(2024, 6, 1);
        d.Gross = TMoney::FromInt(100);
        d.Tax = TMoney::FromInt(15);
        d.Net = TMoney::FromInt(85);
        d.ReinvestedShares = AShares;
        return d;
    }

private slots:
    void init()
    {
        TAccountingTest::init();
        F->AddPortfolio("Main");
        F->AddPosition("SYM");
        F->AddLot(QDate(2024, 1, 1), 200, 400);
        RecalculatePositionTransactionTotals(*M);
    }

    void dividendPaidInCash()
    {
        PostDividend(Dividend());
        QCOMPARE(F->Rows("SELECT SYMBOL_, DATE_, DESCRIPTION, QUANTITY, GROSS, TAX, NETCASH FROM DIVIDENDS"),
                 QStringList{ "SYM|2024-06-01|Dividend|200|100|15|85" });
        QCOMPARE(F->Rows("SELECT DATE_, DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH"),
                 QStringList{ "2024-06-01|Dividend SYM Name|85|null|1085" });
        QCOMPARE(F->Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ "1085" });
    }

    void dividendReinvested()
    {
        PostDividend(Dividend(10));
        QCOMPARE(F->Rows("SELECT COUNT(*) FROM DIVIDENDS"), QStringList{ "1" });
        QCOMPARE(F->Rows("SELECT ACTIVITY, QUANTITY, PRICE, TAX, COMMISSION, COST, PROCEEDS, REALISED_GAIN, CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS WHERE DATE_ = '2024-06-01'"),
                 QStringList{ "Dividend Reinve|10|8.5|0|0|85|null|null|10|85" });
        QCOMPARE(F->Rows("SELECT QUANTITY, PURCHASES FROM POSITIONS"), QStringList{ "210|485" });
        QCOMPARE(F->Rows("SELECT COUNT(*) FROM CASH"), QStringList{ "0" });
        QCOMPARE(F->Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ "1000" });
    }

    void receiptAndPayment_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("cash");
        QTest::newRow("payment") << false << "Fees|null|40|960" << "960";
        QTest::newRow("receipt") << true << "Fees|40|null|1040" << "1040";
    }
    void receiptAndPayment()
    {
        QFETCH(bool, receipt);
        QFETCH(QString, row);
        QFETCH(QString, cash);
        const TMoney result = PostCashItem({ QDate(2024, 6, 1), "Fees", receipt, TMoney::FromInt(40) });
        QCOMPARE(MoneyTextOf(result), cash);
        QCOMPARE(F->Rows("SELECT DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH"), QStringList{ row });
        QCOMPARE(F->Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ cash });
        QCOMPARE(M->FDTableCASH->RecordCount(), 1);
    }

    void adjustBalance_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("up") << 1200.0 << QStringList{ "Adjustment|200|null|1200" };
        QTest::newRow("down") << 900.0 << QStringList{ "Adjustment|null|100|900" };
        QTest::newRow("same") << 1000.0 << QStringList();
    }
    void adjustBalance()
    {
        QFETCH(double, balance);
        QFETCH(QStringList, rows);
        QCOMPARE(AdjustCashBalance(TMoney::FromDouble(balance), QDate(2024, 6, 1)), !rows.isEmpty());
        QCOMPARE(F->Rows("SELECT DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH"), rows);
        QCOMPARE(F->Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ QString::number(balance) });
    }

    void condense()
    {
        F->AddCash(QDate(2024, 3, 1), "a", 100, 0);
        F->AddCash(QDate(2024, 3, 10), "b", 0, 30);
        F->AddCash(QDate(2024, 3, 20), "c", 50, 0);
        RecalculateCashBalances(*M);
        CondenseCash(QDate(2024, 3, 10));
        QCOMPARE(F->Rows("SELECT DATE_, DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH ORDER BY DATE_"),
                 (QStringList{ "2024-03-10|Opening Balance|70|null|70", "2024-03-20|c|50|null|120" }));
    }

    void condenseAllPortfolios()
    {
        F->AddCash(QDate(2024, 3, 1), "a", 0, 30);
        F->AddPortfolio("Other");
        F->AddCash(QDate(2024, 3, 1), "x", 20, 0);
        F->AddCash(QDate(2024, 3, 2), "y", 0, 20);   // sums to 0: no opening balance
        CondenseCashAllPortfolios(QDate(2024, 3, 10));
        QCOMPARE(F->Rows("SELECT DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH"), QStringList{ "Opening Balance|null|30|-30" });
        QCOMPARE(F->Portfolio("PORTFOLIO_NAME").toString(), QStringLiteral("Other"));
    }

    void failedDividendWritesNothing()
    {
        M->FDScript1->ExecuteAll({ "CREATE EXCEPTION E_INJECTED 'injected failure';", "SET TERM ^;",
                                   "CREATE TRIGGER CASH_FAILS FOR CASH BEFORE INSERT AS BEGIN EXCEPTION E_INJECTED; END^",
                                   "SET TERM ;^" });
        const QStringList before = F->Snapshot();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, PostDividend(Dividend()));
        QCOMPARE(F->Snapshot(), before);
        QCOMPARE(M->FDTableDIVIDENDS->RecordCount(), 0);
        M->FDScript1->ExecuteAll({ "DROP TRIGGER CASH_FAILS;", "DROP EXCEPTION E_INJECTED;" });
    }

private:
    static QString MoneyTextOf(TMoney AValue) { return QString::number(AValue.ToDouble()); }
};

QTEST_GUILESS_MAIN(TestCashPosting)
#include "tst_cashposting.moc"
