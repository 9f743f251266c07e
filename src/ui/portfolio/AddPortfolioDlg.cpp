/*
 * Builds and runs the dialog that names a portfolio and sets its currency and optional default
 * exchange. ShowPortfolioDialog creates one dialog per use, sets the add/edit flag and the local
 * currency, runs it modally and then deletes it. Each showing refills the controls in FormShow,
 * either from the add defaults or from the row the portfolio cursor stands on. OK passes the three
 * texts to SavePortfolio and closes the dialog only when that returns true, so a refused entry
 * stays on screen to be corrected.
 */
#include "AddPortfolioDlg.h"
#include "ui/base/InfoMemo.h"
#include "ui/base/EntryDialog.h"
#include "ui/base/UiHelpers.h"
#include "options/Preferences.h"
#include "portfolio/CurrencyCodes.h"
#include "portfolio/PortfolioEditor.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


TFormAddPortfolio::TFormAddPortfolio(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormAddPortfolio"));
    setWindowTitle(QStringLiteral("Add/Edit a Portfolio"));
    auto *layout = new QVBoxLayout(this);

    auto *nameLabel = new QLabel(QStringLiteral("Enter a name for this Portfolio"), this);
    EditPName = new QLineEdit(QStringLiteral("My Portfolio"), this);
    EditPName->setObjectName(QStringLiteral("EditPName"));
    EditPName->setMaxLength(30);
    nameLabel->setBuddy(EditPName);
    layout->addWidget(nameLabel);
    layout->addWidget(EditPName);

    auto *currencyLabel = new QLabel(QStringLiteral("Select the Currency Code for this Portfolio"), this);
    ComboBoxDefaultCurrency = new QComboBox(this);
    ComboBoxDefaultCurrency->setObjectName(QStringLiteral("ComboBoxDefaultCurrency"));
    // The list is filled only here; the currency preselected below is replaced on every showing by
    // FormShow.
    ComboBoxDefaultCurrency->addItems(CurrencyCodes());
    ComboBoxDefaultCurrency->setCurrentText(QString::fromLatin1(DefaultCurrencyCode()));
    currencyLabel->setBuddy(ComboBoxDefaultCurrency);
    layout->addWidget(currencyLabel);
    layout->addWidget(ComboBoxDefaultCurrency, 0, Qt::AlignLeft);
    layout->addWidget(InfoMemo(QStringLiteral(
        "Enter the currency in which you trade stocks in this portfolio. \n\n"
        "Normally this will be your local currency.\n\n"
        "If you hold forerign stocks in this portfolio then their market value \n"
        "(price x quanty) will be converted and displayed in the portfolio \n"
        "currency.\n\n"
        "Currency conversion is only supported for the major currencies. \n"
        "Other currencies are not converted."), 170, this));
    StaticTextWikkiCurrency = LinkText(QStringLiteral("See the Wiki for Help and an explanation of Currency handling"), this);
    StaticTextWikkiCurrency->setObjectName(QStringLiteral("StaticTextWikkiCurrency"));
    layout->addWidget(StaticTextWikkiCurrency);

    auto *exchangeLabel = new QLabel(QStringLiteral("Default Stock Exchange (optional, deprocated)"), this);
    ComboBoxExchange = new QComboBox(this);
    ComboBoxExchange->setObjectName(QStringLiteral("ComboBoxExchange"));
    // Editable so that an exchange outside the list can be typed; NoInsert keeps typed text out of
    // the item list, which FormShow rebuilds anyway.
    ComboBoxExchange->setEditable(true);
    ComboBoxExchange->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxExchange->setMinimumWidth(160);
    exchangeLabel->setBuddy(ComboBoxExchange);
    layout->addWidget(exchangeLabel);
    layout->addWidget(ComboBoxExchange, 0, Qt::AlignLeft);
    layout->addWidget(InfoMemo(QStringLiteral(
        "With a default exchange set (not recommended) a ticker may be entered without its exchange "
        "suffix: for example BAT instead of BAT.L for British American Tobacco on the London Stock "
        "Exchange."), 70, this));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    // The dialog cannot be resized: it is fixed at the layout's preferred size, widened to at
    // least 480 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(480, 0)));

    connect(ButtonOK, &QPushButton::clicked, this, &TFormAddPortfolio::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    PrepareEntryDialog(this, ButtonOK);
    // The link opens only when a help address exists; FormShow also hides the label in that case,
    // so this check covers a click while the address is empty.
    connect(StaticTextWikkiCurrency, &QLabel::linkActivated, this, [] {
        if (!CurrencyHelpAddress().isEmpty())
            OpenURL(CurrencyHelpAddress());
    });
}

void TFormAddPortfolio::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Refills the controls each time the dialog appears, after the base class has shown it.
    RunCommand([this] { FormShow(); });
}

