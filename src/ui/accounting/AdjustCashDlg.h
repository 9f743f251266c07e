/*
 * Declares the cash-balance dialog; its public handlers are driven by its show event and its
 * widgets' signals.
 */
#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Adjust Cash balance": sets the current portfolio's balance to a typed figure.
class TFormAdjustCash : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAdjustCash(QWidget *AParent = nullptr);

    QComboBox *ComboBoxPortfolio;
    QLabel *DBTextCashBalance;
    QLineEdit *EditCashAmount;
    QPushButton *ButtonSaveCash;
    QPushButton *ButtonCancel;

    void FormShow();
    void ComboBoxPortfolioSelect();
    void EditCashAmountChange();
    void ButtonSaveCashClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    // Refreshes the old-balance label and prefilled figure from the current portfolio and disables
    // Save.
    void ShowBalance();
};
