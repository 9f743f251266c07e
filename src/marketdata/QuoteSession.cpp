/*
 * Fetches from the quote service through FClient and keeps its session going: a request the
 * service refuses triggers Handshake, which gets a cookie from the cookie host and then a token
 * from the quote host, and the request is retried once. A refusal is an HttpError with status 401
 * or an "Invalid Crumb" or "Invalid Cookie" body. FHandshakes counts handshakes against
 * MaxHandshakes. Once FFailure holds a reason, such as a consent demand, every later Get fails
 * with it and sends nothing.
 */
#include "QuoteSession.h"
#include "store/Settings.h"
#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace {

const QString KTokenItem = QStringLiteral("crumb");

bool IsRedirect(const THttpResult &AResult)
{
    // Redirects come back as HttpError, so a 302 counts here and a 404 does not.
    return AResult.Status == THttpStatus::HttpError && AResult.HttpCode >= 300 && AResult.HttpCode <= 399;
}

// A consent page, or an address that leads to one.
bool MentionsConsent(const QByteArray &AText)
{
    return AText.contains("consent") || AText.contains("Consent") || AText.contains("guce.");
}

QString ConsentText(const QString &AWhere)
{
    return QStringLiteral("The quote service asks for consent to its cookies before it gives prices (%1); "
                          "prices cannot be updated until it stops asking").arg(AWhere);
}

// A token as the service sends it: a short run of visible characters, not a page.
bool IsToken(const QString &AText)
{
    // A page body fails this test through its length, spaces, line breaks or angle brackets.
    if (AText.isEmpty() || AText.size() > 100)
        return false;
    for (const QChar c : AText)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    return true;
}

THttpResult Failure(const THttpResult &AFrom, const QString &AText)
{
    THttpResult r = AFrom;
    // The reply's code and address are kept, but an Ok status becomes HttpError so the caller
    // never takes it as success.
    if (r.Ok())
        r.Status = THttpStatus::HttpError;
    r.ErrorText = AText;
    return r;
}

} // namespace

bool TQuoteSession::Refused(const THttpResult &AResult)
{
    // Network errors, time-outs and cancellations are not refusals; Get passes them back
    // unchanged.
    if (AResult.Status != THttpStatus::HttpError)
        return false;
    return AResult.HttpCode == 401 || AResult.Body.contains("Invalid Crumb") || AResult.Body.contains("Invalid Cookie");
}

THttpResult TQuoteSession::GiveUp(THttpResult AResult, const QString &AReason)
{
    FFailure = AReason;
    AResult.ErrorText = AReason;
    return AResult;
}

THttpResult TQuoteSession::Get(const QUrl &AUrl)
{
    // This answer is made up locally as a 401 carrying the stored reason, so no request goes out.
    if (!FFailure.isEmpty()) {
        THttpResult r;
        r.Url = AUrl;
        r.Status = THttpStatus::HttpError;
        r.HttpCode = 401;
        r.ErrorText = FFailure;
        return r;
    }
    THttpResult reply = FClient->Get(AUrl);
    if (!Refused(reply))
        return reply;
    // Once the handshake limit is reached, a refusal stores its reason and ends the session for
    // good.
    if (FHandshakes >= MaxHandshakes)
        return GiveUp(reply, QStringLiteral("The quote service refuses its session: ") + reply.ErrorText);

    const THttpResult handshake = Handshake();
    if (!handshake.Ok()) {
        // Handshake may have just stored a reason, such as a consent demand; that reason ends this
        // request too.
        if (!FFailure.isEmpty())
            return GiveUp(reply, FFailure);
        if (handshake.Status == THttpStatus::Cancelled)
            return handshake;
        if (FHandshakes >= MaxHandshakes)
            return GiveUp(reply, handshake.ErrorText);
        // This request fails, but nothing is stored, so the next refused Get tries another
        // handshake.
        return Failure(reply, handshake.ErrorText);
    }
    reply = FClient->Get(AUrl);
    // Below the limit, a second refusal is returned as it stands.
    if (Refused(reply) && FHandshakes >= MaxHandshakes)
        return GiveUp(reply, QStringLiteral("The quote service refuses its session: ") + reply.ErrorText);
    return reply;
}

THttpResult TQuoteSession::Handshake()
{
    ++FHandshakes;
    // The token is emptied first, so a handshake that fails leaves no old token behind.
    FToken.clear();
    FClient->SetPersistentQueryItem(KTokenItem, QString());

    // The cookie comes with whatever the cookie host answers, a 404 included.
    const THttpResult cookie = FClient->Get(QUrl(ServiceAddress(SettingNames::QuoteCookieHost)));
    // Only Ok and HttpError carry an answer; a time-out or cancellation ends the handshake here.
    if (cookie.Status != THttpStatus::Ok && cookie.Status != THttpStatus::HttpError)
        return Failure(cookie, QStringLiteral("No session with the quote service: ") + HttpErrorText(cookie));
    if (IsRedirect(cookie)) {
        const QByteArray location = cookie.Header("Location");
        if (MentionsConsent(location))
            FFailure = ConsentText(QString::fromUtf8(location));
        return Failure(cookie, FFailure.isEmpty() ? QStringLiteral("No session with the quote service: its cookie host sends to ")
                                                        + QString::fromUtf8(location)
                                                  : FFailure);
    }
    if (cookie.Ok() && MentionsConsent(cookie.Body) && cookie.Body.contains("<form")) {
        FFailure = ConsentText(cookie.Url.toDisplayString());
        return Failure(cookie, FFailure);
    }
    const QString quoteHost = ServiceAddress(SettingNames::QuoteHost);
    // Whether a session exists is judged by the cookie jar, not by the cookie host's status.
    if (FClient->CookieJar()->cookiesForUrl(QUrl(quoteHost + QLatin1Char('/'))).isEmpty())
        return Failure(cookie, QStringLiteral("No session with the quote service: its cookie host set no cookie"));

    const THttpResult token = FClient->Get(QUrl(quoteHost + QStringLiteral("/v1/test/getcrumb")));
    if (IsRedirect(token) && MentionsConsent(token.Header("Location"))) {
        FFailure = ConsentText(QString::fromUtf8(token.Header("Location")));
        return Failure(token, FFailure);
    }
    if (!token.Ok())
        return Failure(token, QStringLiteral("No session token from the quote service: ") + token.ErrorText);
    const QString text = QString::fromUtf8(token.Body).trimmed();
    if (!IsToken(text))
        return Failure(token, QStringLiteral("No session token from the quote service: its reply holds none"));
    FToken = text;
    // Every later request through FClient carries the token as a query item.
    FClient->SetPersistentQueryItem(KTokenItem, FToken);
    return token;
}
