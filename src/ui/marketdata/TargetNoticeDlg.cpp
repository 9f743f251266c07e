/*
 * A modeless notice of the price targets an update reached. Report first passes the crossings'
 * status text to the optional ShowStatus callback. Then, if the TargetAlerts setting allows, it
 * puts the notice text in the label and shows the window and brings it to the front. Close only
 * closes the window, so the same object can take later reports.
 */
#include "TargetNoticeDlg.h"
#include "marketdata/TargetCrossings.h"
#include "store/Settings.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormTargetNotice::TFormTargetNotice(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormTargetNotice"));
    setWindowTitle(QStringLiteral("Price targets reached"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    LabelTargets = new QLabel(this);
    LabelTargets->setObjectName(QStringLiteral("LabelTargets"));
    LabelTargets->setWordWrap(true);
    // The listed targets can be selected with the mouse and copied.
    LabelTargets->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelTargets->setMinimumWidth(360);
    layout->addWidget(LabelTargets);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    buttons->addWidget(ButtonClose);
    layout->addLayout(buttons);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFormTargetNotice::Report(const TTargetCrossings &ACrossings)
{
    if (ACrossings.IsEmpty())
        return;
    // The status line is told even when the notice itself is turned off in the settings.
    if (ShowStatus)
        ShowStatus(ACrossings.StatusText());
    // With no stored value the default is true, so the notice shows.
    if (!ReadSettingBool(SettingNames::Settings, SettingNames::TargetAlerts, true))
        return;
    LabelTargets->setText(ACrossings.NoticeText());
    // The window is resized to fit the new list, growing or shrinking with it.
    adjustSize();
    show();
    // show alone does nothing for a window already open, so raise brings an open notice forward
    // again.
    raise();
}
