#pragma once
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Position properties": the security name, price updates on or off, a new symbol, a move to
// another portfolio.
class TFormPositionProperties : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPositionProperties(QWidget *AParent = nullptr);

    // Runs the main window's totals after a move (nothing when unset).
    std::function<void()> UpdateTotals;

    QLabel *DBTextPortfolio;
    QComboBox *ComboBoxPortfolio;
    QLabel *DBTextSymbol;
    QPushButton *ButtonChangeSymbol;
    QLineEdit *DBEditName;
    QCheckBox *CheckBoxUpdatePrices;
    QPushButton *ButtonClose;

    void FormShow();
    void CheckBoxUpdatePricesClick();
    void ButtonChangeSymbolClick();
    void ComboBoxPortfolioChange();
    void DBEditNameExit();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void ShowPosition();

    bool FLoading = false;
    int FPositionInvestmentType = 0;
};
