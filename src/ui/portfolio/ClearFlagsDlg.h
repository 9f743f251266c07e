#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;
class QTabWidget;

// Empties the flags of the current portfolio's positions, or of all portfolios.
class TFormClearFlags : public QDialog
{
    Q_OBJECT
public:
    explicit TFormClearFlags(QWidget *AParent = nullptr);

    QCheckBox *CheckBoxClearInAllPortfolios;
    QPushButton *ButtonClearFlags;
    QPushButton *ButtonCancel;

    void ButtonClearFlagsClick();

protected:
    void showEvent(QShowEvent *AEvent) override;
};

// The clear-flags command: shows the Summary page of ALowerPages (may be null) and every position
// while the dialog runs, then restores the chosen view filter and the page shown before.
int RunClearFlags(QTabWidget *ALowerPages);
