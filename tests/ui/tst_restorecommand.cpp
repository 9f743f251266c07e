#include "FakeHttpServer.h"
#include "MainWindowSetUp.h"
#include "TestDatabase.h"
#include "store/Backup.h"
#include "ui/store/DataRestoreDlg.h"
#include "marketdata/QuoteGrabberBase.h"
#include "ui/main/MainForm.h"
#include "options/ViewFilter.h"
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// "Restore from Backup" in the running program: the chosen copy replaces the database and the
// program carries on with it.
class TestRestoreCommand : public QObject
{
    Q_OBJECT

    // Chooses the newest copy in the restore dialog and confirms; true when the dialog came up.
    static bool RestoreNewest(TFormKivoPorfolioMain &AForm, TScriptedMessages &AMessages)
    {
        AMessages.Answers << mrYes;
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TFormRestoreFromBackup *>(QApplication::activeModalWidget());
            if (dialog) {
                QTest::mouseClick(dialog->findChild<QPushButton *>("ButtonRestore"), Qt::LeftButton);
                clicked = true;
            }
        });
        AForm.findChild<QAction *>("ActionRestoreData")->trigger();
        return clicked;
    }

    // No outside address answers, and the local currency is chosen.
    static void SeedOffline(TTestDatabase &ADb)
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QString nowhere = UnusedLocalAddress();
        for (const char *item : { "RatesHost", "IndexPageBase", "QuotePageBase" })
            ADb.Exec(QStringLiteral("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'Services', '%1', '%2')")
                         .arg(QLatin1String(item), nowhere));
        ADb.Exec("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'Settings', 'LocalCurrencyCode', 'GBP')");
    }

private slots:
    void restoreReopensEverything()
    {
        TTestDatabase db;
        SeedOffline(db);
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (1, 'Kept', 'GBP', 0)");
        db.Exec("INSERT INTO WATCH_LIST (SYMBOL_) VALUES ('AAPL')");
        db.Module().FDConnection1->Close();

        TScriptedMessages messages;
        const auto form = NewMainWindow(db.Module());
        form->show();   // takes the backup copy ~0 before connecting
        QVERIFY(QFile::exists(BackupFolder() + "/PORTFOLIO.FDB~0"));
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (2, 'Later', 'GBP', 0)");

        QVERIFY(RestoreNewest(*form, messages));
        TDataModulePortfolo &m = db.Module();
        QVERIFY(m.FDTablePORTFOLIOS->Active());
        QCOMPARE(m.FDTablePORTFOLIOS->RecordCount(), 1);
        QCOMPARE(m.FDTablePORTFOLIOS->FieldByName("PORTFOLIO_NAME").AsString(), QStringLiteral("Kept"));
        QVERIFY(m.FDTableSETTINGS->Active());
        QVERIFY(m.FDTableWATCHLIST->Active());
        QCOMPARE(m.FDTableWATCHLIST->RecordCount(), 1);
    }

    void restoreQuotesEveryPositionWhateverTheViewFilter()
    {
        TTestDatabase db;
        SeedOffline(db);
        // The user shows sold-out positions only.
        db.Exec("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'Settings', 'ViewFilter', '2')");
        db.Exec("INSERT INTO PORTFOLIOS (ID, PORTFOLIO_NAME, CURRENCY_CODE, CASH) VALUES (1, 'Kept', 'GBP', 0)");
        db.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY) VALUES (1, 'HELD', 10)");
        db.Exec("INSERT INTO POSITIONS (PORTFOLIO_ID, SYMBOL_, QUANTITY) VALUES (1, 'SOLD', 0)");
        db.Module().FDConnection1->Close();

        TScriptedMessages messages;
        const auto form = NewMainWindow(db.Module());
        form->show();
        QCOMPARE(form->QuoteGrabber->QuoteCount(), 2);
        QVERIFY(RestoreNewest(*form, messages));
        // The held position keeps its quote, so price updates still reach it; the view is as chosen.
        QCOMPARE(form->QuoteGrabber->QuoteCount(), 2);
        QVERIFY(form->QuoteGrabber->QuoteFind("HELD"));
        QCOMPARE(db.Module().FDTablePOSITIONS->Filter(), PositionFilterText(2));
    }
};

QTEST_MAIN(TestRestoreCommand)
#include "tst_restorecommand.moc"
