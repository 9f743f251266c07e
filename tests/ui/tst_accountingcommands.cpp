/*
 * Runs the main window's accounting commands on a small fixture book, with scripted answers
 * standing in for the user. One test checks that every command is enabled and that the
 * recalculation and delete commands change the stored rows. The other makes every cash update fail
 * inside the database and checks that the adjust-cash command reports the failure.
 */
#include "AccountingFixture.h"
#include "MainWindowSetUp.h"
#include "ui/accounting/CashFrame.h"
#include "ui/main/MainForm.h"
#include "ui/accounting/AdjustCashDlg.h"
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

// The main window's accounting commands and the cash view's commands are bound and run.
class TestAccountingCommands : public QObject
{
    Q_OBJECT

private slots:
    void commandsAreBoundAndRun()
    {
        TAccountingFixture f;
        TScriptedMessages messages;
        f.AddPortfolio("Main");
        f.AddPosition("SYM");
        f.AddLot(QDate(2024, 1, 1), 10, 20);
        f.AddSaleRow(QDate(2024, 2, 1), 4, 12, 4);
        const auto form = NewMainWindow(f.Module());
        // Each listed command must be enabled on a book with a position and transactions; a
        // failure names the action.
        for (QAction *a : { form->ActionAddTransaction, form->ActionDeleteTransaction, form->ActionRecalculateTransafctionTotals,
                            form->ActionRecalculateTotals, form->ActionAdjustCashBalance, form->ActionPositionProperties,
                            form->ActionDeletePosition })
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(form->FrameCash);
        for (QAction *a : { form->FrameCash->ActionAddDividend, form->FrameCash->ActionAddReceiptPayment,
                            form->FrameCash->ActionDeleteCash, form->FrameCash->ActionRecalculateCashBalances })
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));

        form->ActionRecalculateTransafctionTotals->trigger();
        // After recalculation the position holds the lot's quantity, with sales and realised gain
        // taken from the sale row.
        QCOMPARE(f.Rows("SELECT QUANTITY, SALES, REALISED_GAIN FROM POSITIONS"), QStringList{ "10|12|4" });

        f.AddCash(QDate(2024, 3, 1), "a", 100, 0);
        form->FrameCash->ActionRecalculateCashBalances->trigger();
        // The portfolio's cash becomes the 100 of the single cash row added just before.
        QCOMPARE(f.Rows("SELECT CASH FROM PORTFOLIOS"), QStringList{ "100" });

        // The delete command acts on the current transaction row, so the cursor is moved to the
        // last one; the queued mrYes answers its confirmation.
        f.Module().FDTableTRANSACTIONS->Last();
        messages.Answers << mrYes;
        form->ActionDeleteTransaction->trigger();
        // Of the lot and the sale row, one remains.
        QCOMPARE(messages.Shown.last(), QStringLiteral("Transaction deleted. You may need to adjust your cash transactions"));
        QCOMPARE(f.Rows("SELECT COUNT(*) FROM TRANSACTIONS"), QStringList{ "1" });
    }

    void adjustCashReportsAFailedRecalculation()
    {
        TAccountingFixture f;
        TScriptedMessages messages;
        f.AddPortfolio("Main");
        f.AddCash(QDate(2024, 3, 1), "a", 100, 0);
        const auto form = NewMainWindow(f.Module());
        // A trigger that raises a database exception before every CASH update makes the
        // recalculation after the dialog fail.
        f.Module().FDScript1->ExecuteAll({ "CREATE EXCEPTION E_INJECTED 'injected failure';", "SET TERM ^;",
                                           "CREATE TRIGGER CASH_FAILS FOR CASH BEFORE UPDATE AS BEGIN EXCEPTION E_INJECTED; END^",
                                           "SET TERM ;^" });
        bool shown = false;
        // The dialog is modal, so trigger blocks; a zero-delay timer runs inside the dialog's
        // event loop, records that it appeared and cancels it.
        QTimer::singleShot(0, this, [&] {
            auto *dlg = qobject_cast<TFormAdjustCash *>(QApplication::activeModalWidget());
            shown = dlg != nullptr;
            if (dlg)
                dlg->ButtonCancel->click();
        });
        form->ActionAdjustCashBalance->trigger();
        QVERIFY(shown);
        // The recalculation after the dialog failed: the user is told, not left with stale balances.
        QCOMPARE(messages.Shown.size(), 1);
        // Exactly one message is shown, and it carries the exception's text.
        QVERIFY2(messages.Shown.first().contains("injected failure"), qPrintable(messages.Shown.first()));
    }
};

QTEST_MAIN(TestAccountingCommands)
#include "tst_accountingcommands.moc"
