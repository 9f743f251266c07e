#pragma once
#include "QuoteGrabberBase.h"
#include <QUrl>

// The quote book over the JSON quote service: "Services"/"QuoteHost", with "QuoteFallbackHost"
// when the primary fails, path /v7/finance/options/ and the service symbol.
class TQuoteGrabber : public TQuoteGrabberBase
{
    Q_OBJECT
public:
    using TQuoteGrabberBase::TQuoteGrabberBase;
    using TQuoteGrabberBase::UpdatePrice;

    // Up to three attempts, each on the primary host and then the fallback as needed. A quote that
    // cannot be had is left as it was and logged as "Quote unavailable for " + symbol.
    void UpdatePrice(TStockQuote *AQuote) override;

    static constexpr int MaxAttempts = 3;
    static QUrl QuoteAddress(const QString &AHost, const QString &AYahooSymbol);
};
