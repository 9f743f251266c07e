#pragma once
#include "QuoteGrabberBase.h"
#include <QUrl>
#include <memory>

class TQuoteSession;

// The quote book over the JSON quote service: "Services"/"QuoteHost", with "QuoteFallbackHost"
// when the primary fails, path /v7/finance/options/ and the service symbol. Requests carry the
// service's session (TQuoteSession) once the service asks for one.
class TQuoteGrabber : public TQuoteGrabberBase
{
    Q_OBJECT
public:
    explicit TQuoteGrabber(QObject *AOwner = nullptr);
    ~TQuoteGrabber() override;
    using TQuoteGrabberBase::UpdatePrice;

    // Up to three attempts, each on the primary host and then the fallback as needed; a host that
    // answers 429 is left alone for as long as its Retry-After asks (at most MaxRetryAfterMs) before
    // the next attempt. A quote that cannot be had, or whose price is not a positive number within
    // the money range, is left as it was, with the reason in LastError and the log.
    void UpdatePrice(TStockQuote *AQuote) override;

    static constexpr int MaxAttempts = 3;
    static constexpr int MaxRetryAfterMs = 30000;
    static constexpr int DefaultRetryAfterMs = 2000;
    static QUrl QuoteAddress(const QString &AHost, const QString &AYahooSymbol);
    // The wait a 429 reply asks for: Retry-After in seconds or as a date, bounded to
    // 0..MaxRetryAfterMs; DefaultRetryAfterMs when it says nothing usable.
    static int RetryAfterMs(const QByteArray &AHeader, const QDateTime &ANow);

private:
    TQuoteSession &Session();
    void Fail(TStockQuote *AQuote, const QString &AReason, bool ALog = true);

    std::unique_ptr<TQuoteSession> FSession;
};
