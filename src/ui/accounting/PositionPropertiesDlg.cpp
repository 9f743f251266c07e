/*
 * Edits the position the positions table is on, writing each change as it is made through its own
 * handler; Close only ends the dialog. FormShow fills the portfolio list, the labels and the
 * price-update box from the current rows, and remembers the position's investment type. The
 * price-update handler passes that remembered value on. The rename and move handlers compare with
 * the stored values first, so an unchanged entry does nothing. Every handler is run through
 * RunCommand.
 */
#include "PositionPropertiesDlg.h"
#include "accounting/PositionMaintenance.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "base/MessageService.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Reads a field of the cursor's current row, or an empty string when the cursor is inactive or has
// no rows, so callers can compare and show it without a separate check.
QString CurrentText(TTableCursor &ACursor, const char *AField)
{
    return ACursor.Active() && !ACursor.IsEmpty() ? ACursor.FieldByName(QLatin1String(AField)).AsString() : QString();
}
}

TFormPositionProperties::TFormPositionProperties(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormPositionProperties"));
    setWindowTitle(QStringLiteral("Position properties"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    DBTextPortfolio = new QLabel;
    DBTextPortfolio->setObjectName(QStringLiteral("DBTextPortfolio"));
    form->addRow(QStringLiteral("Portfolio"), DBTextPortfolio);
    ComboBoxPortfolio = new QComboBox;
    ComboBoxPortfolio->setObjectName(QStringLiteral("ComboBoxPortfolio"));
    form->addRow(QStringLiteral("Move Position to Portfolio"), ComboBoxPortfolio);
    DBTextSymbol = new QLabel;
    DBTextSymbol->setObjectName(QStringLiteral("DBTextSymbol"));
    ButtonChangeSymbol = new QPushButton(QStringLiteral("Change Symbol"));
    ButtonChangeSymbol->setObjectName(QStringLiteral("ButtonChangeSymbol"));
    ButtonChangeSymbol->setAutoDefault(false);
    auto *symbolRow = new QHBoxLayout;
    symbolRow->addWidget(DBTextSymbol, 1);
    symbolRow->addWidget(ButtonChangeSymbol);
    form->addRow(QStringLiteral("Symbol (TIDM)"), symbolRow);
    DBEditName = new QLineEdit;
    DBEditName->setObjectName(QStringLiteral("DBEditName"));
    DBEditName->setMaxLength(40);
    DBEditName->setMinimumWidth(DBEditName->fontMetrics().averageCharWidth() * 50);
    form->addRow(QStringLiteral("Name"), DBEditName);
    CheckBoxUpdatePrices = new QCheckBox(QStringLiteral("Update Prices for this Position"));
    CheckBoxUpdatePrices->setObjectName(QStringLiteral("CheckBoxUpdatePrices"));
    form->addRow(QString(), CheckBoxUpdatePrices);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonClose = new QPushButton(QStringLiteral("Close"));
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setAutoDefault(false);
    buttons->addWidget(ButtonClose);
    layout->addLayout(buttons);

    // toggled also fires when FormShow calls setChecked, which is why the handler checks FLoading.
    connect(CheckBoxUpdatePrices, &QCheckBox::toggled, this, [this] { RunCommand([this] { CheckBoxUpdatePricesClick(); }); });
    connect(ButtonChangeSymbol, &QPushButton::clicked, this, [this] { RunCommand([this] { ButtonChangeSymbolClick(); }); });
    // activated fires only on a user's choice, so the setCurrentText calls in FormShow and in the
    // move handler do not start another move.
    connect(ComboBoxPortfolio, &QComboBox::activated, this, [this] { RunCommand([this] { ComboBoxPortfolioChange(); }); });
    connect(DBEditName, &QLineEdit::editingFinished, this, [this] { RunCommand([this] { DBEditNameExit(); }); });
    // Close and the cancel key both end with the OK result.
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::rejected, this, [this] { setResult(QDialog::Accepted); });
}

void TFormPositionProperties::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!AEvent->spontaneous())
        RunCommand([this] { FormShow(); });
}

