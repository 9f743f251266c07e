#include "TestDatabase.h"
#include "ui/accounting/CashFrame.h"
#include <QAction>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

class TestCashFrame : public QObject
{
    Q_OBJECT
private slots:
    void detailedCashViewShowsTabOrAdjustCommand_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void detailedCashViewShowsTabOrAdjustCommand()
    {
        QFETCH(bool, on);
        QTabWidget pages;
        QWidget *cashTab = nullptr;
        for (const char *caption : { "Positions", "Yahoo", "Cash", "Watch list", "News" }) {
            auto *page = new QWidget;
            pages.addTab(page, caption);
            if (QLatin1String(caption) == QLatin1String("Cash"))
                cashTab = page;
        }
        QAction adjust(QStringLiteral("Adjust Cash balance"));
        ApplyDetailedCashView(!on, &pages, cashTab, &adjust);
        ApplyDetailedCashView(on, &pages, cashTab, &adjust);
        QCOMPARE(pages.isTabVisible(2), on);
        QCOMPARE(adjust.isVisible(), !on);
        for (int i : { 0, 1, 3, 4 })
            QVERIFY(pages.isTabVisible(i));
    }

    void gridsToolBarAndCommands()
    {
        TTestDatabase db;
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CASH) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'Growth', -12.5)");
        db.OpenAll();
        TScriptedMessages messages;
        TFrameCash frame;
        frame.InitialiseFrame();

        // The five commands exist in tool bar order and stay disabled until they have an operation.
        const QList<QAction *> bar = frame.ToolBarCash->actions();
        QStringList names;
        for (QAction *a : bar) {
            names << a->objectName();
            QVERIFY(!a->isEnabled());
        }
        QCOMPARE(names, QStringList({ "ActionAddDividend", "ActionAddReceiptPayment", "ActionDeleteCash",
                                      "ActionPrintCashReport", "ActionRecalculateCashBalances" }));
        QCOMPARE(frame.ToolBarCash->widgetForAction(frame.ActionPrintCashReport)->property("tag").toInt(), 2);

        QAbstractItemModel *cash = frame.DBGridCash->model();
        QStringList titles;
        for (int c = 0; c < cash->columnCount(); ++c)
            titles << cash->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, QStringList({ "Date", "Descripion", "Received", "Payment", "Balance" }));
        QAbstractItemModel *portfolios = frame.DBGridPortfolios->model();
        QCOMPARE(portfolios->data(portfolios->index(0, 0)).toString(), QStringLiteral("Growth"));
        QVERIFY(portfolios->flags(portfolios->index(0, 0)) & Qt::ItemIsEditable);
        QVERIFY(!(portfolios->flags(portfolios->index(0, 1)) & Qt::ItemIsEditable));

        // Delete runs the recalculation only when confirmed; the report opens on page 2.
        int deleteResult = mrCancel;
        int recalculations = 0;
        int reportPage = -1;
        TCashCommands commands;
        commands.DeleteCash = [&] { return deleteResult; };
        commands.RecalculateCashBalances = [&] { ++recalculations; };
        commands.PrintCashReport = [&](int APage) { reportPage = APage; };
        frame.SetCommands(commands);
        QVERIFY(frame.ActionDeleteCash->isEnabled());
        QVERIFY(!frame.ActionAddDividend->isEnabled());
        frame.ActionDeleteCash->trigger();
        QCOMPARE(recalculations, 0);
        deleteResult = mrOk;
        frame.ActionDeleteCash->trigger();
        QCOMPARE(recalculations, 1);
        frame.ActionPrintCashReport->trigger();
        QCOMPARE(reportPage, 2);
    }

    void showingTheTabMovesToTheNewestRow()
    {
        TTestDatabase db;
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'Growth')");
        for (const char *date : { "2024-01-05", "2024-03-01", "2024-02-10" })
            db.Exec(QStringLiteral("INSERT INTO CASH (ID, PORTFOLIO_ID, DATE_, DESCRIPTION, BALANCE) "
                                   "VALUES (GEN_ID(CASH_GEN, 1), 1, '%1', 'Row', 0)").arg(date));
        db.OpenAll();
        QTabWidget pages;
        pages.addTab(new QWidget, "Positions");
        auto *frame = new TFrameCash;
        pages.addTab(frame, "Cash");
        frame->InitialiseFrame();
        pages.show();
        TTableCursor &cash = *db.Module().FDTableCASH;
        cash.First();
        pages.setCurrentIndex(1);
        QCOMPARE(cash.CurrentRow(), 2);
        QCOMPARE(cash.FieldByName("DATE_").AsDate(), QDate(2024, 3, 1));
        QCOMPARE(frame->DBGridCash->currentIndex().row(), 2);
    }
};

QTEST_MAIN(TestCashFrame)
#include "tst_cashframe.moc"
