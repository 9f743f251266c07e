#pragma once
#include "WebDataBaseDlg.h"
#include "marketdata/QuoteGrabberBase.h"

// "Search on the Internet": the quote page of a symbol in a browser; OK accepts the page once a
// page of a quote-page address (judged by the address box, not by where links led) has loaded.
class TFormWebDataSearch : public TFormWebDataBase, public TQuoteSearch
{
    Q_OBJECT
public:
    explicit TFormWebDataSearch(QWidget *AParent = nullptr);

    QPushButton *ButtonOK;

    void FormShow() override;
    void FormClose() override;
    void ButtonOKClick();
    void WebBrowserStocksDocumentComplete();

    // TQuoteSearch
    void SetValidURL(const QString &AURL) override { FValidURL = AURL; }
    bool Execute(const QString &AURL) override;
    QString PageBody() override { return FPageBody; }
    QString PageAddress() const override { return FPageAddress; }
    QString ValidURL() const { return FValidURL; }

private:
    QString FValidURL;
    // The accepted page, read before the dialog lets it go.
    QString FPageBody;
    QString FPageAddress;
};
