/*
 * Builds a browser dialog with an address box over a web view and a Cancel button, and keeps its
 * window geometry in the settings. The constructor lays out the widgets and sets a default
 * geometry. showEvent runs FormShow once per showing and done runs FormClose once, both guarded by
 * FShowing, so subclasses that override those two get one call each. Enter in the address box is
 * caught by eventFilter and loads the typed text.
 */
#include "WebDataBaseDlg.h"
#include "ui/base/WebViews.h"
#include "base/ErrorReport.h"
#include "store/Settings.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineView>

TFormWebDataBase::TFormWebDataBase(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FormWebDataBase"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    EditURL = new QLineEdit(this);
    EditURL->setObjectName(QStringLiteral("EditURL"));
    // The dialog filters this box's keys itself (see eventFilter), so Enter can load the address.
    EditURL->installEventFilter(this);
    layout->addWidget(EditURL);
    WebBrowserStocks = MakeWebView(QStringLiteral("WebBrowserStocks"), this);
    layout->addWidget(WebBrowserStocks, 1);
    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    FButtons = new QHBoxLayout(PanelBottom);
    FButtons->addStretch();
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), PanelBottom);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Cancel never becomes the default button when it takes the focus, so Enter is not turned into
    // a Cancel.
    ButtonCancel->setAutoDefault(false);
    FButtons->addWidget(ButtonCancel);
    layout->addWidget(PanelBottom);
    // Default geometry; FormShow falls back on it for any value missing from the settings.
    setGeometry(960, 0, 883, 682);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormWebDataBase::ButtonCancelClick);
}

void TFormWebDataBase::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // showEvent can arrive again while the dialog is already showing; FShowing limits FormShow to
    // the first one until done resets it.
    if (FShowing)
        return;
    FShowing = true;
    RunCommand([this] { FormShow(); });
}

void TFormWebDataBase::done(int AResult)
{
    // A dialog closed without having been shown skips FormClose, so no geometry is written for it.
    if (FShowing) {
        FShowing = false;
        RunCommand([this] { FormClose(); });
    }
    QDialog::done(AResult);
}

void TFormWebDataBase::FormShow()
{
    using namespace SettingNames;
    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const QRect bounds = geometry();
    const int top = ReadSettingInt(objectName(), Top, bounds.top());
    const int left = ReadSettingInt(objectName(), Left, bounds.left());
    // Width and height are capped to the work area first, so the position clamp below can fit the
    // whole window.
    const int width = qMin(ReadSettingInt(objectName(), Width, bounds.width()), area.width());
    // For example, a 1920-wide work area starting at 0 and a width of 883 allow a left of at most
    // 1920 - 883 = 1037, so a stored left of 1500 becomes 1037.
    const int height = qMin(ReadSettingInt(objectName(), Height, bounds.height()), area.height());
    // Never partly off the screen's right or bottom edge either (the first showing's designed place
    // is for a wide screen), and never above or left of it.
    setGeometry(qMax(qMin(left, area.right() + 1 - width), 0), qMax(qMin(top, area.bottom() + 1 - height), 0), width, height);
}

void TFormWebDataBase::FormClose()
{
    using namespace SettingNames;
    WebBrowserStocks->stop();
    // Loading empty HTML replaces the page, so nothing of it stays in the view while the dialog is
    // hidden.
    WebBrowserStocks->setHtml(QString());
    // A maximised or minimised geometry is not stored, so the last normal geometry stays in the
    // settings for the next showing.
    if (isMaximized() || isMinimized())
        return;
    const QRect bounds = geometry();
    WriteSettingInt(objectName(), Top, bounds.top());
    WriteSettingInt(objectName(), Left, bounds.left());
    WriteSettingInt(objectName(), Width, bounds.width());
    WriteSettingInt(objectName(), Height, bounds.height());
}

void TFormWebDataBase::EditURLKeyDown()
{
    // fromUserInput accepts text such as a bare host name and turns it into a URL.
    WebBrowserStocks->load(QUrl::fromUserInput(EditURL->text().trimmed()));
}

void TFormWebDataBase::ButtonCancelClick()
{
    // reject goes through done, which then runs FormClose.
    WebBrowserStocks->stop();
    reject();
}

bool TFormWebDataBase::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Enter in the address box loads the address and goes no further (not to a default button).
    if (AWatched == EditURL && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditURLKeyDown();
            // Returning true consumes the key, so the dialog never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}
