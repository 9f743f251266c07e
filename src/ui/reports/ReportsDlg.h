#pragma once
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFileDialog;
class QPushButton;
class QTabWidget;
class TCsvLines;
class TDataModulePortfolo;
class TRadioGroup;

// The export dialog: positions, capital gains (with the UK tax-year report), cash and the watch
// list, each written as a CSV file where the user chooses and then opened. Created once and
// reused; the caller chooses the page.
class TFormReports : public QDialog
{
    Q_OBJECT
public:
    // The exports read AModule's tables.
    explicit TFormReports(TDataModulePortfolo &AModule, QWidget *AParent = nullptr);

    enum TPage { pgPositions = 0, pgCapitalGains = 1, pgCash = 2, pgWatchList = 3 };

    QTabWidget *PageControlReports;
    TRadioGroup *RadioGroupPositionsOptions;
    QCheckBox *CheckBoxAllPortfolios;
    QPushButton *ButtonSpreadsheet;
    QDateEdit *DateTimePickerTo;
    QDateEdit *DateTimePickerFrom;
    QPushButton *ButtonCapitalGains;
    QComboBox *ComboBoxTaxYear;
    QPushButton *ButtonUKTaxYear;
    QCheckBox *CheckBoxCashAllPortfolios;
    QPushButton *ButtonCash;
    QPushButton *ButtonWatchList;
    QPushButton *ButtonClose;
    QFileDialog *SaveDialogCSV;

    // Shows the dialog modally on page APage; returns the modal result.
    int ShowOnPage(int APage);

    void FormShow();
    void DateTimePickerToChange();
    void ButtonSpreadsheetClick();
    void ButtonCapitalGainsClick();
    void ButtonUKTaxYearClick();
    void ButtonCashClick();
    void ButtonWatchListClick();

    // Asks where to save the lines (AProposedName first), writes the file and opens it.
    void SaveCsv(const QString &AProposedName, const TCsvLines &ALines);

    // Runs the save dialog; false when the user cancels. Tests put their own answer here.
    std::function<bool(QFileDialog &)> ExecuteSaveDialog;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TDataModulePortfolo &FModule;
};
