#include "FakeHttpServer.h"
#include "MainWindowSetUp.h"
#include "TestDatabase.h"
#include "marketdata/CurrencyConverter.h"
#include "store/Settings.h"
#include "ui/portfolio/AddPortfolioDlg.h"
#include "ui/accounting/CashFrame.h"
#include "ui/portfolio/CellPainter.h"
#include "ui/main/MainForm.h"
#include "ui/main/MainFormOptions.h"
#include "ui/options/OptionsDlg.h"
#include "ui/base/RadioGroup.h"
#include "ui/accounting/AddTransactionDlg.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QMenu>
#include <QtTest>

// The options dialog and the portfolio editor inside the running main window.
class TestMainFormOptions : public TMainWindowTest
{
    Q_OBJECT

    // Answers each modal dialog as it comes up, recording its object name.
    QTimer FAnswer;
    QStringList FShown;
    std::function<void(QWidget *)> FOnModal;

    std::unique_ptr<TFormKivoPorfolioMain> Show()
    {
        return TMainWindowTest::Show([](TFormKivoPorfolioMain &AForm) { CreateFormOptions(AForm); });
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        connect(&FAnswer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || (!FShown.isEmpty() && FShown.last() == w->objectName() && w->property("answered").toBool()))
                return;
            w->setProperty("answered", true);
            FShown << w->objectName();
            FOnModal(w);
        });
    }
    void init()
    {
        FDb = std::make_unique<TTestDatabase>();
        const QString nowhere = UnusedLocalAddress();
        for (const char *item : { "RatesHost", "IndexPageBase", "QuotePageBase" })
            Setting("Services", item, nowhere);
        FShown.clear();
        FAnswer.start(10);
    }
    void cleanup()
    {
        FAnswer.stop();
        FDb.reset();
    }

    void firstStartAsksForTheCurrencyThenForAPortfolio()
    {
        TScriptedMessages messages;
        FOnModal = [](QWidget *AModal) {
            if (auto *options = qobject_cast<TFormOptions *>(AModal)) {
                QCOMPARE(options->PageControlOptions->currentWidget(), options->TabSheetCurrency);
                QCOMPARE(options->ComboBoxDefaultCurrency->currentText(), QStringLiteral("GBP"));
                QCOMPARE(options->RadioGroupCGCalc->ItemIndex(), 3);
                // The guess is confirmed as it stands.
                QVERIFY(options->ButtonApply->isEnabled());
                options->ButtonApply->click();
            } else if (auto *editor = qobject_cast<TFormAddPortfolio *>(AModal)) {
                QCOMPARE(editor->ComboBoxDefaultCurrency->currentText(), QStringLiteral("GBP"));
                editor->EditPName->setText(QStringLiteral("ISA"));
                editor->ButtonOK->click();
            } else {
                QFAIL(qPrintable(AModal->objectName()));
            }
        };
        auto form = Show();
        QCOMPARE(FShown, QStringList({ "FormOptions", "FormAddPortfolio" }));
        QCOMPARE(StoredSetting("Settings", "LocalCurrencyCode"), QStringLiteral("GBP"));
        QCOMPARE(StoredSetting("Settings", "RadioGroupCGCalc"), QStringLiteral("3"));
        QCOMPARE(form->LocalCurrencyCode(), QStringLiteral("GBP"));
        QCOMPARE(FDb->Scalar("SELECT PORTFOLIO_NAME || '/' || CURRENCY_CODE FROM PORTFOLIOS").toString(), QStringLiteral("ISA/GBP"));
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM CASH WHERE DESCRIPTION = 'Opening Balance'").toInt(), 1);
    }

    void startRestoresTheChoicesIntoTheDialog()
    {
        TScriptedMessages messages;
        Setting("Settings", "LocalCurrencyCode", "EUR");
        Setting("Settings", "ViewFilter", "2");
        Setting("Settings", "RadioGroupCGCalc", "1");
        Setting("Settings", "CheckUpdates", "No");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'ISA', 'EUR')");
        FOnModal = [](QWidget *AModal) { QFAIL(qPrintable(AModal->objectName())); };
        auto form = Show();
        QVERIFY(FShown.isEmpty());
        QCOMPARE(FormOptions->RadioGroupFilter->ItemIndex(), 2);
        QCOMPARE(FormOptions->RadioGroupCGCalc->ItemIndex(), 1);
        QVERIFY(!FormOptions->CheckBoxCheckUpdates->isChecked());
        QCOMPARE(form->Preferences().ViewFilter, 2);
        QCOMPARE(FDb->Module().FDTablePOSITIONS->Filter(), QStringLiteral("QUANTITY=0"));
    }

    void offlineCurrencyChangeStopsApply()
    {
        TScriptedMessages messages;
        Setting("Settings", "LocalCurrencyCode", "GBP");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'ISA', 'GBP')");
        FOnModal = [](QWidget *AModal) { QFAIL(qPrintable(AModal->objectName())); };
        auto form = Show();
        // Unchanged, the program goes on without rates as at start-up; a change that needs them stops.
        form->ApplyLocalCurrencyCode("GBP");
        QVERIFY_THROWS_EXCEPTION(ERatesUnavailable, form->ApplyLocalCurrencyCode("USD"));
    }

    void commandsOpenTheirDialogs()
    {
        TScriptedMessages messages;
        Setting("Settings", "LocalCurrencyCode", "GBP");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'ISA', 'GBP')");
        FOnModal = [](QWidget *AModal) { static_cast<QDialog *>(AModal)->reject(); };
        auto form = Show();
        for (QAction *a : { form->ActionPreferences, form->ActionAddPortfolio, form->ActionEditPortfolio,
                            form->ActionDeletePortfolio, form->ActionClearFlags })
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));

        form->PageControlSummaryTransactions->setCurrentIndex(2);
        form->ActionPreferences->trigger();
        form->ActionEditPortfolio->trigger();
        form->ActionClearFlags->trigger();
        QCOMPARE(FShown, QStringList({ "FormOptions", "FormAddPortfolio", "FormClearFlags" }));
        QCOMPARE(form->PageControlSummaryTransactions->currentIndex(), 0);

        messages.Answers << mrYes;
        form->ActionDeletePortfolio->trigger();
        QCOMPARE(messages.Shown, QStringList{ "Confirm that you want to delete Portfolio: ISA" });
        QCOMPARE(FDb->Scalar("SELECT COUNT(*) FROM PORTFOLIOS").toInt(), 0);
    }

    // The method chosen in the options reaches the sale that Add Transaction saves: last bought,
    // first sold takes the newer, dearer lot.
    void addTransactionSellsByTheMethodChosenInOptions()
    {
        TScriptedMessages messages;
        Setting("Settings", "LocalCurrencyCode", "GBP");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (1, 'ISA', 'GBP', 0)");
        FDb->Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, STOCK_NAME, QUANTITY, CURRENCY_CODE, PURCHASES) "
                  "VALUES (1, 'SYM', 'Name', 200, 'GBP', 500)");
        for (const char *lot : { "'2024-03-01', 100, 200, 100, 200", "'2024-04-01', 100, 300, 100, 300" })
            FDb->Exec(QStringLiteral("INSERT INTO TRANSACTIONS (ID, PORTFOLIO_ID, SYMBOL_, ACTIVITY, DATE_, QUANTITY, COST, "
                                     "CURRENT_HOLDING, HOLDING_COST) VALUES (GEN_ID(TRANSACTIONS_GEN, 1), 1, 'SYM', 'Buy', %1)").arg(QLatin1String(lot)));
        FOnModal = [](QWidget *AModal) {
            if (auto *options = qobject_cast<TFormOptions *>(AModal)) {
                options->RadioGroupCGCalc->findChildren<QRadioButton *>().at(1)->click();
                options->ButtonApply->click();
            } else if (auto *entry = qobject_cast<TFormEnterTransaction *>(AModal)) {
                auto type = [entry](const char *AName, const QString &AText) {
                    auto *edit = entry->findChild<QLineEdit *>(AName);
                    edit->setText(AText);
                    emit edit->editingFinished();
                };
                entry->ComboBoxTransaction->setCurrentIndex(1);
                emit entry->ComboBoxTransaction->activated(1);
                entry->DateTimePicker1->setDate(QDate(2024, 5, 10));
                type("EditQuantity", "150");
                type("EditPrice", "3");
                entry->ButtonOK->click();
            } else {
                static_cast<QDialog *>(AModal)->reject();
            }
        };
        auto form = Show();
        form->ActionPreferences->trigger();
        QCOMPARE(form->Preferences().CapitalGainMethod, 1);
        form->ActionAddTransaction->trigger();
        QCOMPARE(FShown, QStringList({ "FormOptions", "FormEnterTransaction" }));
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
        QCOMPARE(FDb->Scalar("SELECT COST || '|' || REALISED_GAIN FROM TRANSACTIONS WHERE ACTIVITY = 'Sell'").toString(),
                 QStringLiteral("-400.0000|50.0000"));
        QCOMPARE(FDb->Scalar("SELECT CURRENT_HOLDING FROM TRANSACTIONS WHERE DATE_ = '2024-03-01'").toDouble(), 50.0);
    }

    void detailedCashViewToggles()
    {
        TScriptedMessages messages;
        Setting("Settings", "LocalCurrencyCode", "GBP");
        FDb->Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE) VALUES (GEN_ID(PORTFOLIOS_GEN, 1), 'ISA', 'GBP')");
        FOnModal = [](QWidget *AModal) { QFAIL(qPrintable(AModal->objectName())); };
        auto form = Show();
        const int cash = form->PageControl1->indexOf(form->TabSheetCash);
        QVERIFY(form->ActionDetailedCashView->isChecked());
        QVERIFY(form->PageControl1->isTabVisible(cash));
        QVERIFY(!form->ActionAdjustCashBalance->isVisible());
        form->ActionDetailedCashView->trigger();
        QVERIFY(!form->PageControl1->isTabVisible(cash));
        QVERIFY(form->ActionAdjustCashBalance->isVisible());
        form->ActionDetailedCashView->trigger();
        QVERIFY(form->PageControl1->isTabVisible(cash));
        QVERIFY(!form->ActionAdjustCashBalance->isVisible());
        // Switched off while the cash tab is open: neither the tab nor its menu stays reachable.
        form->PageControl1->setCurrentIndex(cash);
        QVERIFY(form->MenuCash->menuAction()->isVisible());
        form->ActionDetailedCashView->trigger();
        QVERIFY(form->PageControl1->currentIndex() != cash);
        QVERIFY(!form->MenuCash->menuAction()->isVisible());
        form->ActionDetailedCashView->trigger();
        // The cash view's commands have their accounting operations.
        auto *frame = form->findChild<TFrameCash *>();
        QVERIFY(frame);
        QVERIFY(frame->ActionDeleteCash->isEnabled());
        QVERIFY(frame->ActionRecalculateCashBalances->isEnabled());
        QCOMPARE(frame->DBGridCash->itemDelegate(), static_cast<QAbstractItemDelegate *>(form->CellPainter()));
    }
};

QTEST_MAIN(TestMainFormOptions)
#include "tst_mainformoptions.moc"
