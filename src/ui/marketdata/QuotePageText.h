#pragma once
#include <QString>

class QWebEngineView;

// Stops the view's loading and gives the HTML of its page's body; empty when the view holds no
// document.
QString QuotePageBody(QWebEngineView *AWebView);

// Stops the view's loading and cuts the quote data out of the body of its page (head and tail as
// TQuoteGrabberBase::SplitQuotePageText gives them). Both stay empty when the view holds no document.
void GetQuotePageText(QWebEngineView *AWebView, QString &AHead, QString &ATail);
