/*
 * Builds a frameless donation reminder: a picture above a right-aligned row of two buttons. Each
 * button closes the dialog with its own result. Donate starts as the default and focused button.
 * Without a maker site, Donate is hidden and "Not now" takes the default and the focus. The dialog
 * then sizes itself to its content and centres on the primary screen's available area.
 */
#include "NagForm.h"
#include "store/MakerSite.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFormNag::TFormNag(QWidget *AParent) : QDialog(AParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormNag"));
    setWindowTitle(QStringLiteral("Kivo Investment Portfolio Manager"));
    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("ImageNag"));
    // The SVG icon is rendered at 420 x 220, and the label's stretch of 1 gives the picture any
    // spare height.
    picture->setPixmap(QIcon(QStringLiteral(":/images/nag.svg")).pixmap(QSize(420, 220)));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture, 1);
    auto *buttons = new QHBoxLayout;
    ButtonNotNow = new QPushButton(QStringLiteral("Not now :-("));
    ButtonNotNow->setObjectName(QStringLiteral("ButtonNotNow"));
    ButtonDonate = new QPushButton(QStringLiteral("Donate :-)"));
    ButtonDonate->setObjectName(QStringLiteral("ButtonDonate"));
    ButtonDonate->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ButtonNotNow);
    buttons->addWidget(ButtonDonate);
    layout->addLayout(buttons);
    // Donate gives 1 and "Not now" gives 2, the same value that reject() returns for the cancel
    // key.
    connect(ButtonDonate, &QPushButton::clicked, this, [this] { done(1); });
    connect(ButtonNotNow, &QPushButton::clicked, this, [this] { done(2); });
    ButtonDonate->setFocus();
    // Without a maker site there is no donation page to offer.
    if (!HasMakerSite()) {
        ButtonDonate->hide();
        ButtonNotNow->setDefault(true);
        ButtonNotNow->setFocus();
    }
    // Sizing must come first, because the centring below uses rect(); with the old size the dialog
    // would sit off centre.
    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}
