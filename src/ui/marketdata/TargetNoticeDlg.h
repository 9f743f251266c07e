#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class TTargetCrossings;

// The small notice, not modal, that lists the price targets an update reached.
class TFormTargetNotice : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTargetNotice(QWidget *AParent = nullptr);

    QLabel *LabelTargets;
    QPushButton *ButtonClose;

    // Where the count of targets reached is said (the main window's status bar).
    std::function<void(const QString &)> ShowStatus;

    // Says how many targets were reached and, unless the notice is turned off in the options, lists
    // them here. Nothing happens when none were reached.
    void Report(const TTargetCrossings &ACrossings);
};
