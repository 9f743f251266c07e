/*
 * Runs the modal window that records a buy, sell or other transaction on a position, or a split of
 * the current position, and saves it through PostTransaction or PostSplit. Symbol, price,
 * quantity, amount, commission and tax are linked: leaving one field recomputes the dependent ones
 * and the total, converting between the stock's currency and the portfolio's. FQuote,
 * FResolvedSymbol, FStockCurrencyCode and FPortfolioCurrencyCode carry what the symbol lookup
 * found from one handler to the next, and FormShow resets them on each showing. The window is
 * accepted only after a save that RunCommand reports as done.
 */
#include "AddTransactionDlg.h"
#include "accounting/CurrencyRules.h"
#include "accounting/TransactionPosting.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/QuoteGrabberBase.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "store/Helpers.h"
#include "base/MessageService.h"
#include "base/NumberFormat.h"
#include "options/ViewFilter.h"
#include "ui/base/EntryDialog.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <QScopeGuard>

namespace {

template <class T>
T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QLatin1String(AName));
    return AWidget;
}


// Returns an empty string for an inactive or empty cursor instead of reading a field, so callers
// need no check of their own.
QString CurrentText(TTableCursor &ACursor, const char *AField)
{
    return ACursor.Active() && !ACursor.IsEmpty() ? ACursor.FieldByName(QLatin1String(AField)).AsString() : QString();
}

} // namespace

