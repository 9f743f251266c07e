/*
 * Runs the window for entering dividends on a position and other cash receipts and payments. One
 * instance is kept in a guarded pointer and reused. Each non-spontaneous show resets the fields
 * through FormShow, and closing reaches FormClose through done, which recalculates cash balances
 * and restores the view filter. Leaving an amount field recomputes the linked field and enables
 * the matching Save button. A save turns that button off again, so a second post needs a fresh
 * edit. Saved entries go to PostDividend or PostCashItem, and the balance label follows the
 * portfolios data source.
 */
#include "AddCashDlg.h"
#include "accounting/CashPosting.h"
#include "accounting/TransactionPosting.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "base/NumberFormat.h"
#include "ui/store/CursorModel.h"
#include "options/ViewFilter.h"
#include "ui/base/EntryDialog.h"
#include "ui/base/DataGrid.h"
#include "accounting/PositionRules.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Gives each widget the object name it is known by and returns it, so creating and naming fit in
// one expression.
template <class T>
T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QLatin1String(AName));
    return AWidget;
}

// Fixed notation with two decimals, no grouping.
QString TwoDecimals(TMoney AValue) { return FloatToStr(AValue.ToDouble(), 2); }

// Starts with a space so it can follow the cash kind's text, as in ButtonSaveCashClick.
const QString SavedOkay = QStringLiteral(" Saved Okay! You can enter more cash items or close this window.");

// QPointer clears itself when the dialog is destroyed, so FormEnterCash then builds a new one.
QPointer<TFormEnterCash> GFormEnterCash;

} // namespace

TFormEnterCash *FormEnterCash(QWidget *AParent)
{
    // AParent only counts on the call that creates the window; later calls return the existing one
    // whatever parent they pass.
    if (!GFormEnterCash)
        GFormEnterCash = new TFormEnterCash(AParent);
    return GFormEnterCash;
}

