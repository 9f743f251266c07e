/*
 * Runs the dialog that adds a symbol to the watch list, which is the data set of the grabber
 * passed in. Each non-spontaneous show clears the fields and reads the local currency code.
 * Leaving the symbol box makes the text upper case and warns if the symbol is already listed.
 * Leaving a target box checks that it holds a number. Search fills the symbol, name and notes from
 * the grabber's quote. Save checks the input, appends a row unless the symbol exists, and writes
 * the quote when its symbol matches. FClosing, set in done(), makes the exit handlers return once
 * the dialog is closing.
 */
#include "AddWatchItemDlg.h"
#include "marketdata/CurrencyConverter.h"
#include "marketdata/QuoteGrabberBase.h"
#include "store/Cursor.h"
#include "base/ErrorReport.h"
#include "base/MessageService.h"
#include "base/NumberFormat.h"
#include "ui/base/EntryDialog.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TFormEnterWatchItem::TFormEnterWatchItem(TQuoteGrabberBase *AWatchListGrabber, QWidget *AParent)
    : QDialog(AParent), FWatchListGrabber(AWatchListGrabber)
{
    setObjectName(QStringLiteral("FormEnterWatchItem"));
    setWindowTitle(QStringLiteral("Add Watch Item"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditSymbol = new QLineEdit(this);
    EditSymbol->setObjectName(QStringLiteral("EditSymbol"));
    EditSymbol->setMaxLength(16);
    ButtonSearch = new QPushButton(QStringLiteral("Search"), this);
    ButtonSearch->setObjectName(QStringLiteral("ButtonSearch"));
    ButtonSearch->setAutoDefault(false);
    // Search is enabled only when there is a grabber and its SearchTIDNDlg() is true.
    ButtonSearch->setEnabled(FWatchListGrabber && FWatchListGrabber->SearchTIDNDlg());
    auto *symbolRow = new QHBoxLayout;
    symbolRow->addWidget(EditSymbol);
    symbolRow->addWidget(ButtonSearch);
    form->addRow(QStringLiteral("Symbol"), symbolRow);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(40);
    form->addRow(QStringLiteral("Name"), EditName);
    EditTgHigh = new QLineEdit(this);
    EditTgHigh->setObjectName(QStringLiteral("EditTgHigh"));
    form->addRow(QStringLiteral("Target High"), EditTgHigh);
    EditTgLow = new QLineEdit(this);
    EditTgLow->setObjectName(QStringLiteral("EditTgLow"));
    form->addRow(QStringLiteral("Target Low"), EditTgLow);
    layout->addLayout(form);
    MemoNotes = new QPlainTextEdit(this);
    MemoNotes->setObjectName(QStringLiteral("MemoNotes"));
    MemoNotes->setPlaceholderText(QStringLiteral("Notes"));
    layout->addWidget(MemoNotes, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonOK = new QPushButton(QStringLiteral("Save"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    // No button is auto-default, so a button does not become the Enter target just by getting
    // focus.
    ButtonOK->setAutoDefault(false);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    resize(420, 360);
    // The dialog is fixed at the 420 x 360 set just above.
    setFixedSize(size());

    connect(EditSymbol, &QLineEdit::editingFinished, this, [this] { RunCommand([this] { EditSymbolExit(); }); });
    // One handler serves both target boxes; it is told which box was left.
    for (QLineEdit *box : { EditTgHigh, EditTgLow })
        connect(box, &QLineEdit::editingFinished, this, [this, box] { RunCommand([this, box] { EditTgHighExit(box); }); });
    connect(ButtonSearch, &QPushButton::clicked, this, [this] { RunCommand([this] { ButtonSearchClick(); }); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { RunCommand([this] { ButtonOKClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    PrepareEntryDialog(this, ButtonOK);
}

TTableCursor &TFormEnterWatchItem::WatchList() const
{
    // This dereferences the grabber without a check, so any caller needs a dialog that was built
    // with one.
    return *FWatchListGrabber->DataSet();
}

void TFormEnterWatchItem::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Shows sent by the window system, such as a restore from minimised, keep the user's entries
    // and position. Only a show made by the application recentres and resets the form.
    if (AEvent->spontaneous())
        return;
    // The dialog is centred over the owner's top-level window, not over the parent widget itself.
    if (QWidget *owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    RunCommand([this] { FormShow(); });
}

void TFormEnterWatchItem::FormShow()
{
    EditSymbol->clear();
    EditName->clear();
    EditTgHigh->setText(QStringLiteral("0"));
    EditTgLow->setText(QStringLiteral("0"));
    MemoNotes->clear();
    // Dropping the last search's quote means Save writes no quote until a new search finds one.
    FQuote = nullptr;
    // Reset so the same dialog object handles exits again when it is shown a second time.
    FClosing = false;
    // This currency is passed to every search made while the dialog is open.
    FPortfolioCurrencyCode = FWatchListGrabber->CurrencyConverter()->LocalCurrencyCode();
    EditSymbol->setFocus();
}

void TFormEnterWatchItem::done(int AResult)
{
    // Set before closing, because the move of focus while the dialog closes can end editing in a
    // box. The exit handlers then return instead of warning. reject() and accept() also pass
    // through this override.
    FClosing = true;
    QDialog::done(AResult);
}

void TFormEnterWatchItem::EditSymbolExit()
{
    if (FClosing)
        return;
    // For example, " ibm " becomes "IBM", and the box is updated to match.
    const QString symbol = EditSymbol->text().trimmed().toUpper();
    EditSymbol->setText(symbol);
    // The check is made only against an open watch list; Save opens a closed one.
    if (!symbol.isEmpty() && WatchList().Active() && WatchList().Locate(QStringLiteral("SYMBOL_"), symbol))
        Messages().ShowMessage(symbol + QStringLiteral(" is already in your watch list"));
}

bool TFormEnterWatchItem::TargetOf(QLineEdit *ABox, double &AValue)
{
    if (TryStrToFloat(ABox->text(), AValue))
        return true;
    Messages().ShowMessage(QStringLiteral("Please enter a valid price (number)"));
    // After the focus change that is under way, or it would take the focus away again.
    QTimer::singleShot(0, ABox, [ABox] {
        ABox->setFocus();
        ABox->selectAll();
    });
    return false;
}

void TFormEnterWatchItem::EditTgHighExit(QLineEdit *ABox)
{
    if (FClosing)
        return;
    double value = 0;
    // Only the check matters here: on bad text it warns and moves the focus back. The value itself
    // is not used.
    TargetOf(ABox, value);
}

void TFormEnterWatchItem::ButtonSearchClick()
{
    ButtonSearch->setEnabled(false);
    const auto enable = qScopeGuard([this] { ButtonSearch->setEnabled(true); });
    // The result replaces FQuote even when it is null, so a failed search discards the quote from
    // an earlier search.
    FQuote = FWatchListGrabber->SearchStockQuote(EditSymbol->text().trimmed().toUpper(), true, FPortfolioCurrencyCode);
    if (!FQuote)
        return;
    // The box takes the quote's PortfolioSymbol, which may differ from what was typed.
    EditSymbol->setText(FQuote->PortfolioSymbol);
    EditName->setText(FQuote->SecurityName);
    MemoNotes->setPlainText(FQuote->Notes);
}

void TFormEnterWatchItem::ButtonOKClick()
{
    const QString symbol = EditSymbol->text().trimmed().toUpper();
    if (symbol.isEmpty()) {
        Messages().ShowMessage(QStringLiteral("Please enter a symbol"));
        EditSymbol->setFocus();
        return;
    }
    double high = 0, low = 0;
    // The high target is checked first; when both are bad, only its message shows and only it gets
    // the focus back.
    if (!TargetOf(EditTgHigh, high) || !TargetOf(EditTgLow, low))
        return;
    // Disabled while saving; the guard re-enables it on every way out, including a thrown error.
    ButtonOK->setEnabled(false);
    const auto enable = qScopeGuard([this] { ButtonOK->setEnabled(true); });
    TTableCursor &watchList = WatchList();
    if (!watchList.Active())
        watchList.Open();
    // An existing row is left as it is: the name and targets are not overwritten. The quote is
    // still written and the dialog still accepted.
    if (!watchList.Locate(QStringLiteral("SYMBOL_"), symbol)) {
        watchList.Append();
        watchList.FieldByName(QStringLiteral("SYMBOL_")).SetAsString(symbol);
        watchList.FieldByName(QStringLiteral("STOCK_NAME")).SetAsString(EditName->text());
        // A target of 0 is no target: stored empty, as the figures of a quote are.
        for (const auto &[field, value] : { std::pair{ QStringLiteral("HIGH_TARGET"), high }, std::pair{ QStringLiteral("LOW_TARGET"), low } }) {
            // The comparison is exact, so "0", "0.0" and the default both clear the field.
            if (value == 0)
                watchList.FieldByName(field).Clear();
            else
                watchList.FieldByName(field).SetAsFloat(value);
        }
        watchList.Post();
    }
    // A quote found for another symbol than the one saved has no business in this row.
    if (FQuote && FQuote->PortfolioSymbol == symbol)
        FQuote->WriteData(false);
    accept();
}

void TFormEnterWatchItem::ButtonCancelClick()
{
    // QDialog::reject ends through the virtual done(), so FClosing is set here too.
    reject();
}