TFormEnterTransaction::TFormEnterTransaction(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormEnterTransaction"));
    setWindowTitle(QStringLiteral("Enter Transaction"));
    auto *layout = new QVBoxLayout(this);
    PageControlTransType = Named(new QTabWidget(this), "PageControlTransType");
    layout->addWidget(PageControlTransType);

    // "Buy/Sell"
    TabSheetBuySell = Named(new QWidget, "TabSheetBuySell");
    auto *form = new QFormLayout(TabSheetBuySell);
    ComboBoxPortfolio = Named(new QComboBox, "ComboBoxPortfolio");
    form->addRow(QStringLiteral("Portfolio"), ComboBoxPortfolio);
    EditSymbol = Named(new QLineEdit, "EditSymbol");
    ButtonSearch = Named(new QPushButton(QStringLiteral("Search")), "ButtonSearch");
    ButtonSearch->setEnabled(false);   // until shown with a book that has a search dialog
    ButtonSearch->setAutoDefault(false);
    auto *symbolRow = new QHBoxLayout;
    symbolRow->addWidget(EditSymbol);
    symbolRow->addWidget(ButtonSearch);
    form->addRow(QStringLiteral("Symbol"), symbolRow);
    EditName = Named(new QLineEdit, "EditName");
    form->addRow(QStringLiteral("Name"), EditName);
    // Room for a fund's long name.
    EditName->setMinimumWidth(EditName->fontMetrics().averageCharWidth() * 50);
    ComboBoxTransaction = Named(new QComboBox, "ComboBoxTransaction");
    ComboBoxTransaction->addItems(TransactionKindTexts());
    form->addRow(QStringLiteral("Transaction"), ComboBoxTransaction);
    DateTimePicker1 = Named(new QDateEdit(QDate::currentDate()), "DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    form->addRow(QString(), DateTimePicker1);
    EditQuantity = Named(new QLineEdit(QStringLiteral("0")), "EditQuantity");
    form->addRow(QStringLiteral("Quantity"), EditQuantity);
    EditPrice = Named(new QLineEdit(QStringLiteral("0")), "EditPrice");
    form->addRow(QStringLiteral("Price"), EditPrice);
    StaticTextAmount = Named(new QLabel(QStringLiteral("Cost")), "StaticTextAmount");
    EditAmount = Named(new QLineEdit(QStringLiteral("0")), "EditAmount");
    form->addRow(StaticTextAmount, EditAmount);
    LabelCommission = new QLabel(QStringLiteral("Commission"));
    EditCommission = Named(new QLineEdit(QStringLiteral("0")), "EditCommission");
    form->addRow(LabelCommission, EditCommission);
    LabelTax = new QLabel(QStringLiteral("Tax"));
    EditTax = Named(new QLineEdit(QStringLiteral("0")), "EditTax");
    form->addRow(LabelTax, EditTax);
    StaticTextTotal = Named(new QLabel(QStringLiteral("0")), "StaticTextTotal");
    QFont bold = StaticTextTotal->font();
    bold.setBold(true);
    StaticTextTotal->setFont(bold);
    form->addRow(QStringLiteral("Total"), StaticTextTotal);
    PageControlTransType->addTab(TabSheetBuySell, QStringLiteral("Buy/Sell"));

    // "Split"
    TabSheetSplit = Named(new QWidget, "TabSheetSplit");
    auto *split = new QFormLayout(TabSheetSplit);
    DBTextPortfolio = Named(new QLabel, "DBTextPortfolio");
    split->addRow(QStringLiteral("Portfolio"), DBTextPortfolio);
    DBTextSymbol = Named(new QLabel, "DBTextSymbol");
    split->addRow(QStringLiteral("Symbol"), DBTextSymbol);
    DBTextName = Named(new QLabel, "DBTextName");
    split->addRow(QStringLiteral("Name"), DBTextName);
    DBTextQuantity = Named(new QLabel, "DBTextQuantity");
    split->addRow(QStringLiteral("Holding"), DBTextQuantity);
    DateTimePickerSplit = Named(new QDateEdit(QDate::currentDate()), "DateTimePickerSplit");
    DateTimePickerSplit->setCalendarPopup(true);
    split->addRow(QString(), DateTimePickerSplit);
    SpinEditSplit = Named(new QSpinBox, "SpinEditSplit");
    // Both sides of the ratio run from 1 to 1000, so neither can be zero; the default is 2 for 1.
    SpinEditSplit->setRange(1, 1000);
    SpinEditSplit->setValue(2);
    SpinEditSplitFor = Named(new QSpinBox, "SpinEditSplitFor");
    SpinEditSplitFor->setRange(1, 1000);
    SpinEditSplitFor->setValue(1);
    auto *ratio = new QHBoxLayout;
    ratio->addWidget(SpinEditSplit);
    ratio->addWidget(new QLabel(QStringLiteral("for")));
    ratio->addWidget(SpinEditSplitFor);
    split->addRow(QStringLiteral("Split"), ratio);
    StaticTextHoldingAfterSplit = Named(new QLabel(QStringLiteral("0")), "StaticTextHoldingAfterSplit");
    split->addRow(QStringLiteral("Holding after split"), StaticTextHoldingAfterSplit);
    EditSaleOfFraction = Named(new QLineEdit(QStringLiteral("0")), "EditSaleOfFraction");
    split->addRow(QStringLiteral("Poceeds of sale of fraction"), EditSaleOfFraction);
    PageControlTransType->addTab(TabSheetSplit, QStringLiteral("Split"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonOK = Named(new QPushButton(QStringLiteral("Save")), "ButtonOK");
    ButtonOK->setAutoDefault(false);
    ButtonCancel = Named(new QPushButton(QStringLiteral("Cancel")), "ButtonCancel");
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);

    // Handlers run inside RunCommand; OK is wired directly because ButtonOKClick calls RunCommand
    // itself and needs its result.
    auto run = [](const std::function<void()> &AHandler) { RunCommand(AHandler); };
    connect(ComboBoxPortfolio, &QComboBox::activated, this, [=] { run([this] { ComboBoxPortfolioSelect(); }); });
    connect(EditSymbol, &QLineEdit::editingFinished, this, [=] { run([this] { EditSymbolExit(); }); });
    connect(ButtonSearch, &QPushButton::clicked, this, [=] { run([this] { ButtonSearchClick(); }); });
    connect(ComboBoxTransaction, &QComboBox::activated, this, [=] { run([this] { ComboBoxTransactionSelect(); }); });
    // Quantity and price share EditPriceExit, which tells them apart by the field passed in.
    connect(EditQuantity, &QLineEdit::editingFinished, this, [=] { run([this] { EditPriceExit(EditQuantity); }); });
    connect(EditPrice, &QLineEdit::editingFinished, this, [=] { run([this] { EditPriceExit(EditPrice); }); });
    connect(EditAmount, &QLineEdit::editingFinished, this, [=] { run([this] { EditAmountExit(); }); });
    // Leaving Tax reruns the amount-based update, which also refreshes the total.
    connect(EditTax, &QLineEdit::editingFinished, this, [=] { run([this] { EditAmountExit(); }); });
    connect(EditCommission, &QLineEdit::editingFinished, this, [=] { run([this] { EditCommissionExit(); }); });
    connect(PageControlTransType, &QTabWidget::currentChanged, this, [=] { run([this] { PageControlTransTypeChange(); }); });
    connect(SpinEditSplit, &QSpinBox::valueChanged, this, [=] { run([this] { SpinEditSplitChange(); }); });
    connect(SpinEditSplitFor, &QSpinBox::valueChanged, this, [=] { run([this] { SpinEditSplitChange(); }); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    PrepareEntryDialog(this, ButtonOK);
}

void TFormEnterTransaction::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!AEvent->spontaneous())
        RunCommand([this] { FormShow(); });
}

void TFormEnterTransaction::FormShow()
{
    // The quote and the resolved symbol from the last showing are dropped, so EditSymbolExit below
    // looks the symbol up afresh.
    FQuote = nullptr;
    ButtonSearch->setEnabled(QuoteGrabber && QuoteGrabber->SearchTIDNDlg());
    FResolvedSymbol.reset();
    ButtonOK->setEnabled(false);
    // Signals are blocked so that switching back to the first tab does not run
    // PageControlTransTypeChange.
    PageControlTransType->blockSignals(true);
    PageControlTransType->setCurrentIndex(0);
    PageControlTransType->blockSignals(false);
    QStringList names;
    DataModulePortfolo->ListPortfolios(names, false);
    ComboBoxPortfolio->clear();
    ComboBoxPortfolio->addItems(names);
    ComboBoxPortfolio->setCurrentText(CurrentText(DataModulePortfolo->Portfolios(), "PORTFOLIO_NAME"));
    // Set before EditSymbolExit runs below, which reads it for the quote and as the fallback
    // currency.
    FPortfolioCurrencyCode = CurrentText(DataModulePortfolo->Portfolios(), "CURRENCY_CODE");
    EditName->clear();
    // With no open positions cursor the symbol starts empty and the stock currency comes from the
    // converter's portfolio currency.
    if (DataModulePortfolo->Positions().Active()) {
        EditSymbol->setText(CurrentText(DataModulePortfolo->Positions(), "SYMBOL_"));
    } else {
        EditSymbol->clear();
        if (QuoteGrabber)
            SetStockCurrency(QuoteGrabber->CurrencyConverter()->PortfolioCurrencyCode());
    }
    // Filter 0 is the unfiltered view, set before the symbol lookup below.
    SetPositionFilter(0);
    EditSymbolExit();
    EditSymbol->setFocus();
}

void TFormEnterTransaction::ComboBoxPortfolioSelect()
{
    TTableCursor &portfolios = DataModulePortfolo->Portfolios();
    // A name the cursor cannot find leaves the portfolio, its currency and the symbol state as
    // they were.
    if (!portfolios.Locate(ColumnNames::PORTFOLIO_NAME, ComboBoxPortfolio->currentText()))
        return;
    FPortfolioCurrencyCode = CurrentText(portfolios, "CURRENCY_CODE");
    // The symbol may be held in this portfolio, or not: it is looked up again here.
    FResolvedSymbol.reset();
    EditSymbolExit();
}

void TFormEnterTransaction::EditSymbolExit()
{
    // Symbols are kept in upper case: "abc" is written back as "ABC" before the lookup.
    const QString symbol = EditSymbol->text().toUpper();
    EditSymbol->setText(symbol);
    TTableCursor &positions = DataModulePortfolo->Positions();
    // Locate moves the positions cursor onto the held symbol, so the quote, or the name and
    // currency, are read from that row.
    if (positions.Active() && positions.Locate(ColumnNames::SYMBOL_, symbol)) {
        FResolvedSymbol = symbol;
        if (QuoteGrabber) {
            FQuote = QuoteGrabber->ReadQuoteFromDataSet(FPortfolioCurrencyCode);
            EditName->setText(FQuote->SecurityName);
            SetStockCurrency(FQuote->CurrencyCode);
        } else {
            EditName->setText(CurrentText(positions, "STOCK_NAME"));
            SetStockCurrency(CurrentText(positions, "CURRENCY_CODE"));
        }
        // A held symbol returns without reworking the amount.
        return;
    }
    // Leaving the field without changing the symbol keeps what the user typed since.
    if (FResolvedSymbol == symbol)
        return;
    FResolvedSymbol = symbol;
    // A symbol this portfolio does not hold owes nothing to the position the dialog opened on: it
    // starts from the book's quote of the same symbol (held in another portfolio), or from none,
    // trading in the portfolio's currency until a search says otherwise.
    FQuote = QuoteGrabber && !symbol.isEmpty() ? QuoteGrabber->QuoteFind(symbol) : nullptr;
    EditName->setText(FQuote ? FQuote->SecurityName : QString());
    SetStockCurrency(FQuote && !FQuote->CurrencyCode.isEmpty() ? FQuote->CurrencyCode : FPortfolioCurrencyCode);
    // The amount is reworked because the stock currency may have changed above.
    RecalculateAmount();
}

void TFormEnterTransaction::ButtonSearchClick()
{
    if (!QuoteGrabber)
        return;
    ButtonSearch->setEnabled(false);
    // The guard turns Search back on however this method ends, including when the search throws or
    // finds nothing.
    const auto enable = qScopeGuard([this] { ButtonSearch->setEnabled(true); });
    FQuote = QuoteGrabber->SearchStockQuote(EditSymbol->text().trimmed().toUpper(), true, FPortfolioCurrencyCode);
    if (!FQuote)
        return;
    EditSymbol->setText(FQuote->PortfolioSymbol);
    // The found quote stands until the symbol is changed again.
    FResolvedSymbol = FQuote->PortfolioSymbol;
    EditName->setText(FQuote->SecurityName);
    EditPrice->setText(FloatToStr(FQuote->Price));
    SetStockCurrency(FQuote->CurrencyCode.isEmpty() ? FPortfolioCurrencyCode : FQuote->CurrencyCode);
    RecalculateAmount();
    EditQuantity->setFocus();
}

QString TFormEnterTransaction::NewPositionCurrency() const
{
    // An empty stock currency, as when nothing has set one yet, falls back to the portfolio's.
    return FStockCurrencyCode.isEmpty() ? FPortfolioCurrencyCode : FStockCurrencyCode;
}

void TFormEnterTransaction::SetStockCurrency(const QString &ACode)
{
    FStockCurrencyCode = ACode;
    // An empty code clears the stored currency but leaves the amount label as it was.
    if (ACode.isEmpty())
        return;
    // The label names the portfolio currency only when it differs from the stock's: a USD stock in
    // a GBP portfolio reads "Amount (GBP)", a GBP stock just "Amount ".
    StaticTextAmount->setText(QStringLiteral("Amount ")
                              + (ACode != FPortfolioCurrencyCode ? QStringLiteral("(") + FPortfolioCurrencyCode + QStringLiteral(")") : QString()));
}

void TFormEnterTransaction::ComboBoxTransactionSelect()
{
    // All four fields are shown first, so a kind chosen after one that hid tax gets them back.
    LabelCommission->setVisible(true);
    EditCommission->setVisible(true);
    LabelTax->setVisible(true);
    EditTax->setVisible(true);
    const int kind = ComboBoxTransaction->currentIndex();
    if (kind == tkRightsIssue || kind == tkInvestDividend || kind == tkReturnOfCapital) {
        // Tax is zeroed as well as hidden, so a figure typed earlier does not stay in the total.
        EditTax->setText(QStringLiteral("0"));
        LabelTax->setVisible(false);
        EditTax->setVisible(false);
    } else if (kind < tkBuy || kind > tkReturnOfCapital) {
        Messages().ShowMessage(QStringLiteral("Option not currently supported"));
        ComboBoxTransaction->setCurrentIndex(tkBuy);
    }
    // For a sell or return of capital with the quantity still "0", the quantity of the position
    // with the typed symbol is filled in, as long as the positions cursor is open and finds it.
    if ((kind == tkSell || kind == tkReturnOfCapital) && EditQuantity->text() == QLatin1String("0")
        && DataModulePortfolo->Positions().Active() && DataModulePortfolo->Positions().Locate(ColumnNames::SYMBOL_, EditSymbol->text()))
        EditQuantity->setText(FloatToStr(FloatOrZero(DataModulePortfolo->Positions().FieldByName(ColumnNames::QUANTITY))));
    UpdateTransactionTotal();
}

void TFormEnterTransaction::EditPriceExit(QLineEdit *ALeft)
{
    RecalculateAmount();
    // Only leaving Price moves focus on, and only to a visible commission field; leaving Quantity
    // leaves focus where the user put it.
    if (ALeft == EditPrice && EditCommission->isVisible())
        EditCommission->setFocus();
}

void TFormEnterTransaction::RecalculateAmount()
{
    double price = 0, quantity = 0;
    QString amount = QStringLiteral("0");
    // Price times quantity is in the stock's currency and is converted into the portfolio's: price
    // 2.5 and quantity 100 give 250 before conversion. If either does not parse, the amount shows
    // "0".
    if (TryStrToFloat(EditPrice->text(), price) && TryStrToFloat(EditQuantity->text(), quantity))
        amount = MoneyText(ToPortfolioCurrency(FPortfolioCurrencyCode, FStockCurrencyCode, TMoney::FromDouble(price * quantity)));
    EditAmount->setText(amount);
    UpdateTransactionTotal();
}

void TFormEnterTransaction::EditAmountExit()
{
    double quantity = 0, amount = 0;
    if (!TryStrToFloat(EditQuantity->text(), quantity))
        quantity = 0;
    // The reverse of RecalculateAmount: amount divided by quantity, converted back into the
    // stock's currency, gives the price with four decimals, so amount 250 over quantity 100 gives
    // 2.5 before conversion. A zero or unreadable quantity leaves the price untouched.
    if (quantity != 0 && TryStrToFloat(EditAmount->text(), amount)) {
        const TMoney price = ToCurrencyPrice(FPortfolioCurrencyCode, FStockCurrencyCode, TMoney::FromDouble(amount / quantity));
        EditPrice->setText(FloatToStr(price.ToDouble(), 4));
    }
    UpdateTransactionTotal();
}

void TFormEnterTransaction::EditCommissionExit()
{
    UpdateTransactionTotal();
}

void TFormEnterTransaction::UpdateTransactionTotal()
{
    TMoney amount, commission, tax, total;
    // If any of the three fails to parse, the total label keeps its old text and total stays zero
    // for the check below.
    if (TryStrToMoney(EditAmount->text(), amount) && TryStrToMoney(EditCommission->text(), commission) && TryStrToMoney(EditTax->text(), tax)) {
        total = TransactionTotal(ComboBoxTransaction->currentIndex(), amount, commission, tax);
        StaticTextTotal->setText(MoneyText(total));
    }
    // OK needs a non-zero total only for a buy; every other kind may be saved with a zero total.
    ButtonOK->setEnabled(!total.IsZero() || ComboBoxTransaction->currentIndex() != tkBuy);
}

void TFormEnterTransaction::ShowSplitTexts()
{
    DBTextPortfolio->setText(CurrentText(DataModulePortfolo->Portfolios(), "PORTFOLIO_NAME"));
    DBTextSymbol->setText(CurrentText(DataModulePortfolo->Positions(), "SYMBOL_"));
    DBTextName->setText(CurrentText(DataModulePortfolo->Positions(), "STOCK_NAME"));
    DBTextQuantity->setText(DataModulePortfolo->Positions().Active() && !DataModulePortfolo->Positions().IsEmpty()
                                ? DataModulePortfolo->Positions().FieldByName(ColumnNames::QUANTITY).DisplayText()
                                : QString());
}

void TFormEnterTransaction::SpinEditSplitChange()
{
    // An inactive or empty positions cursor counts as a holding of zero.
    const double quantity = DataModulePortfolo->Positions().Active() && !DataModulePortfolo->Positions().IsEmpty()
        ? FloatOrZero(DataModulePortfolo->Positions().FieldByName(ColumnNames::QUANTITY))
        : 0.0;
    // The label's text is what Save later reads back as the holding after the split.
    StaticTextHoldingAfterSplit->setText(QString::number(HoldingAfterSplit(quantity, SpinEditSplit->value(), SpinEditSplitFor->value())));
}

void TFormEnterTransaction::PageControlTransTypeChange()
{
    if (PageControlTransType->currentWidget() == TabSheetBuySell) {
        UpdateTransactionTotal();
    } else {
        ShowSplitTexts();
        SpinEditSplitChange();
        // The split page always enables OK; its figures are checked only when saving.
        ButtonOK->setEnabled(true);
    }
}

void TFormEnterTransaction::ButtonOKClick()
{
    bool saved = false;
    {
        ButtonOK->setEnabled(false);
        // The guard restores both the button and the cursor when the block ends, so both are back
        // before done closes the window.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([this] {
            ButtonOK->setEnabled(true);
            QApplication::restoreOverrideCursor();
        });
        // saved holds RunCommand's result; only when it is true is the dialog accepted, otherwise
        // it stays open with the entries as they were.
        saved = RunCommand([this] { Save(); });
    }
    if (saved)
        done(QDialog::Accepted);
}

