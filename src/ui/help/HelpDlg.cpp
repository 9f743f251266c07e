#include "HelpDlg.h"
#include "ui/base/WebViews.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

TFormHelp::TFormHelp(QWidget *AParent) : QDialog(AParent)
{
    Q_INIT_RESOURCE(resources);
    setObjectName(QStringLiteral("FormHelp"));
    setWindowTitle(QStringLiteral("Kivo Portfolio Manager Help"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    FUrl = HelpPage(QStringLiteral("index.html"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    WebBrowser1 = MakeWebView(QStringLiteral("WebBrowser1"), this);
    // A page that cannot be had shows nothing rather than the engine's error page.
    WebBrowser1->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    layout->addWidget(WebBrowser1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 0);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    bottom->addStretch(1);
    bottom->addWidget(ButtonClose);
    layout->addLayout(bottom);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
    resize(820, 700);
}

QString TFormHelp::HelpPage(const QString &AFileName)
{
    return QStringLiteral("qrc:/help/") + AFileName;
}

void TFormHelp::ShowPage(const QString &AUrl)
{
    FUrl = AUrl;
    if (isVisible()) {
        WebBrowser1->load(QUrl(FUrl));
        raise();
        activateWindow();
    } else {
        show();
    }
}

void TFormHelp::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FormShow();
}

void TFormHelp::FormShow()
{
    WebBrowser1->load(QUrl(FUrl));
    // As tall as the screen allows, from its top edge.
    if (QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(x(), area.top(), width(), area.height() - 5 - (frameGeometry().height() - height()));
    }
}
