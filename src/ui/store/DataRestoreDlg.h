#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;

// "Backup Files": picks one of the rotating copies and puts it in place of the database.
class TFormRestoreFromBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TFormRestoreFromBackup(QWidget *AOwner = nullptr);

    QListWidget *ListBoxFileHistory;
    QPushButton *ButtonRestore;
    QPushButton *ButtonCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void FormShow();
    void ListBoxFileHistoryClick();
    void ButtonRestoreClick();
};