void TFormEnterTransaction::Save()
{
    // The page in view decides what is saved: the split page posts a split, the Buy/Sell page a
    // transaction.
    if (PageControlTransType->currentWidget() == TabSheetSplit) {
        TSplitEntry split;
        split.Date = DateTimePickerSplit->date();
        split.Split = SpinEditSplit->value();
        split.For = SpinEditSplitFor->value();
        split.FractionProceeds = StrToMoney(EditSaleOfFraction->text());
        bool whole = false;
        // The holding comes from the label that SpinEditSplitChange wrote, which must read as a
        // whole number or the save stops with EConvertError.
        split.HoldingAfter = StaticTextHoldingAfterSplit->text().toLongLong(&whole);
        if (!whole)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(StaticTextHoldingAfterSplit->text()));
        PostSplit(split);
        return;
    }
    TTransactionEntry entry;
    entry.Symbol = EditSymbol->text();
    entry.Name = EditName->text();
    entry.Kind = ComboBoxTransaction->currentIndex();
    entry.Date = DateTimePicker1->date();
    entry.Quantity = StrToFloat(EditQuantity->text());
    entry.Price = StrToFloat(EditPrice->text());
    entry.Commission = StrToMoney(EditCommission->text());
    entry.Tax = StrToMoney(EditTax->text());
    // The total is read back from its label, so it is the figure UpdateTransactionTotal last
    // showed.
    entry.Total = StrToMoney(StaticTextTotal->text());
    entry.CapitalGainMethod = CapitalGainMethod;
    entry.StockCurrencyCode = FStockCurrencyCode;
    CheckSymbolLength(entry.Symbol);

    TNewPositionValues values;
    const int portfolioId = DataModulePortfolo->Portfolios().FieldByName(ColumnNames::ID).AsInteger();
    // The lookup pairs the current portfolio's ID with the symbol, so a symbol held only in
    // another portfolio counts as not held.
    const bool held = DataModulePortfolo->Positions().Locate(QStringLiteral("PORTFOLIO_ID;SYMBOL_"), { portfolioId, entry.Symbol });
    if (!held && QuoteGrabber) {
        // A new position with no quote from the lookup or a search gets one added as an equity in
        // the portfolio's currency.
        if (!FQuote)
            FQuote = QuoteGrabber->QuoteAdd(entry.Symbol, itEquity, FPortfolioCurrencyCode);
        // The position trades in the currency its amount was worked out in.
        if (FQuote->CurrencyCode.isEmpty())
            FQuote->CurrencyCode = NewPositionCurrency();
        values.Last = FQuote->Price;
        values.Sector = FQuote->Sector;
        values.Notes = FQuote->Notes;
    }
    // Only a position not yet held is given a currency here.
    if (!held)
        values.CurrencyCode = NewPositionCurrency();
    try {
        PostTransaction(entry, values);
    } catch (const EPositionNotStored &e) {
        Messages().ShowMessage(e.Message());
        throw EAbort();
    }
}
