/*
 * Asks the user to confirm deleting the position the positions table is on, naming it from the
 * current row. On Delete it passes the data module and the state of the sold-positions box to
 * DeletePosition. The question is rebuilt on each show the program asks for. Cancel rejects
 * without touching the data, and Delete closes with mrOk after DeletePosition returns.
 */
#include "DeletePositionDlg.h"
#include "store/DataModule.h"
#include "base/ErrorReport.h"
#include "base/MessageService.h"
#include "accounting/PositionRules.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFormDeletePosition::TFormDeletePosition(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormDeletePosition"));
    setWindowTitle(QStringLiteral("Delete Position"));
    auto *layout = new QVBoxLayout(this);
    StaticTextInfo = new QLabel;
    StaticTextInfo->setObjectName(QStringLiteral("StaticTextInfo"));
    StaticTextInfo->setWordWrap(true);
    layout->addWidget(StaticTextInfo);
    CheckBoxDeleteAllSold = new QCheckBox(QStringLiteral("Delete all Sold positions"));
    CheckBoxDeleteAllSold->setObjectName(QStringLiteral("CheckBoxDeleteAllSold"));
    layout->addWidget(CheckBoxDeleteAllSold);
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
    connect(ButtonDelete, &QPushButton::clicked, this, [this] { RunCommand([this] { ButtonDeleteClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormDeletePosition::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Only shows the program asks for rebuild the question; a window-system show such as a restore
    // leaves it as it was.
    if (!AEvent->spontaneous())
        RunCommand([this] { FormShow(); });
}

void TFormDeletePosition::FormShow()
{
    TTableCursor &p = *DataModulePortfolo->FDTablePOSITIONS;
    // With no active row the question ends after the colon, without a name.
    StaticTextInfo->setText(QStringLiteral("Confirm that you want to delete Position: ")
                            + (p.Active() && !p.IsEmpty() ? p.FieldByName(ColumnNames::STOCK_NAME).AsString() : QString()));
    // The question wraps at a readable width and the dialog grows to show it whole.
    StaticTextInfo->setMinimumWidth(StaticTextInfo->fontMetrics().averageCharWidth() * 40);
    adjustSize();
}

void TFormDeletePosition::ButtonDeleteClick()
{
    // The box is not reset here or in FormShow, so a tick from a previous opening still applies.
    DeletePosition(*DataModulePortfolo, CheckBoxDeleteAllSold->isChecked());
    done(mrOk);
}
