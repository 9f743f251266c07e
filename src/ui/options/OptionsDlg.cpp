/*
 * Builds the options dialog with View, Currency, Capital Gains and News links pages. When shown it
 * loads the controls from Preferences, the settings and the callbacks; on Apply it gathers every
 * control into a TOptionsChoice for ApplyOptions. Apply starts disabled on each showing and is
 * enabled by user changes through EnableApply, or at once when the dialog was opened by
 * ShowToConfirm. News links are edited as two-column rows, which NewsLinkLines and
 * SetNewsLinkLines turn into and from "name=address" lines, with names kept unique. A close other
 * than OK puts the preference-backed controls back to Preferences.
 */
#include "OptionsDlg.h"
#include "ui/base/RadioGroup.h"
#include "ui/base/InfoMemo.h"
#include "ui/base/UiHelpers.h"
#include "options/Preferences.h"
#include "portfolio/CurrencyCodes.h"
#include "base/ErrorReport.h"
#include "store/Settings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// The first dialog made registers itself here; the destructor clears it only when it is that one.
TFormOptions *FormOptions = nullptr;


TFormOptions::TFormOptions(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormOptions"));
    setWindowTitle(QStringLiteral("Options"));
    auto *layout = new QVBoxLayout(this);

    PageControlOptions = new QTabWidget(this);
    PageControlOptions->setObjectName(QStringLiteral("PageControlOptions"));
    layout->addWidget(PageControlOptions);

    // View
    TabSheetView = new QWidget;
    TabSheetView->setObjectName(QStringLiteral("TabSheetView"));
    {
        auto *page = new QVBoxLayout(TabSheetView);
        // The order of the items is the index stored in Preferences().ViewFilter and read back by
        // ShowChoices.
        RadioGroupFilter = new TRadioGroup(QStringLiteral("Filter records"),
                                           { QStringLiteral("View All positions"),
                                             QStringLiteral("Hide sold positions (Current holding = 0)"),
                                             QStringLiteral("Show sold positions (Current holding = 0)"),
                                             QStringLiteral("Show positions with Realised gains/losses") },
                                           TabSheetView);
        RadioGroupFilter->setObjectName(QStringLiteral("RadioGroupFilter"));
        page->addWidget(RadioGroupFilter);
        CheckBoxCheckUpdates = new QCheckBox(QStringLiteral("Check for updates at startup"), TabSheetView);
        CheckBoxCheckUpdates->setObjectName(QStringLiteral("CheckBoxCheckUpdates"));
        CheckBoxCheckUpdates->setLayoutDirection(Qt::RightToLeft);   // text left of the box
        page->addWidget(CheckBoxCheckUpdates, 0, Qt::AlignLeft);
        CheckBoxTargetAlerts = new QCheckBox(QStringLiteral("Tell me when a price target is reached"), TabSheetView);
        CheckBoxTargetAlerts->setObjectName(QStringLiteral("CheckBoxTargetAlerts"));
        CheckBoxTargetAlerts->setLayoutDirection(Qt::RightToLeft);
        page->addWidget(CheckBoxTargetAlerts, 0, Qt::AlignLeft);
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(QStringLiteral("Index of Stock Positions"), TabSheetView);
        // Index 1 means positions are indexed by stock name; FormShow and ButtonApplyClick both
        // rely on this item order.
        ComboBoxPositionIndex = new QComboBox(TabSheetView);
        ComboBoxPositionIndex->setObjectName(QStringLiteral("ComboBoxPositionIndex"));
        ComboBoxPositionIndex->addItems({ QStringLiteral("TIDM ticker"), QStringLiteral("Stock Name") });
        label->setBuddy(ComboBoxPositionIndex);
        auto *note = new QLabel(QStringLiteral("Applies from next program start"), TabSheetView);
        note->setObjectName(QStringLiteral("LabelIndexNote"));
        // Shown greyed out as a note, not as a control.
        note->setEnabled(false);
        row->addWidget(label);
        row->addWidget(ComboBoxPositionIndex);
        row->addWidget(note);
        row->addStretch();
        page->addLayout(row);
        auto *staleRow = new QHBoxLayout;
        auto *staleLabel = new QLabel(QStringLiteral("Mark prices not updated for more than"), TabSheetView);
        SpinEditStalePriceDays = new QSpinBox(TabSheetView);
        SpinEditStalePriceDays->setObjectName(QStringLiteral("SpinEditStalePriceDays"));
        // The lower limit is one day; the upper limit is the preferences' own maximum.
        SpinEditStalePriceDays->setRange(1, TPreferences::MaxStalePriceDays);
        SpinEditStalePriceDays->setSuffix(QStringLiteral(" days"));
        staleLabel->setBuddy(SpinEditStalePriceDays);
        staleRow->addWidget(staleLabel);
        staleRow->addWidget(SpinEditStalePriceDays);
        staleRow->addStretch();
        page->addLayout(staleRow);
        page->addStretch();
    }
    PageControlOptions->addTab(TabSheetView, QStringLiteral("View"));

    // Currency
    TabSheetCurrency = new QWidget;
    TabSheetCurrency->setObjectName(QStringLiteral("TabSheetCurrency"));
    {
        auto *page = new QVBoxLayout(TabSheetCurrency);
        auto *label = new QLabel(QStringLiteral("Please select your local Currency Code"), TabSheetCurrency);
        page->addWidget(label);
        ComboBoxDefaultCurrency = new QComboBox(TabSheetCurrency);
        ComboBoxDefaultCurrency->setObjectName(QStringLiteral("ComboBoxDefaultCurrency"));
        ComboBoxDefaultCurrency->addItems(CurrencyCodes());
        // Only a starting value; FormShow replaces it with the local currency code on each
        // showing.
        ComboBoxDefaultCurrency->setCurrentText(QString::fromLatin1(DefaultCurrencyCode()));
        label->setBuddy(ComboBoxDefaultCurrency);
        page->addWidget(ComboBoxDefaultCurrency, 0, Qt::AlignLeft);
        page->addWidget(InfoMemo(QStringLiteral(
            "Your local currency is the currency in which the total value of all your portfolios is shown. "
            "Normally this is the currency of the country where you live and pay your taxes.\n\n"
            "If you are taxed in more than one country, keep a separate copy of this program for each "
            "country."), 110, TabSheetCurrency));
        // The link opens help through OnShowCurrencyHelp when it is set, otherwise the help
        // address if there is one.
        StaticTextWikkiCurrency = LinkText(QStringLiteral("See the Wiki for Help and an explanation of Currency handling"),
                                           TabSheetCurrency);
        StaticTextWikkiCurrency->setObjectName(QStringLiteral("StaticTextWikkiCurrency"));
        page->addWidget(StaticTextWikkiCurrency);
    }
    PageControlOptions->addTab(TabSheetCurrency, QStringLiteral("Currency"));

    // Capital gains
    TabSheetCapitalGains = new QWidget;
    TabSheetCapitalGains->setObjectName(QStringLiteral("TabSheetCapitalGains"));
    {
        auto *page = new QVBoxLayout(TabSheetCapitalGains);
        page->addWidget(InfoMemo(QStringLiteral(
            "When part of a holding is sold, the shares sold and their cost are selected by one of the "
            "methods below. Choose the method that the tax law which applies to you requires."),
            70, TabSheetCapitalGains));
        // As with the filter, the order of the items is the index stored as CapitalGainMethod.
        RadioGroupCGCalc = new TRadioGroup(QStringLiteral("Capital Gain Sold Shares selection"),
                                           { QStringLiteral("First bought First sold (FIFO)"),
                                             QStringLiteral("Last bought First sold (LIFO)"),
                                             QStringLiteral("Pooled cost (average cost price)"),
                                             QStringLiteral("Pooled cost, 30 days LIFO (UK method)") },
                                           TabSheetCapitalGains);
        RadioGroupCGCalc->setObjectName(QStringLiteral("RadioGroupCGCalc"));
        page->addWidget(RadioGroupCGCalc);
    }
    PageControlOptions->addTab(TabSheetCapitalGains, QStringLiteral("Capital Gains"));

    // News links
    TabSheetNewsLinks = new QWidget;
    TabSheetNewsLinks->setObjectName(QStringLiteral("TabSheetNewsLinks"));
    {
        auto *page = new QVBoxLayout(TabSheetNewsLinks);
        // Starts with no rows; column 0 holds a link's name and column 1 its address, which
        // NewsLinkLines joins as "name=address".
        ValueListEditorNewsLinks = new QTableWidget(0, 2, TabSheetNewsLinks);
        ValueListEditorNewsLinks->setObjectName(QStringLiteral("ValueListEditorNewsLinks"));
        ValueListEditorNewsLinks->setHorizontalHeaderLabels({ QStringLiteral("Description"), QStringLiteral("URL") });
        ValueListEditorNewsLinks->setColumnWidth(0, 160);
        ValueListEditorNewsLinks->setColumnWidth(1, 341);
        ValueListEditorNewsLinks->horizontalHeader()->setStretchLastSection(true);
        ValueListEditorNewsLinks->verticalHeader()->hide();
        ValueListEditorNewsLinks->setSelectionBehavior(QAbstractItemView::SelectRows);
        ValueListEditorNewsLinks->setSelectionMode(QAbstractItemView::SingleSelection);
        page->addWidget(ValueListEditorNewsLinks);
        auto *row = new QHBoxLayout;
        ButtonAddNewsLink = new QPushButton(QStringLiteral("Add link"), TabSheetNewsLinks);
        ButtonAddNewsLink->setObjectName(QStringLiteral("ButtonAddNewsLink"));
        ButtonDeleteNewsLink = new QPushButton(QStringLiteral("Delete link"), TabSheetNewsLinks);
        ButtonDeleteNewsLink->setObjectName(QStringLiteral("ButtonDeleteNewsLink"));
        row->addWidget(ButtonAddNewsLink);
        row->addWidget(ButtonDeleteNewsLink);
        row->addStretch();
        page->addLayout(row);
    }
    PageControlOptions->addTab(TabSheetNewsLinks, QStringLiteral("News links"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonApply = new QPushButton(QStringLiteral("Apply changes"), this);
    ButtonApply->setObjectName(QStringLiteral("ButtonApply"));
    // The default button, so Enter on any page applies while Apply is enabled.
    ButtonApply->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(ButtonApply);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    resize(560, 420);

    // Each of these enables Apply; the choices are read from the controls only when Apply is
    // clicked.
    connect(RadioGroupFilter, &TRadioGroup::Clicked, this, &TFormOptions::EnableApply);
    connect(CheckBoxCheckUpdates, &QCheckBox::clicked, this, &TFormOptions::EnableApply);
    connect(CheckBoxTargetAlerts, &QCheckBox::clicked, this, &TFormOptions::EnableApply);
    connect(ComboBoxPositionIndex, qOverload<int>(&QComboBox::activated), this, &TFormOptions::EnableApply);
    // valueChanged also fires on programmatic changes, which is why ShowChoices blocks the spin
    // box.
    connect(SpinEditStalePriceDays, &QSpinBox::valueChanged, this, &TFormOptions::EnableApply);
    connect(RadioGroupCGCalc, &TRadioGroup::Clicked, this, &TFormOptions::EnableApply);
    // currentIndexChanged also fires when FormShow selects the local currency; FormShow resets
    // Apply afterwards.
    connect(ComboBoxDefaultCurrency, &QComboBox::currentIndexChanged, this, &TFormOptions::EnableApply);
    // Table edits pass the name check in NewsLinksEdited before they count as a change.
    connect(ValueListEditorNewsLinks, &QTableWidget::itemChanged, this, &TFormOptions::NewsLinksEdited);
    connect(ButtonAddNewsLink, &QPushButton::clicked, this, &TFormOptions::ButtonAddNewsLinkClick);
    connect(ButtonDeleteNewsLink, &QPushButton::clicked, this, &TFormOptions::ButtonDeleteNewsLinkClick);
    connect(ButtonApply, &QPushButton::clicked, this, &TFormOptions::ButtonApplyClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(StaticTextWikkiCurrency, &QLabel::linkActivated, this, [this] {
        if (OnShowCurrencyHelp)
            OnShowCurrencyHelp();
        else if (!CurrencyHelpAddress().isEmpty())
            OpenURL(CurrencyHelpAddress());
    });

    // The controls start at the current preferences even before the first showing.
    ShowChoices();
    if (!FormOptions)
        FormOptions = this;
}

TFormOptions::~TFormOptions()
{
    if (FormOptions == this)
        FormOptions = nullptr;
}

// Only the filter, capital gain method, update check and stale-price days come from Preferences
// here; FormShow loads the other controls.
void TFormOptions::ShowChoices()
{
    const TPreferences &p = Preferences();
    RadioGroupFilter->SetItemIndex(p.ViewFilter);
    RadioGroupCGCalc->SetItemIndex(p.CapitalGainMethod);
    CheckBoxCheckUpdates->setChecked(p.CheckUpdates);
    // The blocker lasts to the end of the function, keeping setValue from enabling Apply.
    const QSignalBlocker quiet(SpinEditStalePriceDays);
    SpinEditStalePriceDays->setValue(p.StalePriceDays);
}

void TFormOptions::SetViewFilter(int AIndex)
{
    // Both the preference and the control change, so the control shows the new value without a
    // FormShow.
    Preferences().ViewFilter = AIndex;
    RadioGroupFilter->SetItemIndex(AIndex);
}

void TFormOptions::SetCGCalc(int AIndex)
{
    Preferences().CapitalGainMethod = AIndex;
    RadioGroupCGCalc->SetItemIndex(AIndex);
}

void TFormOptions::SetCheckUpdates(bool AValue)
{
    Preferences().CheckUpdates = AValue;
    CheckBoxCheckUpdates->setChecked(AValue);
}

int TFormOptions::ShowToConfirm(QWidget *APage)
{
    // FormShow then leaves Apply enabled, so the shown choices can be confirmed unchanged;
    // FormShow clears the flag again.
    FConfirmOnShow = true;
    return ShowModalOnPage(APage);
}

int TFormOptions::ShowModalOnPage(QWidget *APage)
{
    // A null page keeps whichever page was current.
    if (APage)
        PageControlOptions->setCurrentWidget(APage);
    return ModalResultOf(exec());
}

void TFormOptions::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Unlike the browser dialogs there is no guard: every showing reloads all controls from the
    // stored values and drops unapplied edits.
    RunCommand([this] { FormShow(); });
}

void TFormOptions::FormShow()
{
    ShowChoices();
    const QString local = OnGetLocalCurrencyCode
        ? OnGetLocalCurrencyCode()
        : ReadSetting(SettingNames::Settings, SettingNames::LocalCurrencyCode, QString());
    // A code not in the list makes findText return -1, which leaves no currency selected and the
    // current text empty.
    ComboBoxDefaultCurrency->setCurrentIndex(ComboBoxDefaultCurrency->findText(local));

    QStringList lines;
    // The result seeds FNewsLinksChanged, which is handed to ApplyOptions as NewsLinksChanged;
    // later table edits set it true.
    FNewsLinksChanged = ReadNewsLinksWithDefaults(lines);
    SetNewsLinkLines(lines);

    ComboBoxPositionIndex->setCurrentIndex(PositionsIndexIsByStockName() ? 1 : 0);
    // Target alerts default to on when the setting is absent.
    CheckBoxTargetAlerts->setChecked(ReadSettingBool(SettingNames::Settings, SettingNames::TargetAlerts, true));
    // Set last, so the control changes made above, such as the currency index, do not leave Apply
    // enabled.
    ButtonApply->setEnabled(FConfirmOnShow);
    FConfirmOnShow = false;
}

void TFormOptions::ButtonApplyClick()
{
    TOptionsChoice choice;
    choice.ViewFilter = RadioGroupFilter->ItemIndex();
    choice.CheckUpdates = CheckBoxCheckUpdates->isChecked();
    choice.LocalCurrencyCode = ComboBoxDefaultCurrency->currentText();
    choice.CapitalGainMethod = RadioGroupCGCalc->ItemIndex();
    // Index 1 is "Stock Name" in the combo's item order.
    choice.IndexByStockName = ComboBoxPositionIndex->currentIndex() == 1;
    choice.NewsLinksChanged = FNewsLinksChanged;
    choice.NewsLinks = NewsLinkLines();
    choice.StalePriceDays = SpinEditStalePriceDays->value();
    choice.TargetAlerts = CheckBoxTargetAlerts->isChecked();
    // The dialog closes with mrOk only when RunCommand returns true; otherwise it stays open with
    // the choices kept.
    if (RunCommand([&] { ApplyOptions(choice, OnApplyLocalCurrencyCode); }))
        done(mrOk);
}

void TFormOptions::done(int AResult)
{
    // Controls outside ShowChoices (currency, links, index, alerts) are not reset here; FormShow
    // reloads them on the next showing.
    QDialog::done(AResult);
    // Choices left unapplied must not stay visible to the code that reads these controls.
    if (AResult != mrOk)
        ShowChoices();
}

void TFormOptions::EnableApply()
{
    // Apply stays enabled until the next FormShow sets it again.
    ButtonApply->setEnabled(true);
}

QStringList TFormOptions::NewsLinkLines() const
{
    QStringList lines;
    for (int row = 0; row < ValueListEditorNewsLinks->rowCount(); ++row) {
        const QTableWidgetItem *name = ValueListEditorNewsLinks->item(row, 0);
        const QTableWidgetItem *address = ValueListEditorNewsLinks->item(row, 1);
        // A missing cell counts as empty text. For example, the name Markets with address u gives
        // "Markets=u", and a row with no name gives "=u".
        lines << (name ? name->text() : QString()) + QLatin1Char('=') + (address ? address->text() : QString());
    }
    return lines;
}

void TFormOptions::SetNewsLinkLines(const QStringList &ALines)
{
    // Blocked so that filling the table is not taken as an edit.
    const QSignalBlocker quiet(ValueListEditorNewsLinks);
    ValueListEditorNewsLinks->setRowCount(0);
    for (const QString &line : ALines) {
        // Split at the first '=' only: "A=b=c" gives the name "A" and the address "b=c", and a
        // line without '=' is all name with an empty address.
        const int eq = line.indexOf(QLatin1Char('='));
        const int row = ValueListEditorNewsLinks->rowCount();
        ValueListEditorNewsLinks->insertRow(row);
        auto *name = new QTableWidgetItem(eq < 0 ? line : line.left(eq));
        // UserRole keeps the last accepted name, which NewsLinksEdited restores on a clash.
        name->setData(Qt::UserRole, name->text());
        ValueListEditorNewsLinks->setItem(row, 0, name);
        ValueListEditorNewsLinks->setItem(row, 1, new QTableWidgetItem(eq < 0 ? QString() : line.mid(eq + 1)));
    }
}

void TFormOptions::NewsLinksEdited(QTableWidgetItem *AItem)
{
    if (AItem->column() == 0) {
        // Names are unique: a name already used elsewhere goes back to what it was.
        const QString name = AItem->text().trimmed();
        for (int row = 0; row < ValueListEditorNewsLinks->rowCount(); ++row) {
            const QTableWidgetItem *other = ValueListEditorNewsLinks->item(row, 0);
            // Names are compared trimmed and case-insensitively, so " news " clashes with "News";
            // an empty name never clashes.
            if (row != AItem->row() && other && !name.isEmpty()
                && other->text().trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                // Blocked so the restoring setText does not call this method again.
                const QSignalBlocker quiet(ValueListEditorNewsLinks);
                AItem->setText(AItem->data(Qt::UserRole).toString());
                Messages().ShowMessage(QStringLiteral("A news link named %1 already exists").arg(name));
                return;
            }
        }
        const QSignalBlocker quiet(ValueListEditorNewsLinks);
        // The accepted text becomes the name to restore to next time; blocked because setData also
        // emits itemChanged.
        AItem->setData(Qt::UserRole, AItem->text());
    }
    // Address edits in column 1 need no check and come straight here.
    FNewsLinksChanged = true;
    EnableApply();
}

void TFormOptions::ButtonAddNewsLinkClick()
{
    const int row = ValueListEditorNewsLinks->rowCount();
    {
        // A new empty row on its own is not an edit: Apply and FNewsLinksChanged wait for the
        // user's typing to arrive through itemChanged.
        const QSignalBlocker quiet(ValueListEditorNewsLinks);
        ValueListEditorNewsLinks->insertRow(row);
        ValueListEditorNewsLinks->setItem(row, 0, new QTableWidgetItem);
        ValueListEditorNewsLinks->setItem(row, 1, new QTableWidgetItem);
    }
    ValueListEditorNewsLinks->setCurrentCell(row, 0);
    // The name cell opens for editing at once.
    ValueListEditorNewsLinks->editItem(ValueListEditorNewsLinks->item(row, 0));
}

void TFormOptions::ButtonDeleteNewsLinkClick()
{
    const int row = ValueListEditorNewsLinks->currentRow();
    // Nothing happens when there is no current row.
    if (row < 0)
        return;
    ValueListEditorNewsLinks->removeRow(row);
    FNewsLinksChanged = true;
    EnableApply();
}
