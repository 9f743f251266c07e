#pragma once
#include "base/MessageService.h"
#include <QDialog>
#include <QPointer>
#include <QString>

// The main window, owner of one-off dialogs; set by the composition root, null until then.
QWidget *MainFormWidget();
void SetMainFormWidget(QWidget *AWidget);

// Maps a dialog's exec() result to a modal result: closing with Escape or the title bar is Cancel.
inline int ModalResultOf(int AExecResult)
{
    return AExecResult == QDialog::Rejected ? mrCancel : AExecResult;
}

// Creates a dialog of class T owned by the main window, shows it modally, destroys it and
// returns its modal result (1 OK, 2 Cancel, 6 Yes, as the dialog sets it).
template <class T>
int ShowFormModal()
{
    QPointer<T> dialog = new T(MainFormWidget());
    const int result = ModalResultOf(dialog->exec());
    delete dialog;
    return result;
}

// Hands an address or file to the desktop's default handler; the outcome is not reported.
void OpenURL(const QString &AAddress);
