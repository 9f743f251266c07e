#pragma once
// For widget tests only (needs the UI library): answers a modal dialog from inside its event loop.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

// Once a visible modal dialog of class T is active and AReady (if given) holds for it, runs AAction
// on it. A dialog that never comes, or never gets ready, is rejected after ATimeoutMs so that the
// test fails instead of hanging.
template <class T>
void WhenModal(const std::function<void(T *)> &AAction, const std::function<bool(T *)> &AReady = {}, int ATimeoutMs = 30000)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        T *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        const bool ready = dialog && dialog->isVisible() && (!AReady || AReady(dialog));
        if (!ready && clock->elapsed() < ATimeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (ready) {
            AAction(dialog);
        } else if (auto *stuck = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            qWarning("WhenModal: %s not answered in time", T::staticMetaObject.className());
            stuck->reject();
        }
    });
    timer->start();
}