void TFormPositionProperties::ShowPosition()
{
    DBTextPortfolio->setText(CurrentText(DataModulePortfolo->Portfolios(), "PORTFOLIO_NAME"));
    DBTextSymbol->setText(CurrentText(DataModulePortfolo->Positions(), "SYMBOL_"));
    DBEditName->setText(CurrentText(DataModulePortfolo->Positions(), "STOCK_NAME"));
}

void TFormPositionProperties::FormShow()
{
    // Stays true to the end of this method: FPositionInvestmentType is set only after setChecked,
    // so a write during filling would pass the previous position's value.
    FLoading = true;
    QStringList names;
    DataModulePortfolo->ListPortfolios(names, false);
    ComboBoxPortfolio->clear();
    ComboBoxPortfolio->addItems(names);
    ComboBoxPortfolio->setCurrentText(CurrentText(DataModulePortfolo->Portfolios(), "PORTFOLIO_NAME"));
    ShowPosition();
    // With no position row the type falls back to InvestmentTypeUnknown, and both the box and the
    // remembered type are derived from that.
    const int stored = DataModulePortfolo->Positions().Active() && !DataModulePortfolo->Positions().IsEmpty()
        ? DataModulePortfolo->Positions().FieldByName(ColumnNames::INVESTMENT_TYPE).AsInteger()
        : InvestmentTypeUnknown;
    CheckBoxUpdatePrices->setChecked(PriceUpdatesOn(stored));
    FPositionInvestmentType = RememberedInvestmentType(stored);
    FLoading = false;
}

void TFormPositionProperties::CheckBoxUpdatePricesClick()
{
    if (FLoading)
        return;
    SetPositionPriceUpdates(CheckBoxUpdatePrices->isChecked(), FPositionInvestmentType);
}

void TFormPositionProperties::DBEditNameExit()
{
    // Fires on Enter and on leaving the field; an empty table or a name equal to the stored one
    // writes nothing.
    if (DataModulePortfolo->Positions().IsEmpty() || DBEditName->text() == CurrentText(DataModulePortfolo->Positions(), "STOCK_NAME"))
        return;
    SetPositionName(DBEditName->text());
}

void TFormPositionProperties::ButtonChangeSymbolClick()
{
    if (DataModulePortfolo->Positions().IsEmpty())
        return;
    const QString old = CurrentText(DataModulePortfolo->Positions(), "SYMBOL_");
    QString answer = old;
    // When the query is cancelled the old symbol is restored, and ChangePositionSymbol is still
    // called, with the unchanged symbol.
    if (!Messages().InputQuery(QStringLiteral("Enter new Symbol"), QStringLiteral("New Symbol"), answer))
        answer = old;
    ChangePositionSymbol(answer);
    ShowPosition();
}

void TFormPositionProperties::ComboBoxPortfolioChange()
{
    const QString target = ComboBoxPortfolio->currentText();
    const QString current = CurrentText(DataModulePortfolo->Portfolios(), "PORTFOLIO_NAME");
    // Picking the portfolio the position is already in, an empty entry, or having no position does
    // nothing.
    if (target.isEmpty() || target == current || DataModulePortfolo->Positions().IsEmpty())
        return;
    if (Messages().MessageDlg(QStringLiteral("Confirm move ") + CurrentText(DataModulePortfolo->Positions(), "STOCK_NAME") + QStringLiteral(" to ") + target,
                              TMsgDlgType::Information, mbYes | mbCancel) != mrYes)
        return;
    const TPositionMove moved = MovePosition(target);
    // AlreadyHeld puts the list back on the current portfolio; only Moved refreshes totals, and
    // any other result leaves the list on the chosen name.
    if (moved == TPositionMove::AlreadyHeld)
        ComboBoxPortfolio->setCurrentText(current);
    if (moved == TPositionMove::Moved && UpdateTotals)
        UpdateTotals();
    // Refreshes the labels from the current rows after every move result, not only after a
    // successful move.
    ShowPosition();
}
