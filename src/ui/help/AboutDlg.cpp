#include "AboutDlg.h"
#include "ui/base/InfoMemo.h"
#include "ui/base/UiHelpers.h"
#include "store/MakerSite.h"
#include "platform/UpdateCheck.h"
#include "base/ErrorReport.h"
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString LicenceText()
{
    return QStringLiteral(
               "This program is built with:\n\n"
               "Qt %1 (widgets, network, SQL and web view), under the GNU Lesser General Public "
               "License version 3. The web view contains Chromium, whose parts carry their own "
               "BSD-style and other open-source licences.\n\n"
               "Firebird 3.0 (embedded database engine), under the Initial Developer's Public "
               "License 1.0 and the InterBase Public License 1.0.\n\n"
               "The icons and pictures were drawn for this program and are dedicated to the public "
               "domain under Creative Commons CC0 1.0 Universal.")
        .arg(QLatin1String(qVersion()));
}

} // namespace

TAboutBox::TAboutBox(QWidget *AParent) : QDialog(AParent)
{
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(64, 64);
    ProgramIcon->setScaledContents(true);

    ProductName = new QLabel(this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    ProductName->setFont(big);
    ProductVersion = new QLabel(QStringLiteral("Product version"), this);
    ProductVersion->setObjectName(QStringLiteral("ProductVersion"));
    FileVersion = new QLabel(this);
    FileVersion->setObjectName(QStringLiteral("FileVersion"));
    FileVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QString home = MakerPageAddress(TMakerPage::Home);
    LabelWWW = LinkText(home, this);
    LabelWWW->setObjectName(QStringLiteral("LabelWWW"));
    LabelSupport = LinkText(QStringLiteral("Get Support"), this);
    LabelSupport->setObjectName(QStringLiteral("LabelSupport"));

    MemoDonate = InfoMemo(QStringLiteral("If you find this software useful then please make \na donation.\n\n"
                                         "Your donation will be much appreciated and will \n"
                                         "assist the ongoing development of this software."),
                          96, this);
    MemoDonate->setObjectName(QStringLiteral("MemoDonate"));
    MemoLicences = new QPlainTextEdit(LicenceText(), this);
    MemoLicences->setObjectName(QStringLiteral("MemoLicences"));
    MemoLicences->setReadOnly(true);
    MemoLicences->setFixedHeight(190);

    ButtonDonate = new QPushButton(QStringLiteral("Donate !"), this);
    ButtonDonate->setObjectName(QStringLiteral("ButtonDonate"));
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    auto *head = new QGridLayout;
    head->addWidget(ProgramIcon, 0, 0, 4, 1, Qt::AlignTop);
    head->addWidget(ProductName, 0, 1);
    head->addWidget(ProductVersion, 1, 1);
    head->addWidget(FileVersion, 2, 1);
    auto *links = new QHBoxLayout;
    links->addWidget(LabelWWW);
    links->addSpacing(16);
    links->addWidget(LabelSupport);
    links->addStretch(1);
    head->addLayout(links, 3, 1);
    head->setColumnStretch(1, 1);
    head->setHorizontalSpacing(14);
    layout->addLayout(head);
    layout->addWidget(MemoDonate);
    auto *licences = new QLabel(QStringLiteral("Licences"), this);
    licences->setBuddy(MemoLicences);
    layout->addWidget(licences);
    layout->addWidget(MemoLicences);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonDonate);
    buttons->addStretch(1);
    buttons->addWidget(ButtonClose);
    layout->addLayout(buttons);

    connect(LabelWWW, &QLabel::linkActivated, this, [] { OpenURL(MakerPageAddress(TMakerPage::Home)); });
    connect(LabelSupport, &QLabel::linkActivated, this, [] { OpenURL(MakerPageAddress(TMakerPage::Contact)); });
    connect(ButtonDonate, &QPushButton::clicked, this, [] { OpenURL(MakerPageAddress(TMakerPage::Donate)); });
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    setFixedWidth(470);
}

void TAboutBox::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    RunCommand([this] { FormShow(); });
}

void TAboutBox::FormShow()
{
    const QIcon icon = QApplication::windowIcon().isNull() ? QIcon(QStringLiteral(":/icons/kivo-portfolio.svg"))
                                                             : QApplication::windowIcon();
    ProgramIcon->setPixmap(icon.pixmap(QSize(128, 128)));
    ProductName->setText(QStringLiteral("Kivo Investment Portfolio Manager"));
    FileVersion->setText(QStringLiteral("Build Version: ") + ProgramVersionText());

    // No maker site: no page to send the user to, and no plea that leads nowhere.
    const bool site = HasMakerSite();
    for (QWidget *w : { static_cast<QWidget *>(LabelWWW), static_cast<QWidget *>(LabelSupport),
                        static_cast<QWidget *>(MemoDonate), static_cast<QWidget *>(ButtonDonate) })
        w->setVisible(site);
    adjustSize();
    setFixedSize(size());
    if (QWidget *owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
}
