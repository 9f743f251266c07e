#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Adds a portfolio (FIsNewPortfolio) or edits the current one.
class TFormAddPortfolio : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAddPortfolio(QWidget *AParent = nullptr);

    QLineEdit *EditPName;
    QComboBox *ComboBoxDefaultCurrency;
    QLabel *StaticTextWikkiCurrency;
    QComboBox *ComboBoxExchange;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    // Set by the caller before showing: true adds, false edits the current portfolio.
    bool FIsNewPortfolio = true;
    // The local currency, selected for a new portfolio.
    QString FLocalCurrencyCode;

    void FormShow();
    void ButtonOKClick();

protected:
    void showEvent(QShowEvent *AEvent) override;
};

// Creates the dialog for one use, in add (true) or edit mode, shows it modally and frees it;
// returns the modal result.
int ShowPortfolioDialog(bool AIsNewPortfolio, const QString &ALocalCurrencyCode);
