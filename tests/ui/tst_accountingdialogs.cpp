/*
 * Drives each accounting dialog through its child widgets found by object name, checking which
 * buttons are enabled, what fields compute when left, and the rows one save writes. Each test
 * starts from one portfolio, Main, holding SYM with a lot of 200 bought for 400, totals
 * recalculated; the portfolio's cash is 1000, as the balances below show. The helpers emit the
 * signals a user's edit would, so the dialogs' exit handlers run. TScriptedMessages records any
 * message and answers confirmations and input prompts.
 */
#include "AccountingFixture.h"
#include "ui/accounting/AddCashDlg.h"
#include "ui/accounting/AddTransactionDlg.h"
#include "ui/accounting/AdjustCashDlg.h"
#include "ui/accounting/DeleteCashDlg.h"
#include "ui/accounting/DeletePositionDlg.h"
#include "ui/accounting/PositionPropertiesDlg.h"
#include "accounting/PositionRules.h"
#include "marketdata/QuoteGrabber.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

// The accounting dialogs driven by their components' names: enabling rules, field exits, and one
// Save path each.
class TestAccountingDialogs : public TAccountingTest
{
    Q_OBJECT

    template <class T>
    static T *Child(QWidget *AForm, const char *AName)
    {
        // Lookup is by object name anywhere below AForm; a missing name ends the whole run with
        // qFatal rather than failing one test.
        T *w = AForm->findChild<T *>(QLatin1String(AName));
        if (!w)
            qFatal("no component %s", AName);
        return w;
    }
    static void Type(QWidget *AForm, const char *AName, const QString &AText)
    {
        auto *edit = Child<QLineEdit>(AForm, AName);
        // setText does not emit editingFinished, so it is emitted here to run the dialog's
        // field-exit handling.
        edit->setText(AText);
        emit edit->editingFinished();
    }
    static void Pick(QWidget *AForm, const char *AName, int AIndex)
    {
        auto *combo = Child<QComboBox>(AForm, AName);
        // activated is emitted only for user picks, so it is raised here after setCurrentIndex.
        combo->setCurrentIndex(AIndex);
        emit combo->activated(AIndex);
    }
    static QString Text(QWidget *AForm, const char *AName)
    {
        // A QLabel of that name is preferred; otherwise the name must be a QLineEdit, or Child
        // stops the run.
        if (auto *label = AForm->findChild<QLabel *>(QLatin1String(AName)))
            return label->text();
        return Child<QLineEdit>(AForm, AName)->text();
    }
    static bool Enabled(QWidget *AForm, const char *AName) { return Child<QWidget>(AForm, AName)->isEnabled(); }

private slots:
    void initTestCase()
    {
        // UK English fixes number formatting and the day-first date order the keyboard test types.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TAccountingTest::initTestCase();
    }
    void init()
    {
        TAccountingTest::init();
        F->AddPortfolio("Main");
        F->AddPosition("SYM", "Name");
        F->AddLot(QDate(2024, 1, 1), 200, 400);
        // Totals are recalculated so the position's holding and cost reflect the lot before any
        // dialog reads them.
        RecalculatePositionTransactionTotals(*M);
    }

