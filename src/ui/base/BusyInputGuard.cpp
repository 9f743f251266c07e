#include "BusyInputGuard.h"
#include "base/WorkInProgress.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace {

const char *const KUsableWhileBusy = "usableWhileBusy";

// The window a widget belongs to; a pop-up (a menu, a combo box's list) belongs to the window it
// pops up from.
QWidget *OwningWindow(QWidget *AWidget)
{
    QWidget *window = AWidget->window();
    while (window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

// The window whose key sequence a shortcut event answers: that of the command's menus and tool
// buttons, or of the shortcut's widget.
QWidget *ShortcutWindow(QObject *AReceiver)
{
    if (auto *action = qobject_cast<QAction *>(AReceiver)) {
        for (QObject *o : action->associatedObjects())
            if (auto *w = qobject_cast<QWidget *>(o))
                return w;
    } else if (auto *widget = qobject_cast<QWidget *>(AReceiver)) {
        return widget;
    } else if (auto *parent = qobject_cast<QWidget *>(AReceiver->parent())) {
        return parent;
    }
    return QApplication::activeWindow();
}

bool IsRefusedInput(QEvent::Type AType)
{
    switch (AType) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

TBusyInputGuard::TBusyInputGuard(QObject *AParent) : QObject(AParent)
{
    TWorkState &state = WorkState();
    connect(&state, &TWorkState::Entered, this, [this] { FModalAtStart.append(QApplication::activeModalWidget()); });
    connect(&state, &TWorkState::Left, this, [this] {
        if (!FModalAtStart.isEmpty())
            FModalAtStart.removeLast();
    });
    qApp->installEventFilter(this);
}

TBusyInputGuard::~TBusyInputGuard()
{
    qApp->removeEventFilter(this);
}

void TBusyInputGuard::SetUsableWhileBusy(QWidget *AWindow)
{
    AWindow->setProperty(KUsableWhileBusy, true);
}

bool TBusyInputGuard::InputAllowed(QWidget *AWidget) const
{
    if (!WorkState().Busy() || !AWidget)
        return true;
    QWidget *window = OwningWindow(AWidget);
    if (window->property(KUsableWhileBusy).toBool())
        return true;
    // A dialog or message box the work opened is the user's to answer; the window the work was
    // started from (or a dialog whose own handler is waiting) is not.
    QWidget *modal = QApplication::activeModalWidget();
    const QWidget *atStart = FModalAtStart.isEmpty() ? nullptr : FModalAtStart.last().data();
    return modal && window == modal && modal != atStart;
}

bool TBusyInputGuard::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const QEvent::Type type = AEvent->type();
    if (!WorkState().Busy() || (!IsRefusedInput(type) && type != QEvent::Shortcut && type != QEvent::Close))
        return false;
    if (type == QEvent::Shortcut) {
        // Commands marked as usable (closing the program) stay available.
        if (AWatched->property(KUsableWhileBusy).toBool())
            return false;
        return !InputAllowed(ShortcutWindow(AWatched));
    }
    auto *widget = qobject_cast<QWidget *>(AWatched);
    if (!widget)
        return false;
    if (type == QEvent::Close) {
        // The window system closing a dialog whose work waits would end it under the work's feet;
        // the main window holds a close request itself.
        return AEvent->spontaneous() && qobject_cast<QDialog *>(widget) && !InputAllowed(widget);
    }
    return !InputAllowed(widget);
}

void RejectModalWindows()
{
    // Each pass closes the innermost; a window that refuses to close ends the loop.
    QWidget *previous = nullptr;
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (modal == previous)
            break;
        previous = modal;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
}
