#pragma once
#include <QDialog>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TQuoteGrabberBase;
class TStockQuote;

// "Enter Transaction": a purchase, sale, rights issue, invested dividend or return of capital on
// the first tab, a split of the current position on the second.
class TFormEnterTransaction : public QDialog
{
    Q_OBJECT
public:
    explicit TFormEnterTransaction(QWidget *AParent = nullptr);

    // Set by the caller before showing: the portfolio quote book (may be null) and the options'
    // capital-gain method.
    TQuoteGrabberBase *QuoteGrabber = nullptr;
    int CapitalGainMethod = 0;

    QTabWidget *PageControlTransType;
    QWidget *TabSheetBuySell;
    QComboBox *ComboBoxPortfolio;
    QLineEdit *EditSymbol;
    QPushButton *ButtonSearch;
    QLineEdit *EditName;
    QComboBox *ComboBoxTransaction;
    QDateEdit *DateTimePicker1;
    QLineEdit *EditQuantity;
    QLineEdit *EditPrice;
    QLabel *StaticTextAmount;
    QLineEdit *EditAmount;
    QLabel *LabelCommission;
    QLineEdit *EditCommission;
    QLabel *LabelTax;
    QLineEdit *EditTax;
    QLabel *StaticTextTotal;

    QWidget *TabSheetSplit;
    QLabel *DBTextPortfolio;
    QLabel *DBTextSymbol;
    QLabel *DBTextName;
    QLabel *DBTextQuantity;
    QDateEdit *DateTimePickerSplit;
    QSpinBox *SpinEditSplit;
    QSpinBox *SpinEditSplitFor;
    QLabel *StaticTextHoldingAfterSplit;
    QLineEdit *EditSaleOfFraction;

    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    void FormShow();
    void ComboBoxPortfolioSelect();
    void EditSymbolExit();
    void ButtonSearchClick();
    void ComboBoxTransactionSelect();
    void EditPriceExit(QLineEdit *ALeft);
    void EditAmountExit();
    void EditCommissionExit();
    void PageControlTransTypeChange();
    void SpinEditSplitChange();
    void ButtonOKClick();

    TStockQuote *Quote() const { return FQuote; }
    const QString &StockCurrencyCode() const { return FStockCurrencyCode; }

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void SetStockCurrency(const QString &ACode);
    QString NewPositionCurrency() const;
    void RecalculateAmount();
    void UpdateTransactionTotal();
    void ShowSplitTexts();
    void Save();

    TStockQuote *FQuote = nullptr;
    QString FPortfolioCurrencyCode;
    QString FStockCurrencyCode;
    // The symbol the fields were last filled for; none before the first look-up.
    std::optional<QString> FResolvedSymbol;
};