    void transactionEnablingAndExits()
    {
        TScriptedMessages messages;
        TFormEnterTransaction dlg;
        dlg.show();
        // A new transaction dialog starts on the current position: SYM, its name and portfolio
        // Main.
        QCOMPARE(Text(&dlg, "EditSymbol"), QStringLiteral("SYM"));
        QCOMPARE(Text(&dlg, "EditName"), QStringLiteral("Name"));
        QCOMPARE(Child<QComboBox>(&dlg, "ComboBoxPortfolio")->currentText(), QStringLiteral("Main"));
        QVERIFY(!Enabled(&dlg, "ButtonOK"));
        QVERIFY(!Enabled(&dlg, "ButtonSearch"));
        // A position in the portfolio's own currency shows no currency on the label; compare
        // 'Amount (GBP)' for the pence position.
        QCOMPARE(Text(&dlg, "StaticTextAmount"), QStringLiteral("Amount "));

        Type(&dlg, "EditQuantity", "100");
        Type(&dlg, "EditPrice", "2.50");
        // Leaving the price fills the amount, 100 × 2.50 = 250; with no commission or tax the
        // total equals it.
        QCOMPARE(Text(&dlg, "EditAmount"), QStringLiteral("250"));
        QCOMPARE(Text(&dlg, "StaticTextTotal"), QStringLiteral("250"));
        Type(&dlg, "EditCommission", "10");
        Type(&dlg, "EditTax", "5");
        // The total adds commission and tax: 250 + 10 + 5 = 265.
        QCOMPARE(Text(&dlg, "StaticTextTotal"), QStringLiteral("265"));
        QVERIFY(Enabled(&dlg, "ButtonOK"));
        // Leaving the amount works the price back out.
        Type(&dlg, "EditAmount", "300");
        // The price is amount over quantity, 300 / 100, shown with four decimals.
        QCOMPARE(Text(&dlg, "EditPrice"), QStringLiteral("3.0000"));

        Type(&dlg, "EditAmount", "0");
        Type(&dlg, "EditCommission", "0");
        Type(&dlg, "EditTax", "0");
        QVERIFY(!Enabled(&dlg, "ButtonOK"));   // a Buy of 0 cannot be saved
        Type(&dlg, "EditQuantity", "0");
        Pick(&dlg, "ComboBoxTransaction", 1);
        QVERIFY(Enabled(&dlg, "ButtonOK"));    // a Sell of 0 can
        QCOMPARE(Text(&dlg, "EditQuantity"), QStringLiteral("200"));   // pre-filled holding
        // Index 4 is Return of Capital (see the save data below) and hides the tax field; index 0
        // brings it back.
        Pick(&dlg, "ComboBoxTransaction", 4);
        QVERIFY(!Child<QLineEdit>(&dlg, "EditTax")->isVisibleTo(&dlg));
        Pick(&dlg, "ComboBoxTransaction", 0);
        QVERIFY(Child<QLineEdit>(&dlg, "EditTax")->isVisibleTo(&dlg));

        auto *pages = Child<QTabWidget>(&dlg, "PageControlTransType");
        // Page 1 is the split page, where Save is enabled at once.
        pages->setCurrentIndex(1);
        QVERIFY(Enabled(&dlg, "ButtonOK"));
        // The preview starts at 400 for the 200 held.
        QCOMPARE(Text(&dlg, "StaticTextHoldingAfterSplit"), QStringLiteral("400"));
        Child<QSpinBox>(&dlg, "SpinEditSplit")->setValue(3);
        Child<QSpinBox>(&dlg, "SpinEditSplitFor")->setValue(7);
        // A 3-for-7 ratio gives 200 × 3 / 7 = 85.7, shown as 85.
        QCOMPARE(Text(&dlg, "StaticTextHoldingAfterSplit"), QStringLiteral("85"));
        // None of these exits shows a message.
        QVERIFY(messages.Shown.isEmpty());
    }

    void transactionPenceAmount()
    {
        // A pence position is added; the dialog opens on it, as the symbol check shows.
        F->AddPosition("PEN", "Pence Co", "GBp");
        TFormEnterTransaction dlg;
        dlg.show();
        QCOMPARE(Text(&dlg, "EditSymbol"), QStringLiteral("PEN"));
        // A pence position's amount is labelled in pounds.
        QCOMPARE(Text(&dlg, "StaticTextAmount"), QStringLiteral("Amount (GBP)"));
        Type(&dlg, "EditQuantity", "10");
        Type(&dlg, "EditPrice", "250");
        // 10 × 250 pence = 2500 pence, shown as 25 pounds.
        QCOMPARE(Text(&dlg, "EditAmount"), QStringLiteral("25"));
    }