void TFormAddPortfolio::FormShow()
{
    // Without a maker site the link would lead nowhere.
    StaticTextWikkiCurrency->setVisible(!CurrencyHelpAddress().isEmpty());
    // The exchange list is rebuilt and its text cleared on every showing, so no exchange from an
    // earlier use survives when the edited portfolio has none.
    ComboBoxExchange->clear();
    ComboBoxExchange->addItems(ExchangeListEntries());
    ComboBoxExchange->setEditText(QString());
    // Dereferences the data module's portfolio table cursor, so both must exist before the dialog
    // is shown.
    TTableCursor &portfolios = *DataModulePortfolo->FDTablePORTFOLIOS;
    if (FIsNewPortfolio) {
        EditPName->setText(QStringLiteral("My Portfolio"));
        // findText returns -1 for a code not in the list, and index -1 leaves the combo with no
        // selection, so currentText is then empty.
        ComboBoxDefaultCurrency->setCurrentIndex(ComboBoxDefaultCurrency->findText(FLocalCurrencyCode));
    } else if (portfolios.Active() && !portfolios.IsEmpty()) {
        // Edit mode reads the current cursor row; with the table closed or empty, the name and
        // currency keep whatever they showed before, and only the exchange is blank.
        EditPName->setText(portfolios.FieldByName(ColumnNames::PORTFOLIO_NAME).AsString());
        ComboBoxExchange->setEditText(portfolios.FieldByName(ColumnNames::DEFAULT_EXCHANGE).AsString());
        ComboBoxDefaultCurrency->setCurrentIndex(
            ComboBoxDefaultCurrency->findText(portfolios.FieldByName(ColumnNames::CURRENCY_CODE).AsString()));
    }
    // Selecting the name lets the first keystroke replace it.
    EditPName->selectAll();
    EditPName->setFocus();
}

void TFormAddPortfolio::ButtonOKClick()
{
    // The exchange is taken as typed, so text matching no list entry is passed on unchanged.
    const TPortfolioInput input{ EditPName->text(), ComboBoxDefaultCurrency->currentText(), ComboBoxExchange->currentText() };
    bool saved = false;
    // saved is set only inside the lambda, so it stays false unless SavePortfolio actually returns
    // true.
    RunCommand([&] { saved = SavePortfolio(FIsNewPortfolio, input); });
    // Any other outcome leaves the dialog open with the entries intact.
    if (saved)
        done(mrOk);
}

int ShowPortfolioDialog(bool AIsNewPortfolio, const QString &ALocalCurrencyCode)
{
    // The QPointer turns null if the dialog is destroyed during exec, for example together with
    // its parent, so the delete below then does nothing instead of freeing it twice.
    QPointer<TFormAddPortfolio> dialog = new TFormAddPortfolio(MainFormWidget());
    dialog->FIsNewPortfolio = AIsNewPortfolio;
    dialog->FLocalCurrencyCode = ALocalCurrencyCode;
    const int result = ModalResultOf(dialog->exec());
    delete dialog;
    return result;
}
