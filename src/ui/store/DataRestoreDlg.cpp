#include "DataRestoreDlg.h"
#include "store/Backup.h"
#include "store/DataModule.h"
#include "base/MessageService.h"
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormRestoreFromBackup::TFormRestoreFromBackup(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FormRestoreFromBackup"));
    setWindowTitle(QStringLiteral("Backup Files"));
    ListBoxFileHistory = new QListWidget(this);
    ListBoxFileHistory->setObjectName(QStringLiteral("ListBoxFileHistory"));
    ButtonRestore = new QPushButton(QStringLiteral("Restore from Backup"), this);
    ButtonRestore->setObjectName(QStringLiteral("ButtonRestore"));
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonRestore);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBoxFileHistory);
    layout->addLayout(buttons);
    resize(420, 320);

    connect(ListBoxFileHistory, &QListWidget::itemSelectionChanged, this, &TFormRestoreFromBackup::ListBoxFileHistoryClick);
    connect(ListBoxFileHistory, &QListWidget::itemDoubleClicked, this, &TFormRestoreFromBackup::ButtonRestoreClick);
    connect(ButtonRestore, &QPushButton::clicked, this, &TFormRestoreFromBackup::ButtonRestoreClick);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    ButtonRestore->setEnabled(false);
}

void TFormRestoreFromBackup::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FormShow();
}

void TFormRestoreFromBackup::FormShow()
{
    ListBoxFileHistory->clear();
    ListBoxFileHistory->addItems(BackupFileEntries());
    if (ListBoxFileHistory->count() > 0)
        ListBoxFileHistory->setCurrentRow(0);
    ListBoxFileHistoryClick();
}

void TFormRestoreFromBackup::ListBoxFileHistoryClick()
{
    ButtonRestore->setEnabled(!ListBoxFileHistory->selectedItems().isEmpty());
}

void TFormRestoreFromBackup::ButtonRestoreClick()
{
    const QList<QListWidgetItem *> selected = ListBoxFileHistory->selectedItems();
    if (selected.isEmpty())
        return;
    QString fileName, timeText;
    SplitBackupEntry(selected.first()->text(), fileName, timeText);
    const int answer = Messages().MessageDlg(
        QStringLiteral("WARNING: This will overwrite your current data. Confirm restore your data from ") + timeText,
        TMsgDlgType::Information, mbYes | mbCancel);
    if (answer == mrYes)
        RestoreDatabase(BackupFolder() + QLatin1Char('/') + fileName);
    done(answer == mrYes ? mrYes : mrCancel);
}