    void transactionSaveBuysNewSymbol()
    {
        TScriptedMessages messages;
        TFormEnterTransaction dlg;
        dlg.show();
        Type(&dlg, "EditSymbol", "new");
        // Leaving the symbol field upper-cases it.
        QCOMPARE(Text(&dlg, "EditSymbol"), QStringLiteral("NEW"));
        Type(&dlg, "EditName", "New Co");
        Child<QDateEdit>(&dlg, "DateTimePicker1")->setDate(QDate(2024, 5, 10));
        Type(&dlg, "EditQuantity", "10");
        Type(&dlg, "EditPrice", "3");
        Child<QPushButton>(&dlg, "ButtonOK")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(messages.Shown.isEmpty());
        // The buy costs 10 × 3 = 30, paid from cash, 1000 − 30 = 970; the cash description joins
        // activity, quantity, symbol and name.
        QCOMPARE(F->Rows("SELECT SYMBOL_, ACTIVITY, QUANTITY, COST FROM TRANSACTIONS WHERE SYMBOL_ = 'NEW'"), QStringList{ "NEW|Buy|10|30" });
        QCOMPARE(F->Rows("SELECT DESCRIPTION, PAYMENT, BALANCE FROM CASH"), QStringList{ "Buy 10 NEW New Co|30|970" });
    }

    // A symbol the portfolio does not hold owes nothing to the position the dialog opened on: not
    // its pence, price, sector, notes or name; the new position trades in the portfolio's currency.
    void transactionNewSymbolStartsFromAnEmptyQuote()
    {
        TScriptedMessages messages;
        F->AddPosition("PEN", "Pence Co", "GBp");
        // The quote read here is given a price, sector and notes so the test can show that none of
        // them reach the new symbol.
        TQuoteGrabber book;
        book.SetDataSet(M->FDTablePOSITIONS);
        TStockQuote *pence = book.ReadQuoteFromDataSet("GBP");
        pence->Price = 150;
        pence->Sector = "Telecom";
        pence->Notes = "pence notes";
        TFormEnterTransaction dlg;
        // The dialog reads quotes from this book.
        dlg.QuoteGrabber = &book;
        dlg.show();
        QCOMPARE(Text(&dlg, "StaticTextAmount"), QStringLiteral("Amount (GBP)"));
        Type(&dlg, "EditSymbol", "NEW");
        // Once the symbol is NEW the label loses its currency and the name is cleared.
        QCOMPARE(Text(&dlg, "StaticTextAmount"), QStringLiteral("Amount "));
        QCOMPARE(Text(&dlg, "EditName"), QString());
        // The new symbol takes GBP, not the pence code of the position the dialog opened on.
        QCOMPARE(dlg.StockCurrencyCode(), QStringLiteral("GBP"));
        Type(&dlg, "EditQuantity", "10");
        Type(&dlg, "EditPrice", "150");
        // No pence scaling now: 10 × 150 = 1500.
        QCOMPARE(Text(&dlg, "EditAmount"), QStringLiteral("1500"));
        // Leaving the symbol again keeps what was typed since.
        Type(&dlg, "EditName", "New Co");
        Type(&dlg, "EditSymbol", "NEW");
        QCOMPARE(Text(&dlg, "EditName"), QStringLiteral("New Co"));
        Child<QPushButton>(&dlg, "ButtonOK")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        // COALESCE turns an unset price, sector and notes into 0 and empty text, so the expected
        // row shows all three were left unset.
        QCOMPARE(F->Rows("SELECT STOCK_NAME, CURRENCY_CODE, COALESCE(LAST_, 0), COALESCE(SECTOR, ''), COALESCE(NOTES, '') "
                         "FROM POSITIONS WHERE SYMBOL_ = 'NEW'"),
                 QStringList{ "New Co|GBP|0||" });
        QCOMPARE(F->Rows("SELECT COST FROM TRANSACTIONS WHERE SYMBOL_ = 'NEW'"), QStringList{ "1500" });
        // The book also gains a quote for NEW carrying GBP.
        QCOMPARE(book.QuoteFind("NEW")->CurrencyCode, QStringLiteral("GBP"));
    }

