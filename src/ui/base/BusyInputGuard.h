#pragma once
#include <QObject>
#include <QPointer>
#include <QVector>

class QWidget;

// While work is on the stack (start-up, a command, a request waiting for its reply), keys, clicks,
// wheel turns and shortcuts that would reach a window the work started from are dropped: they would
// start a second command in the middle of the first or land in a field the work is about to read.
// Windows opened by the work itself (its dialogs and message boxes) take input as usual, and so do
// windows marked with SetUsableWhileBusy (a progress window with its Stop button). Installed on the
// application for as long as it exists.
class TBusyInputGuard : public QObject
{
    Q_OBJECT
public:
    explicit TBusyInputGuard(QObject *AParent = nullptr);
    ~TBusyInputGuard() override;

    // Whether input may reach AWidget now.
    bool InputAllowed(QWidget *AWidget) const;

    static void SetUsableWhileBusy(QWidget *AWindow);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // The modal window that was active when each unit of work on the stack began.
    QVector<QPointer<QWidget>> FModalAtStart;
};

// Closes every modal dialog and message box as Cancel would, innermost first.
void RejectModalWindows();
