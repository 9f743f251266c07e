#pragma once
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TCursorModel;

// "Add Cash transaction": dividends of a position (paid or reinvested) and free receipts and
// payments. Modeless, kept on top, created once and reused; hidden when closed.
class TFormEnterCash : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEnterCash(QWidget *AParent = nullptr);

    // The options' view filter, re-applied when the window closes (0, all, when unset).
    std::function<int()> ViewFilter;

    QComboBox *ComboBoxPortfolio;
    QLabel *DBTextCashBalance;
    QTabWidget *PageControl1;
    QWidget *TabSheetDividend;
    QTableView *DBGrid1;
    QComboBox *ComboBoxTransaction;
    QDateEdit *DateTimePicker1;
    QLineEdit *EditGross;
    QLineEdit *EditTax;
    QLineEdit *EditNet;
    QCheckBox *CheckBoxReinvested;
    QLabel *StaticTextReinvested;
    QLineEdit *EditReinvestmentShares;
    QPushButton *ButtonSaveDividend;
    QWidget *TabSheetCash;
    QDateEdit *DateTimePickerCash;
    QLineEdit *EditDescription;
    QComboBox *ComboBoxCashTransaction;
    QLineEdit *EditCashAmount;
    QPushButton *ButtonSaveCash;
    QPlainTextEdit *MemoMessage;
    QPushButton *ButtonCancel;

    // Shows the window on the dividend page (0) or the other-cash page (1).
    void ShowPage(int APage);

    void FormShow();
    void FormClose();
    void ComboBoxPortfolioSelect();
    void CheckBoxReinvestedClick();
    void EditGrossExit();
    void EditNetExit();
    void EditDescriptionExit();
    void ButtonSaveDividendClick();
    void ButtonSaveCashClick();
    void ButtonCancelClick();

protected:
    void showEvent(QShowEvent *AEvent) override;
    // Every way of closing (Close, Escape, the title bar) ends here.
    void done(int AResult) override;

private:
    void ShowNote(const QString &AText);
    void ShowCashBalance();

    TCursorModel *FPositionsModel = nullptr;
};

// The one cash entry window of the program, made on first use, owned by AParent.
TFormEnterCash *FormEnterCash(QWidget *AParent = nullptr);
