#pragma once
#include <QDialog>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWebEngineView;

// A browser dialog: an address box, a web view and Cancel (also Esc). Its window geometry is kept
// in the settings under its objectName ("Top", "Left", "Width", "Height").
class TFormWebDataBase : public QDialog
{
    Q_OBJECT
public:
    explicit TFormWebDataBase(QWidget *AParent = nullptr);

    QLineEdit *EditURL;
    QWebEngineView *WebBrowserStocks;
    QWidget *PanelBottom;
    QPushButton *ButtonCancel;

    // Geometry from the settings, kept on the screen's work area.
    virtual void FormShow();
    // Stops and empties the web view; stores the geometry unless minimised or maximised.
    virtual void FormClose();
    // Enter in the address box loads its text.
    void EditURLKeyDown();
    void ButtonCancelClick();

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    QHBoxLayout *FButtons;

private:
    bool FShowing = false;
};
