#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// "Delete Position": the current position, or every sold position with the sold history of the rest.
class TFormDeletePosition : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDeletePosition(QWidget *AParent = nullptr);

    QLabel *StaticTextInfo;
    QCheckBox *CheckBoxDeleteAllSold;
    QPushButton *ButtonDelete;
    QPushButton *ButtonCancel;

    void FormShow();
    void ButtonDeleteClick();

protected:
    void showEvent(QShowEvent *AEvent) override;
};