    // A sale and a return of capital saved through the dialog, on the lot of 200 bought for 400.
    void transactionSavesOfTheHolding_data()
    {
        // kind is the ComboBoxTransaction index: 1 for Sell, 4 for Return of Capital.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("quantity");   // empty: the holding the kind fills in
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("row");        // ACTIVITY|QUANTITY|PRICE|COST|PROCEEDS|REALISED_GAIN
        QTest::addColumn<QString>("lot");        // CURRENT_HOLDING|HOLDING_COST left
        QTest::addColumn<QString>("cash");       // DESCRIPTION|RECEIPT|BALANCE
        QTest::addColumn<QString>("portfolioCash");
        // Selling 50 at 3 brings 150 against a cost of 400 × 50 / 200 = 100, a gain of 50; the lot
        // keeps 150 costing 300, and cash rises from 1000 to 1150.
        QTest::newRow("Sell") << 1 << "50" << "3" << "Sell|-50|3|-100|150|50" << "150|300" << "Sale of 50 SYM Name|150|1150"
                              << "1150";
        // Return of capital at 0.1 on the 200 held pays 20, which comes off the lot's cost, 400 −
        // 20 = 380, and leaves the holding unchanged; the stored activity is cut to 15 characters.
        QTest::newRow("Return of Capital") << 4 << "" << "0.1" << "Return of Capit|0|0.1|-20|null|null" << "200|380"
                                           << "Return of Capital 200 SYM Name|20|1020" << "1020";
    }
    void transactionSavesOfTheHolding()
    {
        QFETCH(int, kind);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        TScriptedMessages messages;
        TFormEnterTransaction dlg;
        dlg.show();
        Pick(&dlg, "ComboBoxTransaction", kind);
        // Both kinds fill the quantity with the whole holding.
        QCOMPARE(Text(&dlg, "EditQuantity"), QStringLiteral("200"));
        // An empty quantity column keeps that filled-in holding.
        if (!quantity.isEmpty())
            Type(&dlg, "EditQuantity", quantity);
        Type(&dlg, "EditPrice", price);
        Child<QDateEdit>(&dlg, "DateTimePicker1")->setDate(QDate(2024, 6, 1));
        Child<QPushButton>(&dlg, "ButtonOK")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        // Only the first row is compared; value(0) gives an empty string when no row matches,
        // which then fails the comparison.
        QTEST(F->Rows("SELECT ACTIVITY, QUANTITY, PRICE, COST, PROCEEDS, REALISED_GAIN FROM TRANSACTIONS WHERE DATE_ = '2024-06-01'")
                  .value(0), "row");
        // The lot is init's buy of 2024-01-01.
        QTEST(F->Rows("SELECT CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS WHERE DATE_ = '2024-01-01'").value(0), "lot");
        QTEST(F->Rows("SELECT DESCRIPTION, RECEIPT, BALANCE FROM CASH").value(0), "cash");
        QTEST(F->Rows("SELECT CASH FROM PORTFOLIOS").value(0), "portfolioCash");
    }

    void transactionSplitSave()
    {
        TScriptedMessages messages;
        TFormEnterTransaction dlg;
        dlg.show();
        Child<QTabWidget>(&dlg, "PageControlTransType")->setCurrentIndex(1);
        Child<QSpinBox>(&dlg, "SpinEditSplit")->setValue(3);
        Child<QSpinBox>(&dlg, "SpinEditSplitFor")->setValue(2);
        // 3:2 on 200 gives 200 × 3 / 2 = 300.
        QCOMPARE(Text(&dlg, "StaticTextHoldingAfterSplit"), QStringLiteral("300"));
        Child<QDateEdit>(&dlg, "DateTimePickerSplit")->setDate(QDate(2024, 6, 1));
        // The fraction is set without emitting editingFinished and still reaches the save, which
        // records 1.5 as both proceeds and gain.
        Child<QLineEdit>(&dlg, "EditSaleOfFraction")->setText("1.5");
        Child<QPushButton>(&dlg, "ButtonOK")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        // The split rewrites the buy to 300 shares at the same cost of 400 and stores its own row
        // with zero quantity; no cash row is made.
        QCOMPARE(F->Rows("SELECT ACTIVITY, QUANTITY, CURRENT_HOLDING, HOLDING_COST, PROCEEDS, REALISED_GAIN FROM TRANSACTIONS ORDER BY ID"),
                 (QStringList{ "Buy|300|300|400|null|null", "Split 3:2|0|0|0|1.5|1.5" }));
        QCOMPARE(F->Rows("SELECT QUANTITY, PURCHASES FROM POSITIONS"), QStringList{ "300|400" });
        QCOMPARE(F->Rows("SELECT COUNT(*) FROM CASH"), QStringList{ "0" });
    }

