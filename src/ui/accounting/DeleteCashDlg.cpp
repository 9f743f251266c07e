/*
 * Shows the cash row the tables are on and deletes it, or, with the first box ticked, condenses
 * cash up to the chosen date in the current portfolio or in all of them. Each show the program
 * asks for refills the labels from the current row of the cash table and resets the date and the
 * first box. When Delete is pressed, the handler reads the state of the two boxes and the date.
 * The dialog closes with mrOk only after the chosen action has returned.
 */
#include "DeleteCashDlg.h"
#include "accounting/CashPosting.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "base/MessageService.h"
#include "ui/base/EntryDialog.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFormDeleteCash::TFormDeleteCash(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormDeleteCash"));
    setWindowTitle(QStringLiteral("Delete Cash Transactions"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    DBTextDate = new QLabel;
    DBTextDate->setObjectName(QStringLiteral("DBTextDate"));
    form->addRow(QStringLiteral("Date"), DBTextDate);
    DBTextDescription = new QLabel;
    DBTextDescription->setObjectName(QStringLiteral("DBTextDescription"));
    form->addRow(QStringLiteral("Description"), DBTextDescription);
    CheckBoxDeleteAllCash = new QCheckBox(QStringLiteral("Delete all cash before"));
    CheckBoxDeleteAllCash->setObjectName(QStringLiteral("CheckBoxDeleteAllCash"));
    DateTimePicker1 = new QDateEdit(QDate::currentDate());
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    form->addRow(CheckBoxDeleteAllCash, DateTimePicker1);
    CheckBoxDeleteFromAll = new QCheckBox(QStringLiteral("Delete from all Porfolios"));
    CheckBoxDeleteFromAll->setObjectName(QStringLiteral("CheckBoxDeleteFromAll"));
    form->addRow(QString(), CheckBoxDeleteFromAll);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonDelete = new QPushButton(QStringLiteral("Delete"));
    ButtonDelete->setObjectName(QStringLiteral("ButtonDelete"));
    ButtonDelete->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonDelete);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);

    // clicked is emitted only for user clicks, not for setChecked, so FormShow calls this handler
    // itself after resetting the box.
    connect(CheckBoxDeleteAllCash, &QCheckBox::clicked, this, [this] { CheckBoxDeleteAllCashClick(); });
    connect(ButtonDelete, &QPushButton::clicked, this, [this] { RunCommand([this] { ButtonDeleteClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    PrepareEntryDialog(this, ButtonDelete);
}

void TFormDeleteCash::showEvent(QShowEvent *AEvent)
{
    // Spontaneous show events come from the window system, for example when a minimized dialog is
    // restored; only a show the program asks for refills and resets the dialog.
    QDialog::showEvent(AEvent);
    if (!AEvent->spontaneous())
        RunCommand([this] { FormShow(); });
}

void TFormDeleteCash::FormShow()
{
    TTableCursor &cash = *DataModulePortfolo->FDTableCASH;
    // An inactive or empty cash table leaves both labels blank instead of reading a field with no
    // row behind it.
    const bool hasRow = cash.Active() && !cash.IsEmpty();
    DBTextDate->setText(hasRow ? cash.FieldByName(ColumnNames::DATE_).DisplayText() : QString());
    DBTextDescription->setText(hasRow ? cash.FieldByName(ColumnNames::DESCRIPTION).AsString() : QString());
    DateTimePicker1->setDate(QDate::currentDate());
    CheckBoxDeleteAllCash->setChecked(false);
    CheckBoxDeleteAllCashClick();
}

void TFormDeleteCash::CheckBoxDeleteAllCashClick()
{
    const bool on = CheckBoxDeleteAllCash->isChecked();
    DateTimePicker1->setEnabled(on);
    CheckBoxDeleteFromAll->setVisible(on);
}

void TFormDeleteCash::ButtonDeleteClick()
{
    // With the first box unticked only the current row goes, and both the date and the hidden
    // second box are ignored; FormShow does not reset the second box, so its last state carries
    // into the next use.
    if (!CheckBoxDeleteAllCash->isChecked())
        DeleteCashRow();
    else if (!CheckBoxDeleteFromAll->isChecked())
        CondenseCash(DateTimePicker1->date());
    else
        CondenseCashAllPortfolios(DateTimePicker1->date());
    done(mrOk);
}
