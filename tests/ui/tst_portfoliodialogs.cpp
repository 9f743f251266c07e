#include "TestDatabase.h"
#include "options/Preferences.h"
#include "store/Settings.h"
#include "portfolio/PortfolioEditor.h"
#include "base/Errors.h"
#include "ui/portfolio/AddPortfolioDlg.h"
#include "ui/portfolio/ClearFlagsDlg.h"
#include "options/ViewFilter.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {
int Count(TTestDatabase &ADb, const QString &ASql)
{
    return ADb.Scalar(ASql).toInt();
}

// Two portfolios; the second position of each is sold out, so view filter 1 hides it.
void AddFlaggedPositions(TTestDatabase &ADb)
{
    ADb.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'Growth', 'GBP')");
    ADb.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'Income', 'GBP')");
    ADb.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, FLAG, QUANTITY) VALUES (1, 'AAA.L', 'Sell', 10)");
    ADb.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, FLAG, QUANTITY) VALUES (1, 'BBB.L', 'Add', 0)");
    ADb.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, FLAG, QUANTITY) VALUES (2, 'CCC.L', 'Strong', 5)");
    ADb.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, FLAG, QUANTITY) VALUES (2, 'DDD.L', 'Weak', 0)");
}

int FlaggedIn(TTestDatabase &ADb, int APortfolio)
{
    return ADb.Scalar(QStringLiteral("SELECT COUNT(*) FROM POSITIONS WHERE PORTFOLIO_ID = %1 AND COALESCE(TRIM(FLAG), '') <> ''")
                          .arg(APortfolio)).toInt();
}
} // namespace

class TestPortfolioDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Preferences() = TPreferences();
    }

    void addWritesThePortfolioAndOneOpeningBalance()
    {
        TTestDatabase db;
        db.OpenAll();
        TScriptedMessages messages;
        TFormAddPortfolio dlg;
        dlg.FIsNewPortfolio = true;
        dlg.FLocalCurrencyCode = QStringLiteral("GBP");
        dlg.show();
        QCOMPARE(dlg.EditPName->text(), QStringLiteral("My Portfolio"));
        QCOMPARE(dlg.ComboBoxDefaultCurrency->currentText(), QStringLiteral("GBP"));
        QCOMPARE(dlg.ComboBoxExchange->count(), Count(db, "SELECT COUNT(*) FROM EXCHANGES"));
        QCOMPARE(dlg.ComboBoxExchange->itemText(0), db.Scalar("SELECT FIRST 1 YAHOO || '  ' || TRADINGVIEW FROM EXCHANGES ORDER BY YAHOO").toString());

        dlg.EditPName->setText(QStringLiteral("Growth"));
        dlg.ComboBoxExchange->setEditText(QStringLiteral("L  LSE"));
        dlg.ButtonOK->click();
        QCOMPARE(dlg.result(), int(mrOk));
        QVERIFY(messages.Shown.isEmpty());

        QSqlQuery p(db.Module().FDConnection1->Db());
        QVERIFY(p.exec("SELECT ID, PORTFOLIO_NAME, CURRENCY_CODE, DEFAULT_EXCHANGE FROM PORTFOLIOS"));
        QVERIFY(p.next());
        const int id = p.value(0).toInt();
        QCOMPARE(p.value(1).toString(), QStringLiteral("Growth"));
        QCOMPARE(p.value(2).toString(), QStringLiteral("GBP"));
        QCOMPARE(p.value(3).toString(), QStringLiteral("L  LSE"));
        QVERIFY(!p.next());

        QSqlQuery c(db.Module().FDConnection1->Db());
        QVERIFY(c.exec("SELECT PORTFOLIO_ID, DATE_, DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH"));
        QVERIFY(c.next());
        QCOMPARE(c.value(0).toInt(), id);
        QCOMPARE(c.value(1).toDate(), QDate::currentDate());
        QCOMPARE(c.value(2).toString(), QStringLiteral("Opening Balance"));
        QCOMPARE(c.value(3).toDouble(), 0.0);
        QVERIFY(c.isNull(4));
        QCOMPARE(c.value(5).toDouble(), 0.0);
        QVERIFY(!c.next());

        // The new portfolio is current and the cash cursor shows its stored row.
        QCOMPARE(db.Module().FDTablePORTFOLIOS->FieldByName("ID").AsInteger(), id);
        QCOMPARE(db.Module().FDTableCASH->RecordCount(), 1);
        QVERIFY(db.Module().FDTableCASH->FieldByName("ID").AsLargeInt() > 0);
    }

    void addChecksTheNameExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same name") << "Growth" << false;
        QTest::newRow("other case") << "growth" << true;
        QTest::newRow("longer") << "Growth 2" << true;
    }

    void addChecksTheNameExactly()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TTestDatabase db;
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'Growth', 'GBP')");
        db.OpenAll();
        TScriptedMessages messages;
        TFormAddPortfolio dlg;
        dlg.show();
        dlg.EditPName->setText(name);
        dlg.ButtonOK->click();
        QCOMPARE(messages.Shown, accepted ? QStringList() : QStringList{ "You already have a Portfolio named Growth" });
        QCOMPARE(dlg.result() == mrOk, accepted);
        QCOMPARE(dlg.isVisible(), !accepted);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM PORTFOLIOS"), accepted ? 2 : 1);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM CASH"), accepted ? 1 : 0);
        QCOMPARE(messages.Shown, accepted ? QStringList() : QStringList{ "You already have a Portfolio named Growth" });
    }

    void failedAddWritesNothingAndCanBeRetried()
    {
        TTestDatabase db;
        db.OpenAll();
        TScriptedMessages messages;
        TTableCursor &cash = *db.Module().FDTableCASH;
        cash.BeforePost = [](TTableCursor &) { throw EDatabaseError(QStringLiteral("Cash table locked")); };
        TFormAddPortfolio dlg;
        dlg.show();
        dlg.EditPName->setText(QStringLiteral("Growth"));
        dlg.ButtonOK->click();
        QCOMPARE(messages.Shown, QStringList{ QStringLiteral("Cash table locked") });
        QVERIFY(dlg.isVisible());
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM PORTFOLIOS"), 0);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM CASH"), 0);
        QCOMPARE(cash.State(), TDataSetState::Browse);

        // Once the cause is gone the same name saves, with its opening row.
        cash.BeforePost = nullptr;
        messages.Shown.clear();
        dlg.ButtonOK->click();
        QVERIFY(messages.Shown.isEmpty());
        QCOMPARE(dlg.result(), int(mrOk));
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM PORTFOLIOS WHERE PORTFOLIO_NAME = 'Growth'"), 1);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM CASH"), 1);
    }

    void cancelWritesNothing()
    {
        TTestDatabase db;
        db.OpenAll();
        TScriptedMessages messages;
        TFormAddPortfolio dlg;
        dlg.show();
        dlg.EditPName->setText(QStringLiteral("Unsaved"));
        dlg.ButtonCancel->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM PORTFOLIOS"), 0);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM CASH"), 0);
    }

    // The currency help link leads to the maker's pages: without a maker site it is not offered.
    void currencyLinkOnlyWithAMakerSite()
    {
        TTestDatabase db;
        db.OpenAll();
        TFormAddPortfolio dlg;
        dlg.show();
        QVERIFY(!dlg.StaticTextWikkiCurrency->isVisible());
        dlg.hide();
        WriteSetting(QStringLiteral("Services"), QStringLiteral("MakerSite"), QStringLiteral("https://maker.example"));
        dlg.show();
        QVERIFY(dlg.StaticTextWikkiCurrency->isVisible());
    }

    void addWithAnUnknownLocalCurrencySelectsNothing()
    {
        TTestDatabase db;
        db.OpenAll();
        TFormAddPortfolio dlg;
        dlg.FLocalCurrencyCode = QStringLiteral("XYZ");
        dlg.show();
        QCOMPARE(dlg.ComboBoxDefaultCurrency->currentIndex(), -1);
        QCOMPARE(dlg.ComboBoxDefaultCurrency->count(), 149);
    }

    void editRenamesAndChangesCurrencyWithoutNameCheck()
    {
        TTestDatabase db;
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, DEFAULT_EXCHANGE) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'Growth', 'GBP', 'L  LSE')");
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'Income', 'USD')");
        db.OpenAll();
        TScriptedMessages messages;
        db.Module().FDTablePORTFOLIOS->Locate("ID", 1);
        TFormAddPortfolio dlg;
        dlg.FIsNewPortfolio = false;
        dlg.show();
        QCOMPARE(dlg.EditPName->text(), QStringLiteral("Growth"));
        QCOMPARE(dlg.ComboBoxDefaultCurrency->currentText(), QStringLiteral("GBP"));
        QCOMPARE(dlg.ComboBoxExchange->currentText(), QStringLiteral("L  LSE"));
        dlg.EditPName->setText(QStringLiteral("Income"));
        dlg.ComboBoxDefaultCurrency->setCurrentText(QStringLiteral("EUR"));
        dlg.ComboBoxExchange->setEditText(QString());
        dlg.ButtonOK->click();
        QCOMPARE(dlg.result(), int(mrOk));
        QCOMPARE(db.Scalar("SELECT PORTFOLIO_NAME || '/' || CURRENCY_CODE || '/' || COALESCE(DEFAULT_EXCHANGE, '') FROM PORTFOLIOS WHERE ID = 1").toString(),
                 QStringLiteral("Income/EUR/"));
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM PORTFOLIOS"), 2);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM CASH"), 0);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("cancel") << int(mrCancel) << 2;
        QTest::newRow("yes") << int(mrYes) << 1;
    }

    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        TTestDatabase db;
        AddFlaggedPositions(db);
        db.OpenAll();
        TScriptedMessages messages;
        messages.Answers << answer;
        // The sold position hidden by the view filter goes with its portfolio too.
        Preferences().ViewFilter = 1;
        SetPositionFilter(1);
        db.Module().FDTablePORTFOLIOS->Locate("ID", 2);
        QCOMPARE(DeleteCurrentPortfolio(), answer == mrYes);
        QCOMPARE(messages.Shown, QStringList{ "Confirm that you want to delete Portfolio: Income" });
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM PORTFOLIOS"), left);
        QCOMPARE(db.Module().FDTablePORTFOLIOS->RecordCount(), left);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM POSITIONS WHERE PORTFOLIO_ID = 2"), answer == mrYes ? 0 : 2);
        QCOMPARE(Count(db, "SELECT COUNT(*) FROM POSITIONS WHERE PORTFOLIO_ID = 1"), 2);
        QCOMPARE(db.Module().FDTablePOSITIONS->Filter(), QStringLiteral("QUANTITY<>0"));
    }

    void clearFlagsRestoresFilterAndPage_data()
    {
        QTest::addColumn<bool>("allPortfolios");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("flaggedLeft1");
        QTest::addColumn<int>("flaggedLeft2");
        QTest::newRow("current portfolio") << false << true << 0 << 2;
        QTest::newRow("all portfolios") << true << true << 0 << 0;
        QTest::newRow("cancelled") << true << false << 2 << 2;
    }

    void clearFlagsRestoresFilterAndPage()
    {
        QFETCH(bool, allPortfolios);
        QFETCH(bool, confirm);
        QFETCH(int, flaggedLeft1);
        QFETCH(int, flaggedLeft2);
        TTestDatabase db;
        AddFlaggedPositions(db);
        db.OpenAll();
        TScriptedMessages messages;
        TTableCursor &positions = *db.Module().FDTablePOSITIONS;
        Preferences().ViewFilter = 1;
        SetPositionFilter(1);
        positions.Locate("SYMBOL_", "AAA.L");
        QTabWidget lowerPages;
        for (const char *caption : { "Summary", "Information", "Transactions" })
            lowerPages.addTab(new QWidget, caption);
        lowerPages.setCurrentIndex(2);

        QString filterWhileShown;
        int pageWhileShown = -1;
        QTimer::singleShot(0, this, [&] {
            auto *dlg = qobject_cast<TFormClearFlags *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            filterWhileShown = positions.Filter();
            pageWhileShown = lowerPages.currentIndex();
            QVERIFY(!dlg->CheckBoxClearInAllPortfolios->isChecked());
            dlg->CheckBoxClearInAllPortfolios->setChecked(allPortfolios);
            (confirm ? dlg->ButtonClearFlags : dlg->ButtonCancel)->click();
        });
        const int result = RunClearFlags(&lowerPages);
        QCOMPARE(result, confirm ? int(mrOk) : int(mrCancel));
        QCOMPARE(filterWhileShown, QString());
        QCOMPARE(pageWhileShown, 0);
        QCOMPARE(FlaggedIn(db, 1), flaggedLeft1);
        QCOMPARE(FlaggedIn(db, 2), flaggedLeft2);
        QCOMPARE(positions.Filter(), QStringLiteral("QUANTITY<>0"));
        QCOMPARE(positions.RecordCount(), 1);
        QCOMPARE(lowerPages.currentIndex(), 2);
        QVERIFY(messages.Shown.isEmpty());
    }
};

QTEST_MAIN(TestPortfolioDialogs)
#include "tst_portfoliodialogs.moc"
