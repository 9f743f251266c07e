#pragma once
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

// "Delete Cash Transactions": deletes the current cash row, or condenses the rows up to a date
// into one opening balance, in the current portfolio or in all of them.
class TFormDeleteCash : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDeleteCash(QWidget *AParent = nullptr);

    QLabel *DBTextDate;
    QLabel *DBTextDescription;
    QCheckBox *CheckBoxDeleteAllCash;
    QDateEdit *DateTimePicker1;
    QCheckBox *CheckBoxDeleteFromAll;
    QPushButton *ButtonDelete;
    QPushButton *ButtonCancel;

    void FormShow();
    void CheckBoxDeleteAllCashClick();
    void ButtonDeleteClick();

protected:
    void showEvent(QShowEvent *AEvent) override;
};
