#pragma once
#include "HttpClient.h"
#include <QPointer>

// The quote service's session, as a browser holds it: a cookie from the service's cookie host
// ("Services"/"QuoteCookieHost") and a token from QuoteHost + /v1/test/getcrumb that every quote
// request then carries as its "crumb" query item. Both live in the HTTP client they are made with,
// so a session lasts as long as the book keeps that client (one run). A session is made when the
// service refuses a request (401, or its "Invalid Crumb" / "Invalid Cookie" error), and renewed
// once when the service refuses it again; after that, or when the service asks for consent, the
// rest of the client's requests fail at once with the reason, without asking.
class TQuoteSession
{
public:
    explicit TQuoteSession(THttpClient *AClient) : FClient(AClient) {}

    THttpClient *Client() const { return FClient; }
    // A quote request, with the session made or renewed as the service asks.
    THttpResult Get(const QUrl &AUrl);

    QString Token() const { return FToken; }
    // Why no more requests are made, once the session is given up; empty until then.
    QString FailureText() const { return FFailure; }

    static constexpr int MaxHandshakes = 2;   // the first session and one renewal
    static bool Refused(const THttpResult &AResult);

private:
    // Cookie, then token; the failed step's result when either cannot be had.
    THttpResult Handshake();
    THttpResult GiveUp(THttpResult AResult, const QString &AReason);

    QPointer<THttpClient> FClient;
    QString FToken;
    int FHandshakes = 0;
    QString FFailure;
};
