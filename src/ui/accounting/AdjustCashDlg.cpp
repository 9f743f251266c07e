/*
 * A dialog that sets one portfolio's cash balance to a figure the user types. Showing it runs
 * FormShow, which fills the portfolio list and shows the balance of the record the shared
 * Portfolios cursor is on. Choosing another portfolio moves that shared cursor, so the balance
 * shown and the save check always refer to the cursor's current record. Each edit re-checks
 * whether Save may be pressed. Save posts the figure dated today and closes the dialog with the
 * result of that posting. Each handler runs inside RunCommand.
 */
#include "AdjustCashDlg.h"
#include "accounting/CashPosting.h"
#include "accounting/TransactionPosting.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "store/Helpers.h"
#include "base/MessageService.h"
#include "base/NumberFormat.h"
#include "ui/base/EntryDialog.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Reads the cash of whichever record the shared Portfolios cursor is on; the prefill and the save
// check both compare against this value.
TMoney PortfolioCash() { return CurrencyOrZero(DataModulePortfolo->Portfolios().FieldByName(ColumnNames::CASH)); }
}

TFormAdjustCash::TFormAdjustCash(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormAdjustCash"));
    setWindowTitle(QStringLiteral("Adjust Cash balance"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ComboBoxPortfolio = new QComboBox;
    ComboBoxPortfolio->setObjectName(QStringLiteral("ComboBoxPortfolio"));
    form->addRow(QStringLiteral("Portfolio"), ComboBoxPortfolio);
    DBTextCashBalance = new QLabel;
    DBTextCashBalance->setObjectName(QStringLiteral("DBTextCashBalance"));
    form->addRow(QStringLiteral("Old balance"), DBTextCashBalance);
    EditCashAmount = new QLineEdit;
    EditCashAmount->setObjectName(QStringLiteral("EditCashAmount"));
    form->addRow(QStringLiteral("New Cash Balance"), EditCashAmount);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonSaveCash = new QPushButton(QStringLiteral("Save"));
    ButtonSaveCash->setObjectName(QStringLiteral("ButtonSaveCash"));
    ButtonSaveCash->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonSaveCash);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);

    // QComboBox::activated fires only on a user choice, so the setCurrentText call in FormShow
    // does not move the cursor again.
    connect(ComboBoxPortfolio, &QComboBox::activated, this, [this] { RunCommand([this] { ComboBoxPortfolioSelect(); }); });
    connect(EditCashAmount, &QLineEdit::textChanged, this, [this] { RunCommand([this] { EditCashAmountChange(); }); });
    connect(ButtonSaveCash, &QPushButton::clicked, this, [this] { RunCommand([this] { ButtonSaveCashClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    PrepareEntryDialog(this, ButtonSaveCash);
}

void TFormAdjustCash::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Spontaneous shows come from the window system, for example restoring the dialog after it was
    // minimised; skipping them keeps a typed figure from being reset.
    if (!AEvent->spontaneous())
        RunCommand([this] { FormShow(); });
}

void TFormAdjustCash::ShowBalance()
{
    DBTextCashBalance->setText(DataModulePortfolo->Portfolios().FieldByName(ColumnNames::CASH).DisplayText());
    // Prefills the old balance, so Save has nothing to post until the user changes the figure.
    EditCashAmount->setText(MoneyText(PortfolioCash()));
    ButtonSaveCash->setEnabled(false);
}

void TFormAdjustCash::FormShow()
{
    QStringList names;
    DataModulePortfolo->ListPortfolios(names, false);
    ComboBoxPortfolio->clear();
    ComboBoxPortfolio->addItems(names);
    // With no portfolios the list stays empty, no balance is shown and the save check keeps Save
    // disabled.
    if (DataModulePortfolo->Portfolios().IsEmpty())
        return;
    // The list follows the cursor's current portfolio rather than the first name in the list.
    ComboBoxPortfolio->setCurrentText(DataModulePortfolo->Portfolios().FieldByName(ColumnNames::PORTFOLIO_NAME).AsString());
    ShowBalance();
    EditCashAmount->setFocus();
}

void TFormAdjustCash::ComboBoxPortfolioSelect()
{
    // An unknown name leaves the cursor and the displayed balance unchanged.
    if (DataModulePortfolo->Portfolios().Locate(ColumnNames::PORTFOLIO_NAME, ComboBoxPortfolio->currentText()))
        ShowBalance();
}

void TFormAdjustCash::EditCashAmountChange()
{
    TMoney value;
    // Save is enabled only for a non-empty figure that parses and differs from the stored balance;
    // with a stored balance of 100.00, "100" keeps it off, "100.5" turns it on and "abc" keeps it
    // off.
    ButtonSaveCash->setEnabled(!DataModulePortfolo->Portfolios().IsEmpty() && !EditCashAmount->text().isEmpty()
                               && TryStrToMoney(EditCashAmount->text(), value) && value != PortfolioCash());
}

void TFormAdjustCash::ButtonSaveCashClick()
{
    // Disabling first keeps a repeated click from posting a second time.
    ButtonSaveCash->setEnabled(false);
    // The text already passed TryStrToMoney when Save was enabled.
    const TMoney balance = StrToMoney(EditCashAmount->text());
    // The adjustment is dated today, and the dialog closes with mrOk only if AdjustCashBalance
    // reports success.
    done(AdjustCashBalance(balance, QDate::currentDate()) ? mrOk : mrCancel);
}
