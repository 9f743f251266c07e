#include "ReportsDlg.h"
#include "ui/base/EntryDialog.h"
#include "ExportProgress.h"
#include "reports/SpreadsheetExports.h"
#include "reports/UkCapitalGains.h"
#include "base/ErrorReport.h"
#include "base/MessageService.h"
#include "ui/base/RadioGroup.h"
#include "ui/base/UiHelpers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QPushButton *SpreadsheetButton(const char *AName, QWidget *AParent)
{
    auto *button = new QPushButton(QStringLiteral("Spreadsheet"), AParent);
    button->setObjectName(QLatin1String(AName));
    return button;
}

QDateEdit *DatePicker(const char *AName, QWidget *AParent)
{
    auto *picker = new QDateEdit(AParent);
    picker->setObjectName(QLatin1String(AName));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(NumericDateFormat());
    return picker;
}

// A page: its controls at the top, the Spreadsheet button below them.
QWidget *Page(QTabWidget *APages, const char *AName, const QString &ACaption)
{
    auto *page = new QWidget(APages);
    page->setObjectName(QLatin1String(AName));
    APages->addTab(page, ACaption);
    return page;
}

} // namespace

TFormReports::TFormReports(TDataModulePortfolo &AModule, QWidget *AParent) : QDialog(AParent), FModule(AModule)
{
    setObjectName(QStringLiteral("FormReports"));
    setWindowTitle(QStringLiteral("Export to Spreadsheet (CSV file)"));
    auto *layout = new QVBoxLayout(this);
    PageControlReports = new QTabWidget(this);
    PageControlReports->setObjectName(QStringLiteral("PageControlReports"));
    PageControlReports->setUsesScrollButtons(false);   // all four tabs in view
    layout->addWidget(PageControlReports);

    QWidget *positions = Page(PageControlReports, "TabSheetPositions", QStringLiteral("Positions"));
    auto *positionsLayout = new QVBoxLayout(positions);
    RadioGroupPositionsOptions = new TRadioGroup(
        QStringLiteral("Options"),
        { QStringLiteral("Positions only"), QStringLiteral("Include Transactions"), QStringLiteral("Include Dividends") },
        positions);
    RadioGroupPositionsOptions->setObjectName(QStringLiteral("RadioGroupPositionsOptions"));
    RadioGroupPositionsOptions->SetItemIndex(poPositionsOnly);
    positionsLayout->addWidget(RadioGroupPositionsOptions);
    CheckBoxAllPortfolios = new QCheckBox(QStringLiteral("Include all Portfolios"), positions);
    CheckBoxAllPortfolios->setObjectName(QStringLiteral("CheckBoxAllPortfolios"));
    CheckBoxAllPortfolios->setChecked(true);
    positionsLayout->addWidget(CheckBoxAllPortfolios);
    positionsLayout->addStretch();
    ButtonSpreadsheet = SpreadsheetButton("ButtonSpreadsheet", positions);
    positionsLayout->addWidget(ButtonSpreadsheet, 0, Qt::AlignLeft);

    QWidget *gains = Page(PageControlReports, "TabSheetCapitalGains", QStringLiteral("Capital Gains"));
    auto *gainsLayout = new QVBoxLayout(gains);
    auto *dates = new QFormLayout;
    DateTimePickerTo = DatePicker("DateTimePickerTo", gains);
    DateTimePickerFrom = DatePicker("DateTimePickerFrom", gains);
    dates->addRow(QStringLiteral("Date To"), DateTimePickerTo);
    dates->addRow(QStringLiteral("Date From"), DateTimePickerFrom);
    gainsLayout->addLayout(dates);
    ButtonCapitalGains = SpreadsheetButton("ButtonCapitalGains", gains);
    gainsLayout->addWidget(ButtonCapitalGains, 0, Qt::AlignLeft);
    auto *uk = new QGroupBox(QStringLiteral("UK share identification"), gains);
    uk->setObjectName(QStringLiteral("GroupBoxUKTaxYear"));
    auto *ukLayout = new QFormLayout(uk);
    ComboBoxTaxYear = new QComboBox(uk);
    ComboBoxTaxYear->setObjectName(QStringLiteral("ComboBoxTaxYear"));
    const int current = UkTaxYearOf(QDate::currentDate());
    for (int year = current; year >= UkFirstTaxYear; --year)
        ComboBoxTaxYear->addItem(UkTaxYearCaption(year), year);
    // The year most often wanted is the last one that has ended.
    ComboBoxTaxYear->setCurrentIndex(ComboBoxTaxYear->count() > 1 ? 1 : 0);
    ukLayout->addRow(QStringLiteral("Tax Year"), ComboBoxTaxYear);
    ButtonUKTaxYear = new QPushButton(QStringLiteral("UK Tax Year Report"), uk);
    ButtonUKTaxYear->setObjectName(QStringLiteral("ButtonUKTaxYear"));
    ukLayout->addRow(ButtonUKTaxYear);
    gainsLayout->addWidget(uk);
    gainsLayout->addStretch();

    QWidget *cash = Page(PageControlReports, "TabSheetCash", QStringLiteral("Cash"));
    auto *cashLayout = new QVBoxLayout(cash);
    CheckBoxCashAllPortfolios = new QCheckBox(QStringLiteral("Include all Portfolios"), cash);
    CheckBoxCashAllPortfolios->setObjectName(QStringLiteral("CheckBoxCashAllPortfolios"));
    CheckBoxCashAllPortfolios->setChecked(true);
    cashLayout->addWidget(CheckBoxCashAllPortfolios);
    cashLayout->addStretch();
    ButtonCash = SpreadsheetButton("ButtonCash", cash);
    cashLayout->addWidget(ButtonCash, 0, Qt::AlignLeft);

    QWidget *watch = Page(PageControlReports, "TabSheetWatchList", QStringLiteral("Watch List"));
    auto *watchLayout = new QVBoxLayout(watch);
    watchLayout->addStretch();
    ButtonWatchList = SpreadsheetButton("ButtonWatchList", watch);
    watchLayout->addWidget(ButtonWatchList, 0, Qt::AlignLeft);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    buttons->addWidget(ButtonClose);
    layout->addLayout(buttons);

    SaveDialogCSV = new QFileDialog(this);
    SaveDialogCSV->setObjectName(QStringLiteral("SaveDialogCSV"));
    SaveDialogCSV->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialogCSV->setFileMode(QFileDialog::AnyFile);
    SaveDialogCSV->setDefaultSuffix(QStringLiteral("csv"));
    SaveDialogCSV->setNameFilter(QStringLiteral("CSV Spreadsheet File (*.csv)"));
    // The dialog asks its own overwrite question.
    SaveDialogCSV->setOption(QFileDialog::DontConfirmOverwrite);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    SaveDialogCSV->setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    ExecuteSaveDialog = [](QFileDialog &ADialog) { return ADialog.exec() == QDialog::Accepted; };

    connect(DateTimePickerTo, &QDateEdit::dateChanged, this, &TFormReports::DateTimePickerToChange);
    connect(ButtonSpreadsheet, &QPushButton::clicked, this, &TFormReports::ButtonSpreadsheetClick);
    connect(ButtonCapitalGains, &QPushButton::clicked, this, &TFormReports::ButtonCapitalGainsClick);
    connect(ButtonUKTaxYear, &QPushButton::clicked, this, &TFormReports::ButtonUKTaxYearClick);
    connect(ButtonCash, &QPushButton::clicked, this, &TFormReports::ButtonCashClick);
    connect(ButtonWatchList, &QPushButton::clicked, this, &TFormReports::ButtonWatchListClick);
    connect(ButtonClose, &QPushButton::clicked, this, [this] { done(mrOk); });
    FormShow();
}

