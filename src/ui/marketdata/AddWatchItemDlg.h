#pragma once
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TQuoteGrabberBase;
class TStockQuote;
class TTableCursor;

// "Add Watch Item": a symbol, its name and two price targets for the watch list; Search looks the
// symbol up on its quote page.
class TFormEnterWatchItem : public QDialog
{
    Q_OBJECT
public:
    // AWatchListGrabber: the watch-list book, bound to the watch-list cursor.
    explicit TFormEnterWatchItem(TQuoteGrabberBase *AWatchListGrabber, QWidget *AParent = nullptr);

    QLineEdit *EditSymbol;
    QPushButton *ButtonSearch;
    QLineEdit *EditName;
    QLineEdit *EditTgHigh;
    QLineEdit *EditTgLow;
    QPlainTextEdit *MemoNotes;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    void FormShow();
    void EditSymbolExit();
    // Shared by both target boxes: a box that is not a number keeps the focus.
    void EditTgHighExit(QLineEdit *ABox);
    void ButtonSearchClick();
    void ButtonOKClick();
    void ButtonCancelClick();

    TStockQuote *Quote() const { return FQuote; }

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TTableCursor &WatchList() const;
    // The box's number, or false after saying it is not one.
    bool TargetOf(QLineEdit *ABox, double &AValue);

    TQuoteGrabberBase *FWatchListGrabber;
    TStockQuote *FQuote = nullptr;
    QString FPortfolioCurrencyCode;
    // Closing: boxes losing the focus check nothing any more.
    bool FClosing = false;
};
