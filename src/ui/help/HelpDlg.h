#pragma once
#include <QDialog>
#include <QString>

class QPushButton;
class QWebEngineView;

// The help window: the program's own help pages (or another page set in FUrl) in a web view.
// Created once and shown without blocking.
class TFormHelp : public QDialog
{
    Q_OBJECT
public:
    explicit TFormHelp(QWidget *AParent = nullptr);

    // A help page shipped with the program, by file name ("index.html", "cash.html", ...).
    static QString HelpPage(const QString &AFileName);

    QWebEngineView *WebBrowser1;
    QPushButton *ButtonClose;
    // The page to show.
    QString FUrl;

    // Sets FUrl and shows the window (or brings it forward with that page) without blocking.
    void ShowPage(const QString &AUrl);
    void FormShow();

protected:
    void showEvent(QShowEvent *AEvent) override;
};