int TFormReports::ShowOnPage(int APage)
{
    PageControlReports->setCurrentIndex(APage);
    return ModalResultOf(exec());
}

void TFormReports::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FormShow();
}

void TFormReports::FormShow()
{
    DateTimePickerTo->setDate(QDate::currentDate());
    DateTimePickerToChange();
}

void TFormReports::DateTimePickerToChange()
{
    DateTimePickerFrom->setDate(CapitalGainsDateFrom(DateTimePickerTo->date()));
}

void TFormReports::ButtonSpreadsheetClick()
{
    RunCommand([this] {
        TCsvLines lines;
        {
            TExportProgressWindow progress(this, QStringLiteral("Exporting positions..."));
            lines = PositionsCsv(FModule, RadioGroupPositionsOptions->ItemIndex(),
                                 CheckBoxAllPortfolios->isChecked(), &progress);
        }
        SaveCsv(PositionsFileName(), lines);
    });
}

void TFormReports::ButtonCapitalGainsClick()
{
    RunCommand([this] {
        TCsvLines lines;
        {
            TExportProgressWindow progress(this, QStringLiteral("Exporting capital gains..."));
            lines = CapitalGainsCsv(FModule, CheckBoxAllPortfolios->isChecked(), DateTimePickerFrom->date(),
                                    DateTimePickerTo->date(), &progress);
        }
        SaveCsv(CapitalGainsFileName(), lines);
    });
}

void TFormReports::ButtonUKTaxYearClick()
{
    RunCommand([this] {
        const int year = ComboBoxTaxYear->currentData().toInt();
        TCsvLines lines;
        {
            TExportProgressWindow progress(this, QStringLiteral("Identifying disposals..."));
            lines = UkTaxYearCsv(UkTaxYearReport(FModule, year, CheckBoxAllPortfolios->isChecked(), &progress));
        }
        SaveCsv(UkTaxYearFileName(year), lines);
    });
}

void TFormReports::ButtonCashClick()
{
    RunCommand([this] {
        TCsvLines lines;
        {
            TExportProgressWindow progress(this, QStringLiteral("Exporting cash..."));
            lines = CashCsv(FModule, CheckBoxCashAllPortfolios->isChecked(), &progress);
        }
        SaveCsv(CashFileName(), lines);
    });
}

void TFormReports::ButtonWatchListClick()
{
    RunCommand([this] { SaveCsv(WatchListFileName(), WatchListCsv(FModule)); });
}

void TFormReports::SaveCsv(const QString &AProposedName, const TCsvLines &ALines)
{
    const QString written = ::SaveCsv(AProposedName, ALines, [this](QString &AFileName) {
        SaveDialogCSV->selectFile(AFileName);
        if (!ExecuteSaveDialog(*SaveDialogCSV))
            return false;
        AFileName = SaveDialogCSV->selectedFiles().value(0);
        return true;
    });
    if (written.isEmpty())
        return;
    // The next export is proposed in the same folder.
    SaveDialogCSV->setDirectory(QFileInfo(written).absolutePath());
    OpenURL(written);
}
