#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box: program name, build, the maker's links and the licences of what the program
// ships. Created for each showing. Without a maker site its links and the donation plea are hidden.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *AParent = nullptr);

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *ProductVersion;
    QLabel *FileVersion;
    QLabel *LabelWWW;
    QLabel *LabelSupport;
    QPlainTextEdit *MemoDonate;
    QPlainTextEdit *MemoLicences;
    QPushButton *ButtonDonate;
    QPushButton *ButtonClose;

    void FormShow();

protected:
    void showEvent(QShowEvent *AEvent) override;
};