    // Typed as a user would: a click on a "0" field selects it so typing replaces it, the date
    // takes a numeric month, and Return saves only while Save is enabled.
    void transactionByKeyboard()
    {
        TScriptedMessages messages;
        TFormEnterTransaction dlg;
        dlg.show();
        dlg.activateWindow();
        // The dialog is made the active window before any keys or clicks, so focus moves as it
        // would for a user.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *symbol = Child<QLineEdit>(&dlg, "EditSymbol");
        symbol->selectAll();
        QTest::keyClicks(symbol, "KEY");
        // Return while Save is disabled leaves the dialog open.
        QTest::keyClick(symbol, Qt::Key_Return);
        QVERIFY(dlg.isVisible());   // nothing to save yet
        Type(&dlg, "EditName", "Key Co");

        auto *date = Child<QDateEdit>(&dlg, "DateTimePicker1");
        date->setFocus();
        // Typing starts in the day section, so '10/05/2024' fills day, month and year in turn.
        date->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(date, "10/05/2024");
        QCOMPARE(date->date(), QDate(2024, 5, 10));

        for (const auto &[field, typed] : { std::pair("EditQuantity", "10"), std::pair("EditPrice", "3") }) {
            auto *edit = Child<QLineEdit>(&dlg, field);
            // A click in a field showing 0 must select that 0, so the typed digits replace it
            // rather than being appended.
            QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
            // Pending events are processed before the selection is checked.
            QCoreApplication::processEvents();
            QCOMPARE(edit->selectedText(), QStringLiteral("0"));
            QTest::keyClicks(edit, typed);
            QCOMPARE(edit->text(), QLatin1String(typed));
        }
        // Return in the price field saves now that Save is enabled.
        QTest::keyClick(Child<QLineEdit>(&dlg, "EditPrice"), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(messages.Shown.isEmpty());
        // The CAST drops any time part of DATE_.
        QCOMPARE(F->Rows("SELECT CAST(DATE_ AS DATE), QUANTITY, COST FROM TRANSACTIONS WHERE SYMBOL_ = 'KEY'"),
                 QStringList{ "2024-05-10|10|30" });
    }

    void transactionSaveRefusesLongSymbol()
    {
        TScriptedMessages messages;
        TFormEnterTransaction dlg;
        dlg.show();
        // Seventeen characters, one more than the 16 the refusal message names.
        Type(&dlg, "EditSymbol", "ABCDEFGHIJKLMNOPQ");
        Type(&dlg, "EditQuantity", "10");
        Type(&dlg, "EditPrice", "3");
        // The database snapshot taken here shows that the refused save writes nothing.
        const QStringList before = F->Snapshot();
        Child<QPushButton>(&dlg, "ButtonOK")->click();
        // The dialog stays open with Save enabled so the symbol can be corrected.
        QVERIFY(dlg.isVisible());
        QVERIFY(Enabled(&dlg, "ButtonOK"));
        QCOMPARE(messages.Shown.size(), 1);
        QVERIFY(messages.Shown.first().contains("16"));
        QCOMPARE(F->Snapshot(), before);
    }

    void cashEntryDividendAndPayment()
    {
        TScriptedMessages messages;
        // FormEnterCash returns one shared dialog, as the last check confirms; page 0 holds the
        // dividend entry.
        TFormEnterCash *dlg = FormEnterCash();
        dlg->ShowPage(0);
        QVERIFY(!Enabled(dlg, "ButtonSaveDividend"));
        QVERIFY(!Enabled(dlg, "ButtonSaveCash"));
        QCOMPARE(Text(dlg, "EditNet"), QStringLiteral("0.00"));
        QVERIFY(!Child<QLineEdit>(dlg, "EditReinvestmentShares")->isVisibleTo(dlg));

        // Tax is set without an exit event; it is taken up when the gross field is left.
        Child<QLineEdit>(dlg, "EditTax")->setText("15");
        Type(dlg, "EditGross", "100");
        // Net is gross less tax, 100 − 15 = 85.00; leaving net works gross back out, 85 + 15 =
        // 100.00.
        QCOMPARE(Text(dlg, "EditNet"), QStringLiteral("85.00"));
        QVERIFY(Enabled(dlg, "ButtonSaveDividend"));
        Type(dlg, "EditNet", "85");
        QCOMPARE(Text(dlg, "EditGross"), QStringLiteral("100.00"));

        // Ticking Reinvested shows and enables the share count; the second click unticks it for
        // the cash dividend saved next.
        Child<QCheckBox>(dlg, "CheckBoxReinvested")->click();
        QVERIFY(Child<QLineEdit>(dlg, "EditReinvestmentShares")->isVisibleTo(dlg));
        QVERIFY(Enabled(dlg, "EditReinvestmentShares"));
        Child<QCheckBox>(dlg, "CheckBoxReinvested")->click();

        Child<QDateEdit>(dlg, "DateTimePicker1")->setDate(QDate(2024, 6, 1));
        Child<QPushButton>(dlg, "ButtonSaveDividend")->click();
        QVERIFY(!Enabled(dlg, "ButtonSaveDividend"));
        QCOMPARE(Child<QPlainTextEdit>(dlg, "MemoMessage")->toPlainText(),
                 QStringLiteral(" Saved Okay! You can enter more cash items or close this window."));
        // The net 85 received lifts the balance from 1000 to 1085.
        QCOMPARE(F->Rows("SELECT DESCRIPTION, RECEIPT, BALANCE FROM CASH"), QStringList{ "Dividend SYM Name|85|1085" });

        // Saving a payment needs both a description and a non-zero amount.
        Type(dlg, "EditDescription", "");
        Child<QLineEdit>(dlg, "EditCashAmount")->setText("40");
        QVERIFY(!Enabled(dlg, "ButtonSaveCash"));
        Type(dlg, "EditDescription", "Fees");
        QVERIFY(Enabled(dlg, "ButtonSaveCash"));
        Child<QLineEdit>(dlg, "EditCashAmount")->setText("0");
        QVERIFY(!Enabled(dlg, "ButtonSaveCash"));
        Child<QLineEdit>(dlg, "EditCashAmount")->setText("40");
        Child<QDateEdit>(dlg, "DateTimePickerCash")->setDate(QDate(2024, 5, 1));
        // The payment is dated a month before the dividend.
        Child<QPushButton>(dlg, "ButtonSaveCash")->click();
        QCOMPARE(Child<QPlainTextEdit>(dlg, "MemoMessage")->toPlainText(),
                 QStringLiteral("Payment Saved Okay! You can enter more cash items or close this window."));
        QVERIFY(!Enabled(dlg, "ButtonSaveCash"));
        QCOMPARE(Text(dlg, "EditCashAmount"), QStringLiteral("0.00"));
        // 1085 − 40 = 1045.
        QCOMPARE(F->Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ "1045" });
        // Closing puts the back-dated payment into date order.
        Child<QPushButton>(dlg, "ButtonCancel")->click();
        QVERIFY(!dlg->isVisible());
        // Row balances are rebuilt from zero in date order: −40 after the fees, then −40 + 85 =
        // 45.
        QCOMPARE(F->Rows("SELECT DESCRIPTION, BALANCE FROM CASH ORDER BY DATE_"), (QStringList{ "Fees|-40", "Dividend SYM Name|45" }));
        QCOMPARE(FormEnterCash(), dlg);   // one window, reused
        QVERIFY(messages.Shown.isEmpty());
    }