TFormEnterCash::TFormEnterCash(QWidget *AParent) : QDialog(AParent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormEnterCash"));
    setWindowTitle(QStringLiteral("Add Cash transaction"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    ComboBoxPortfolio = Named(new QComboBox, "ComboBoxPortfolio");
    top->addRow(QStringLiteral("Portfolio"), ComboBoxPortfolio);
    DBTextCashBalance = Named(new QLabel, "DBTextCashBalance");
    top->addRow(QStringLiteral("Cash balance"), DBTextCashBalance);
    layout->addLayout(top);

    PageControl1 = Named(new QTabWidget, "PageControl1");
    TabSheetDividend = Named(new QWidget, "TabSheetDividend");
    auto *dividend = new QVBoxLayout(TabSheetDividend);
    DBGrid1 = NewDataGrid(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dividend->addWidget(DBGrid1);
    auto *dform = new QFormLayout;
    ComboBoxTransaction = Named(new QComboBox, "ComboBoxTransaction");
    ComboBoxTransaction->addItems(DividendKindTexts());
    dform->addRow(QStringLiteral("Transaction"), ComboBoxTransaction);
    DateTimePicker1 = Named(new QDateEdit(QDate::currentDate()), "DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    dform->addRow(QString(), DateTimePicker1);
    EditGross = Named(new QLineEdit, "EditGross");
    dform->addRow(QStringLiteral("Gross"), EditGross);
    EditTax = Named(new QLineEdit, "EditTax");
    dform->addRow(QStringLiteral("Tax"), EditTax);
    EditNet = Named(new QLineEdit, "EditNet");
    dform->addRow(QStringLiteral("Net"), EditNet);
    CheckBoxReinvested = Named(new QCheckBox(QStringLiteral("Dividend reinvestment")), "CheckBoxReinvested");
    dform->addRow(QString(), CheckBoxReinvested);
    StaticTextReinvested = Named(new QLabel(QStringLiteral("Number of shares recieved")), "StaticTextReinvested");
    EditReinvestmentShares = Named(new QLineEdit, "EditReinvestmentShares");
    EditReinvestmentShares->setEnabled(false);
    dform->addRow(StaticTextReinvested, EditReinvestmentShares);
    ButtonSaveDividend = Named(new QPushButton(QStringLiteral("Save")), "ButtonSaveDividend");
    ButtonSaveDividend->setAutoDefault(false);
    dform->addRow(QString(), ButtonSaveDividend);
    dividend->addLayout(dform);
    PageControl1->addTab(TabSheetDividend, QStringLiteral("Buy/Sell"));

    TabSheetCash = Named(new QWidget, "TabSheetCash");
    auto *cform = new QFormLayout(TabSheetCash);
    DateTimePickerCash = Named(new QDateEdit(QDate::currentDate()), "DateTimePickerCash");
    DateTimePickerCash->setCalendarPopup(true);
    cform->addRow(QStringLiteral("Date"), DateTimePickerCash);
    EditDescription = Named(new QLineEdit, "EditDescription");
    EditDescription->setMaxLength(100);
    cform->addRow(QStringLiteral("Description"), EditDescription);
    ComboBoxCashTransaction = Named(new QComboBox, "ComboBoxCashTransaction");
    ComboBoxCashTransaction->addItems(CashKindTexts());
    // Index 1 is preselected; ButtonSaveCashClick treats only index 0 as a receipt, so the default
    // entry is not a receipt.
    ComboBoxCashTransaction->setCurrentIndex(1);
    cform->addRow(QStringLiteral("Transaction"), ComboBoxCashTransaction);
    EditCashAmount = Named(new QLineEdit(QStringLiteral("0")), "EditCashAmount");
    cform->addRow(QStringLiteral("Amount"), EditCashAmount);
    ButtonSaveCash = Named(new QPushButton(QStringLiteral("Save")), "ButtonSaveCash");
    ButtonSaveCash->setAutoDefault(false);
    cform->addRow(QString(), ButtonSaveCash);
    PageControl1->addTab(TabSheetCash, QStringLiteral("Other cash transactions"));
    layout->addWidget(PageControl1);

    MemoMessage = Named(new QPlainTextEdit, "MemoMessage");
    MemoMessage->setReadOnly(true);
    MemoMessage->setMaximumHeight(50);
    QPalette pal = MemoMessage->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    MemoMessage->setPalette(pal);
    MemoMessage->hide();
    layout->addWidget(MemoMessage);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    ButtonCancel = Named(new QPushButton(QStringLiteral("Close")), "ButtonCancel");
    ButtonCancel->setAutoDefault(false);
    bottom->addWidget(ButtonCancel);
    layout->addLayout(bottom);

    // The grid reads the SYMBOL_ and STOCK_NAME columns of FDTablePOSITIONS; the view is
    // read-only, as set on DBGrid1 above.
    FPositionsModel = new TCursorModel(DataModulePortfolo->FDTablePOSITIONS,
                                       { TGridColumn(QStringLiteral("SYMBOL_"), QStringLiteral("Symbol")),
                                         TGridColumn(QStringLiteral("STOCK_NAME"), QStringLiteral("Name"), 220) },
                                       this);
    FPositionsModel->BindView(DBGrid1);
    // The balance label is refreshed whenever the portfolios data source reports a change, such as
    // the current portfolio moving.
    connect(DataModulePortfolo->DataSourcePORTFOLIOS, &TDataSource::DataChange, this, &TFormEnterCash::ShowCashBalance);

    // Every handler except Close runs inside RunCommand.
    auto run = [](const std::function<void()> &AHandler) { RunCommand(AHandler); };
    connect(ComboBoxPortfolio, &QComboBox::activated, this, [=] { run([this] { ComboBoxPortfolioSelect(); }); });
    connect(CheckBoxReinvested, &QCheckBox::clicked, this, [=] { run([this] { CheckBoxReinvestedClick(); }); });
    connect(EditGross, &QLineEdit::editingFinished, this, [=] { run([this] { EditGrossExit(); }); });
    // Leaving Tax reruns the gross-based sum, so net stays gross less tax; leaving the share count
    // reruns the net-based sum.
    connect(EditTax, &QLineEdit::editingFinished, this, [=] { run([this] { EditGrossExit(); }); });
    connect(EditNet, &QLineEdit::editingFinished, this, [=] { run([this] { EditNetExit(); }); });
    connect(EditReinvestmentShares, &QLineEdit::editingFinished, this, [=] { run([this] { EditNetExit(); }); });
    connect(EditDescription, &QLineEdit::editingFinished, this, [=] { run([this] { EditDescriptionExit(); }); });
    // The cash amount reacts to every keystroke rather than on leaving, so the cash Save button
    // follows the text as it is typed.
    connect(EditCashAmount, &QLineEdit::textChanged, this, [=] { run([this] { EditDescriptionExit(); }); });
    connect(ButtonSaveDividend, &QPushButton::clicked, this, [=] { run([this] { ButtonSaveDividendClick(); }); });
    connect(ButtonSaveCash, &QPushButton::clicked, this, [=] { run([this] { ButtonSaveCashClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    // Return saves on the page in view.
    PrepareEntryDialog(this, ButtonSaveDividend);
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int AIndex) { SetDefaultButton(AIndex == 0 ? ButtonSaveDividend : ButtonSaveCash); });
}

void TFormEnterCash::ShowPage(int APage)
{
    PageControl1->setCurrentIndex(APage);
    // A visible window gets no new show event from show(), so the fields are reset here directly;
    // a hidden one is reset by showEvent.
    if (isVisible())
        FormShow();
    show();
    raise();
    activateWindow();
}

void TFormEnterCash::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not wipe what the user has entered.
    if (!AEvent->spontaneous())
        RunCommand([this] { FormShow(); });
}

void TFormEnterCash::done(int AResult)
{
    // FormClose runs before the base class hides the window, and goes through RunCommand like the
    // other handlers.
    RunCommand([this] { FormClose(); });
    QDialog::done(AResult);
}

void TFormEnterCash::ShowCashBalance()
{
    TTableCursor &p = *DataModulePortfolo->FDTablePORTFOLIOS;
    // An inactive or empty portfolios cursor clears the label instead of reading a field.
    DBTextCashBalance->setText(p.Active() && !p.IsEmpty() ? p.FieldByName(ColumnNames::CASH).DisplayText() : QString());
}

void TFormEnterCash::ShowNote(const QString &AText)
{
    MemoMessage->setPlainText(AText);
    MemoMessage->show();
}

void TFormEnterCash::FormShow()
{
    MemoMessage->hide();
    // Both Save buttons start disabled; only the exit handlers below turn them on, once the
    // amounts are valid.
    ButtonSaveDividend->setEnabled(false);
    ButtonSaveCash->setEnabled(false);
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePickerCash->setDate(QDate::currentDate());
    QStringList names;
    DataModulePortfolo->ListPortfolios(names, false);
    ComboBoxPortfolio->clear();
    ComboBoxPortfolio->addItems(names);
    TTableCursor &p = *DataModulePortfolo->FDTablePORTFOLIOS;
    if (p.Active() && !p.IsEmpty())
        ComboBoxPortfolio->setCurrentText(p.FieldByName(ColumnNames::PORTFOLIO_NAME).AsString());
    EditGross->setText(QStringLiteral("0.00"));
    EditTax->setText(QStringLiteral("0.00"));
    EditNet->setText(QStringLiteral("0.00"));
    EditReinvestmentShares->clear();
    // Brings the reinvestment widgets in line with the check box, which keeps its state between
    // showings, and sets the share count to "0".
    CheckBoxReinvestedClick();
    // Sold positions can receive dividends too.
    SetPositionFilter(0);
    ShowCashBalance();
}

void TFormEnterCash::FormClose()
{
    RecalculateCashBalances(*DataModulePortfolo);
    SetPositionFilter(ViewFilter ? ViewFilter() : 0);
}

void TFormEnterCash::ComboBoxPortfolioSelect()
{
    // Moving the portfolios cursor triggers DataChange, which refreshes the cash balance label.
    DataModulePortfolo->FDTablePORTFOLIOS->Locate(ColumnNames::PORTFOLIO_NAME, ComboBoxPortfolio->currentText());
}

void TFormEnterCash::CheckBoxReinvestedClick()
{
    const bool on = CheckBoxReinvested->isChecked();
    StaticTextReinvested->setVisible(on);
    EditReinvestmentShares->setVisible(on);
    // Without this the reinvestment could never be entered.
    EditReinvestmentShares->setEnabled(on);
    // The count is reset to "0" whenever the box is toggled, so unticking and ticking again
    // discards an entered number.
    EditReinvestmentShares->setText(QStringLiteral("0"));
}

void TFormEnterCash::EditGrossExit()
{
    MemoMessage->hide();
    TMoney gross, tax;
    // Text that does not parse counts as zero, which leaves every field as it is.
    if (!TryStrToMoney(EditGross->text(), gross))
        gross = TMoney();
    // Net is rewritten only when both gross and tax parse: gross "100" and tax "15" give net
    // "85.00" and enable Save; nothing here disables the button again.
    if (!gross.IsZero() && TryStrToMoney(EditTax->text(), tax)) {
        EditNet->setText(TwoDecimals(gross - tax));
        ButtonSaveDividend->setEnabled(true);
    }
}

void TFormEnterCash::EditNetExit()
{
    MemoMessage->hide();
    TMoney net, tax;
    if (!TryStrToMoney(EditNet->text(), net))
        net = TMoney();
    // The mirror of EditGrossExit: net "85" and tax "15" give gross "100.00".
    if (!net.IsZero() && TryStrToMoney(EditTax->text(), tax)) {
        EditGross->setText(TwoDecimals(net + tax));
        ButtonSaveDividend->setEnabled(true);
    }
}

void TFormEnterCash::EditDescriptionExit()
{
    MemoMessage->hide();
    TMoney amount;
    // Save needs a description and an amount that parses and is not zero; "0", "0.00" or "abc"
    // keep it off.
    ButtonSaveCash->setEnabled(!EditDescription->text().isEmpty() && TryStrToMoney(EditCashAmount->text(), amount) && !amount.IsZero());
}

void TFormEnterCash::ButtonSaveDividendClick()
{
    // The button is disabled before posting, so the same figures cannot be posted twice without a
    // new edit of gross, tax, net or shares.
    ButtonSaveDividend->setEnabled(false);
    TDividendEntry entry;
    entry.Kind = ComboBoxTransaction->currentText();
    entry.Date = DateTimePicker1->date();
    entry.Gross = StrToMoney(EditGross->text());
    entry.Tax = StrToMoney(EditTax->text());
    entry.Net = StrToMoney(EditNet->text());
    double shares = 0;
    // A share count that does not parse leaves ReinvestedShares at the entry's default.
    if (TryStrToFloat(EditReinvestmentShares->text(), shares))
        entry.ReinvestedShares = shares;
    // If PostDividend throws, the fields below keep their values and no note is shown.
    PostDividend(entry);
    if (entry.ReinvestedShares != 0)
        EditReinvestmentShares->setText(QStringLiteral("0"));
    EditGross->setText(QStringLiteral("0.00"));
    EditTax->setText(QStringLiteral("0.00"));
    EditNet->setText(QStringLiteral("0.00"));
    ShowNote(SavedOkay);
}

void TFormEnterCash::ButtonSaveCashClick()
{
    ButtonSaveCash->setEnabled(false);
    TCashEntry entry;
    entry.Amount = StrToMoney(EditCashAmount->text());
    entry.Date = DateTimePickerCash->date();
    entry.Description = EditDescription->text();
    // Index 0 of the cash kinds is the receipt; any other index posts as not a receipt.
    entry.Receipt = ComboBoxCashTransaction->currentIndex() == 0;
    PostCashItem(entry);
    // Resetting the amount fires textChanged, so EditDescriptionExit runs and keeps Save off until
    // a new non-zero amount is typed; the description and date stay for the next entry.
    EditCashAmount->setText(QStringLiteral("0.00"));
    ShowNote(ComboBoxCashTransaction->currentText() + SavedOkay);
}

void TFormEnterCash::ButtonCancelClick()
{
    // close() reaches done, so closing here runs FormClose like every other way out.
    close();
}
