#include "FakeHttpServer.h"
#include "MainWindowSetUp.h"
#include "TestDatabase.h"
#include "reports/UkCapitalGains.h"
#include "base/Errors.h"
#include "ui/accounting/CashFrame.h"
#include "ui/base/RadioGroup.h"
#include "ui/main/MainForm.h"
#include "ui/reports/ExportProgress.h"
#include "ui/reports/ReportsDlg.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The export dialog driven by its controls, on the small book of tests/data/exports; the save
// dialog is answered by the test and opening a written file is caught.
class TestReportsDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> FDb;
    QTemporaryDir FDir;
    QStringList FOpened;
    QStringList FOffered;

    // The save dialog answers with AFileName (empty: Cancel), noting the name it was offered.
    void Answer(TFormReports &ADialog, const QString &AFileName)
    {
        ADialog.ExecuteSaveDialog = [this, AFileName](QFileDialog &ASave) {
            FOffered << QFileInfo(ASave.selectedFiles().value(0)).fileName();
            if (AFileName.isEmpty())
                return false;
            ASave.selectFile(AFileName);
            return true;
        };
    }
    static QByteArray Read(const QString &APath)
    {
        QFile f(APath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    static QByteArray Golden(const QString &AName) { return Read(TTestDatabase::DataFile(QStringLiteral("exports/") + AName)); }

    // The cash view's Report, then "Reports..." again: the same dialog, back on its first page.
    static void reportsPageAfter(TFormKivoPorfolioMain &AForm, const std::function<void()> &ACloseWhenShown)
    {
        ACloseWhenShown();
        AForm.FrameCash->ActionPrintCashReport->trigger();
        ACloseWhenShown();
        AForm.ActionReports->trigger();
    }

public slots:
    void OpenFile(const QUrl &AUrl) { FOpened << AUrl.toLocalFile(); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "OpenFile");
        FDb = std::make_unique<TTestDatabase>();
        FDb->RunDataScript(QStringLiteral("exports/book.sql"));
        FDb->OpenAll();
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        FDb.reset();
    }
    void init()
    {
        FOpened.clear();
        FOffered.clear();
        QVERIFY(FDb->Module().FDTablePORTFOLIOS->Locate("ID", 1));
    }

    void pagesControlsAndDefaults()
    {
        TFormReports dialog(FDb->Module());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export to Spreadsheet (CSV file)"));
        QTabWidget *pages = dialog.findChild<QTabWidget *>("PageControlReports");
        QStringList captions;
        for (int i = 0; i < pages->count(); ++i)
            captions << pages->tabText(i);
        QCOMPARE(captions, QStringList({ "Positions", "Capital Gains", "Cash", "Watch List" }));
        QCOMPARE(dialog.findChild<TRadioGroup *>("RadioGroupPositionsOptions")->ItemIndex(), 0);
        QVERIFY(dialog.findChild<QCheckBox *>("CheckBoxAllPortfolios")->isChecked());
        QVERIFY(dialog.findChild<QCheckBox *>("CheckBoxCashAllPortfolios")->isChecked());
        for (const char *button : { "ButtonSpreadsheet", "ButtonCapitalGains", "ButtonCash", "ButtonWatchList" })
            QCOMPARE(dialog.findChild<QPushButton *>(button)->text(), QStringLiteral("Spreadsheet"));
        QCOMPARE(dialog.findChild<QPushButton *>("ButtonUKTaxYear")->text(), QStringLiteral("UK Tax Year Report"));
        QCOMPARE(dialog.SaveDialogCSV->defaultSuffix(), QStringLiteral("csv"));
        QCOMPARE(dialog.SaveDialogCSV->nameFilters(), QStringList{ "CSV Spreadsheet File (*.csv)" });

        // "Date To" is today; "Date From" follows it.
        QDateEdit *to = dialog.findChild<QDateEdit *>("DateTimePickerTo");
        QDateEdit *from = dialog.findChild<QDateEdit *>("DateTimePickerFrom");
        QCOMPARE(to->date(), QDate::currentDate());
        to->setDate(QDate(2021, 12, 30));
        QCOMPARE(from->date(), QDate(2021, 1, 1));
        // The tax years start with the current one; the last one ended is chosen.
        QComboBox *years = dialog.findChild<QComboBox *>("ComboBoxTaxYear");
        QCOMPARE(years->itemData(0).toInt(), UkTaxYearOf(QDate::currentDate()));
        QCOMPARE(years->currentData().toInt(), UkTaxYearOf(QDate::currentDate()) - 1);
        QCOMPARE(years->itemText(years->count() - 1), QStringLiteral("2008-09"));
    }

    void opensOnTheCallersPageAndClosesWithOk()
    {
        TFormReports dialog(FDb->Module());
        QDateEdit *to = dialog.findChild<QDateEdit *>("DateTimePickerTo");
        to->setDate(QDate(2020, 1, 1));
        int shownPage = -1;
        QDate shownDate;
        QTimer::singleShot(0, &dialog, [&] {
            shownPage = dialog.PageControlReports->currentIndex();
            shownDate = to->date();
            dialog.findChild<QPushButton *>("ButtonClose")->click();
        });
        QCOMPARE(dialog.ShowOnPage(TFormReports::pgCash), int(mrOk));
        QCOMPARE(shownPage, 2);
        QCOMPARE(shownDate, QDate::currentDate());   // reset each time it shows
    }

    void eachButtonWritesItsFileAndOpensIt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("option");   // a control to click first
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("golden");
        QTest::newRow("positions") << "ButtonSpreadsheet" << "" << "Portfolio.csv" << "positions_only_all.csv";
        QTest::newRow("with transactions") << "ButtonSpreadsheet" << "RadioButton1" << "Portfolio.csv"
                                           << "positions_transactions_all.csv";
        QTest::newRow("cash") << "ButtonCash" << "" << "Cash.csv" << "cash_all.csv";
        QTest::newRow("watch list") << "ButtonWatchList" << "" << "WatchList.csv" << "watchlist.csv";
    }
    void eachButtonWritesItsFileAndOpensIt()
    {
        QFETCH(QString, button);
        QFETCH(QString, option);
        QFETCH(QString, proposed);
        QFETCH(QString, golden);
        TScriptedMessages messages;
        TFormReports dialog(FDb->Module());
        const QString target = FDir.filePath(golden);
        Answer(dialog, target);
        if (!option.isEmpty())
            dialog.findChild<QRadioButton *>(option)->click();
        dialog.findChild<QPushButton *>(button)->click();
        QCOMPARE(FOffered, QStringList{ proposed });
        QCOMPARE(Read(target), Golden(golden));
        QCOMPARE(FOpened, QStringList{ target });
        // The next export is proposed in the folder just used.
        QCOMPARE(dialog.SaveDialogCSV->directory().absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
    }

    void capitalGainsBetweenTheTwoDates()
    {
        TFormReports dialog(FDb->Module());
        const QString target = FDir.filePath("gains.csv");
        Answer(dialog, target);
        dialog.findChild<QDateEdit *>("DateTimePickerTo")->setDate(QDate(2024, 4, 30));   // from 1 May 2023
        dialog.findChild<QPushButton *>("ButtonCapitalGains")->click();
        QCOMPARE(FOffered, QStringList{ "CapitalGains.csv" });
        const QByteArray content = Read(target);
        QVERIFY(content.contains("\"TSCO.L\",\"15/02/2024\""));
        QVERIFY(content.contains("\"AAPL\",\"10/04/2024\""));
        QVERIFY(!content.contains("20/05/2024"));
    }

    void ukReportOfTheChosenYearForTheCurrentPortfolio()
    {
        TFormReports dialog(FDb->Module());
        const QString target = FDir.filePath("uk.csv");
        Answer(dialog, target);
        QComboBox *years = dialog.findChild<QComboBox *>("ComboBoxTaxYear");
        years->setCurrentIndex(years->findText("2023-24"));
        dialog.findChild<QCheckBox *>("CheckBoxAllPortfolios")->setChecked(false);
        dialog.findChild<QPushButton *>("ButtonUKTaxYear")->click();
        QCOMPARE(FOffered, QStringList{ "CapitalGains2023-24.csv" });
        const QByteArray content = Read(target);
        QVERIFY(content.startsWith("\"UK capital gains, tax year 2023-24 (6 April 2023 to 5 April 2024)\",\r\n"));
        // Tesco's sale of 15 February 2024, not Apple's in the dollar portfolio.
        QVERIFY(content.contains("\"15/02/2024\",\"Growth, Income\",\"TSCO.L\",\"Tesco \"\"Finest\"\", plc\",\"GBP\",400,"));
        QVERIFY(!content.contains("AAPL"));
    }

    void cancelledOrFailedSavesOpenNothing()
    {
        TScriptedMessages messages;
        TFormReports dialog(FDb->Module());
        Answer(dialog, QString());
        dialog.findChild<QPushButton *>("ButtonCash")->click();
        QVERIFY(FOpened.isEmpty());
        QVERIFY(messages.Shown.isEmpty());

        Answer(dialog, FDir.filePath("no such folder/Cash.csv"));
        dialog.findChild<QPushButton *>("ButtonCash")->click();
        QVERIFY(FOpened.isEmpty());
        QCOMPARE(messages.Shown.size(), 1);
        QVERIFY2(messages.Shown.first().startsWith("Cannot write "), qPrintable(messages.Shown.first()));
    }

    void mainWindowCommands()
    {
        TTestDatabase db;
        const QString nowhere = UnusedLocalAddress();
        for (const char *item : { "RatesHost", "IndexPageBase", "QuotePageBase" })
            db.Exec(QStringLiteral("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'Services', '%1', '%2')")
                        .arg(QLatin1String(item), nowhere));
        db.Exec("INSERT INTO SYSTEM_SETTINGS VALUES ('Default', 'Default', 'Settings', 'LocalCurrencyCode', 'GBP')");
        db.RunDataScript(QStringLiteral("exports/book.sql"));
        db.Module().FDConnection1->Close();
        TScriptedMessages messages;
        const auto form = NewMainWindow(db.Module());
        form->show();

        // "Reports..." opens the export dialog on its first page, the cash view's Report on Cash.
        QList<int> pages;
        const auto closeWhenShown = [&] {
            QTimer::singleShot(0, [&] {
                if (auto *reports = qobject_cast<TFormReports *>(QApplication::activeModalWidget())) {
                    pages << reports->PageControlReports->currentIndex();
                    reports->ButtonClose->click();
                }
            });
        };
        QVERIFY(form->ActionReports->isEnabled());
        closeWhenShown();
        form->ActionReports->trigger();
        reportsPageAfter(*form, closeWhenShown);
        QCOMPARE(pages, QList<int>({ TFormReports::pgPositions, TFormReports::pgCash, TFormReports::pgPositions }));

        // The extract of the current position goes to the data folder and is opened.
        TDataModulePortfolo &m = db.Module();
        QVERIFY(m.FDTablePORTFOLIOS->Locate("ID", 1));
        QVERIFY(m.FDTablePOSITIONS->Locate("SYMBOL_", "TSCO.L"));
        form->ActionExtractTransactionstoSpreadsheet->trigger();
        const QString extract = db.Folder() + QStringLiteral("Transactions.CSV");
        QCOMPARE(FOpened, QStringList{ extract });
        QCOMPARE(Read(extract), Golden("transactions_extract.csv"));
        QVERIFY2(messages.Shown.isEmpty(), qPrintable(messages.Shown.join('\n')));
    }

    void progressWindowCancelStopsTheExport()
    {
        QWidget parent;
        TExportProgressWindow progress(&parent, QStringLiteral("Exporting..."));
        progress.Progress(0, 10);
        progress.Dialog()->cancel();
        QVERIFY_THROWS_EXCEPTION(EAbort, progress.Progress(10, 10));
    }
};

QTEST_MAIN(TestReportsDlg)
#include "tst_reportsdlg.moc"