    // A reinvested dividend is a lot of the position and moves no cash.
    void cashEntryReinvestedDividend()
    {
        TScriptedMessages messages;
        TFormEnterCash *dlg = FormEnterCash();
        dlg->ShowPage(0);
        auto *reinvested = Child<QCheckBox>(dlg, "CheckBoxReinvested");
        // The box is clicked only when clear, so the click cannot untick it.
        if (!reinvested->isChecked())
            reinvested->click();
        Type(dlg, "EditGross", "10");
        Child<QLineEdit>(dlg, "EditReinvestmentShares")->setText("2");
        Child<QDateEdit>(dlg, "DateTimePicker1")->setDate(QDate(2024, 6, 1));
        Child<QPushButton>(dlg, "ButtonSaveDividend")->click();
        reinvested->click();
        Child<QPushButton>(dlg, "ButtonCancel")->click();
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        // Gross 10 for 2 shares gives price 10 / 2 = 5; the new lot holds 2 costing 10.
        QCOMPARE(F->Rows("SELECT ACTIVITY, QUANTITY, PRICE, COST, CURRENT_HOLDING, HOLDING_COST FROM TRANSACTIONS WHERE DATE_ = '2024-06-01'"),
                 QStringList{ "Dividend Reinve|2|5|10|2|10" });
        QCOMPARE(F->Rows("SELECT NETCASH FROM DIVIDENDS"), QStringList{ "10" });
        // The position grows from 200 costing 400 to 202 costing 410, with no cash row and the
        // portfolio's cash still 1000.
        QCOMPARE(F->Rows("SELECT QUANTITY, PURCHASES FROM POSITIONS"), QStringList{ "202|410" });
        QCOMPARE(F->Rows("SELECT COUNT(*) FROM CASH"), QStringList{ "0" });
        QCOMPARE(F->Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ "1000" });
    }

    void adjustCash()
    {
        TFormAdjustCash dlg;
        dlg.show();
        // The field starts at the portfolio's cash; Save stays disabled for that starting value
        // and for text that is not a number.
        QCOMPARE(Text(&dlg, "EditCashAmount"), QStringLiteral("1000"));
        QVERIFY(!Enabled(&dlg, "ButtonSaveCash"));
        Child<QLineEdit>(&dlg, "EditCashAmount")->setText("abc");
        QVERIFY(!Enabled(&dlg, "ButtonSaveCash"));
        Child<QLineEdit>(&dlg, "EditCashAmount")->setText("1200");
        QVERIFY(Enabled(&dlg, "ButtonSaveCash"));
        Child<QPushButton>(&dlg, "ButtonSaveCash")->click();
        QCOMPARE(dlg.result(), int(mrOk));
        // The adjustment is the difference, 1200 − 1000 = 200, stored as a receipt with no
        // payment.
        QCOMPARE(F->Rows("SELECT DESCRIPTION, RECEIPT, PAYMENT, BALANCE FROM CASH"), QStringList{ "Adjustment|200|null|1200" });
    }

    void deleteCashCondenses()
    {
        // After recalculation the balances run 100, 70, 120.
        F->AddCash(QDate(2024, 3, 1), "a", 100, 0);
        F->AddCash(QDate(2024, 3, 10), "b", 0, 30);
        F->AddCash(QDate(2024, 3, 20), "c", 50, 0);
        RecalculateCashBalances(*M);
        TFormDeleteCash dlg;
        dlg.show();
        // The date matters only when deleting all cash before it, so it stays disabled until that
        // box is ticked.
        QVERIFY(!Enabled(&dlg, "DateTimePicker1"));
        QVERIFY(!Child<QCheckBox>(&dlg, "CheckBoxDeleteFromAll")->isVisibleTo(&dlg));
        Child<QCheckBox>(&dlg, "CheckBoxDeleteAllCash")->click();
        QVERIFY(Enabled(&dlg, "DateTimePicker1"));
        QVERIFY(Child<QCheckBox>(&dlg, "CheckBoxDeleteFromAll")->isVisibleTo(&dlg));
        Child<QDateEdit>(&dlg, "DateTimePicker1")->setDate(QDate(2024, 3, 10));
        Child<QPushButton>(&dlg, "ButtonDelete")->click();
        QCOMPARE(dlg.result(), int(mrOk));
        // Deleting up to 10 March condenses a and b into one opening balance of 100 − 30 = 70; c
        // follows at 70 + 50 = 120.
        QCOMPARE(F->Rows("SELECT DESCRIPTION, RECEIPT, BALANCE FROM CASH ORDER BY DATE_"), (QStringList{ "Opening Balance|70|70", "c|50|120" }));
    }

    // Without "Delete all cash before" only the selected row goes; the others keep their rows.
    void deleteCashSingleRow()
    {
        F->AddCash(QDate(2024, 3, 1), "a", 100, 0);
        F->AddCash(QDate(2024, 3, 10), "b", 0, 30);
        F->AddCash(QDate(2024, 3, 20), "c", 50, 0);
        RecalculateCashBalances(*M);
        // The dialog deletes the current CASH row, so the cursor is put on b first.
        QVERIFY(M->FDTableCASH->Locate("DESCRIPTION", "b"));
        TFormDeleteCash dlg;
        dlg.show();
        QCOMPARE(Text(&dlg, "DBTextDescription"), QStringLiteral("b"));
        Child<QPushButton>(&dlg, "ButtonDelete")->click();
        QCOMPARE(dlg.result(), int(mrOk));
        // Only b's payment of 30 is gone; a and c keep their receipts.
        QCOMPARE(F->Rows("SELECT DESCRIPTION, RECEIPT, PAYMENT FROM CASH ORDER BY DATE_"), (QStringList{ "a|100|null", "c|50|null" }));
    }

    void positionProperties()
    {
        TScriptedMessages messages;
        // A position of investment type 1 is added, and a second portfolio, Other, for the move
        // below; the cursor then goes back to the first portfolio.
        F->AddPosition("MAN", "Manual", "GBP", 1);
        F->AddPortfolio("Other");
        M->FDTablePORTFOLIOS->First();
        QVERIFY(M->FDTablePOSITIONS->Locate("SYMBOL_", "MAN"));
        TFormPositionProperties dlg;
        int totals = 0;
        dlg.UpdateTotals = [&] { ++totals; };
        dlg.show();
        auto *box = Child<QCheckBox>(&dlg, "CheckBoxUpdatePrices");
        QVERIFY(!box->isChecked());
        QCOMPARE(F->Rows("SELECT INVESTMENT_TYPE FROM POSITIONS WHERE SYMBOL_ = 'MAN'"), QStringList{ "1" });
        // Ticking the box writes investment type 2 at once, with no Save.
        box->click();
        QCOMPARE(F->Rows("SELECT INVESTMENT_TYPE FROM POSITIONS WHERE SYMBOL_ = 'MAN'"), QStringList{ "2" });

        // The answer has spaces and lower case; the symbol shown is trimmed but keeps its case.
        messages.InputAnswers << "  man2 ";
        Child<QPushButton>(&dlg, "ButtonChangeSymbol")->click();
        QCOMPARE(Text(&dlg, "DBTextSymbol"), QStringLiteral("man2"));

        // The first move is cancelled at the confirmation and changes nothing; the second is
        // confirmed and moves the position under its new symbol.
        messages.Answers << mrCancel;
        Pick(&dlg, "ComboBoxPortfolio", 1);
        QCOMPARE(messages.Shown.last(), QStringLiteral("Confirm move Manual to Other"));
        QCOMPARE(F->Rows("SELECT COUNT(*) FROM POSITIONS WHERE PORTFOLIO_ID = (SELECT ID FROM PORTFOLIOS WHERE PORTFOLIO_NAME = 'Other')"), QStringList{ "0" });
        messages.Answers << mrYes;
        Pick(&dlg, "ComboBoxPortfolio", 1);
        QCOMPARE(F->Rows("SELECT SYMBOL_ FROM POSITIONS WHERE PORTFOLIO_ID = (SELECT ID FROM PORTFOLIOS WHERE PORTFOLIO_NAME = 'Other')"), QStringList{ "man2" });
        // UpdateTotals ran once, for the confirmed move only.
        QCOMPARE(totals, 1);
        Child<QPushButton>(&dlg, "ButtonClose")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void deletePosition()
    {
        TScriptedMessages messages;
        TFormDeletePosition dlg;
        dlg.show();
        QCOMPARE(Text(&dlg, "StaticTextInfo"), QStringLiteral("Confirm that you want to delete Position: Name"));
        messages.Answers << mrCancel;
        // The holding of 200 is not zero, so the dialog asks first; Cancel keeps the position.
        Child<QPushButton>(&dlg, "ButtonDelete")->click();
        QCOMPARE(dlg.result(), int(mrOk));   // the totals refresh either way
        QCOMPARE(messages.Shown, QStringList{ "Holding is not zero - are you sure?" });
        QCOMPARE(F->Rows("SELECT COUNT(*) FROM POSITIONS"), QStringList{ "1" });
    }
};

QTEST_MAIN(TestAccountingDialogs)
#include "tst_accountingdialogs.moc"
