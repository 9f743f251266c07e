/*
 * Imitates the quote service's cookie-and-token handshake by installing itself as the fake
 * server's Handler, which bypasses that server's stored replies. Answer sends each request down
 * one of three paths: the cookie host, the token request or the quote request. Cookie and token
 * are both built from FGeneration, so ExpireSessions makes both the cookie and the token that
 * clients hold invalid at once.
 */
#include "FakeQuoteService.h"

TFakeQuoteService::TFakeQuoteService(TFakeHttpServer &AServer) : FServer(AServer)
{
    // The handler captures this, so the service must outlive any request the server answers.
    FServer.Handler = [this](const TFakeRequest &ARequest) { return Answer(ARequest); };
}

TFakeReply TFakeQuoteService::Answer(const TFakeRequest &ARequest)
{
    // A substring test, so the session cookie is found even among other cookies in the same
    // header.
    const bool hasCookie = ARequest.Headers.value("cookie").contains(Cookie());
    if (ARequest.Path == QLatin1String("/cookie")) {
        TFakeReply reply = TFakeReply::Text("<html>not found</html>", 404, "text/html");
        // A consent redirect overrides GivesCookie; with neither set, the reply is a 404 HTML page
        // with no cookie.
        if (!ConsentLocation.isEmpty()) {
            reply = TFakeReply::Text("", 302);
            reply.Headers = { { "Location", ConsentLocation } };
        } else if (GivesCookie) {
            reply.Headers = { { "Set-Cookie", Cookie() + "; Path=/; HttpOnly" } };
        }
        return reply;
    }
    if (ARequest.Path == QLatin1String("/v1/test/getcrumb")) {
        // Counted before the checks, so refused token requests are counted too.
        ++Handshakes;
        if (!GivesToken || !hasCookie)
            return TFakeReply::Text("", 401);
        return TFakeReply::Text(Token().toUtf8());
    }
    const QString prefix = QStringLiteral("/v7/finance/options/");
    if (ARequest.Path.startsWith(prefix)) {
        if (!hasCookie || ARequest.QueryItem(QStringLiteral("crumb")) != Token()) {
            ++Refusals;
            return TFakeReply::Json(R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"Invalid Crumb"}}})", 401);
        }
        // The symbol is the rest of the path, so "/v7/finance/options/BP" looks up "BP". Replies
        // are served in order with the last one repeating, and symbols without replies fall
        // through to the 404.
        auto it = FQuotes.find(ARequest.Path.mid(prefix.size()));
        if (it != FQuotes.end() && !it->isEmpty())
            return it->size() > 1 ? it->takeFirst() : it->first();
    }
    return TFakeReply::Json(R"({"error":"not found"})", 404);
}

QByteArray FakeQuoteReply(const QString &ACurrency, double APrice, double AChange)
{
    return QStringLiteral(R"({"optionChain":{"result":[{"quote":{"quoteType":"EQUITY","longName":"N","currency":"%1",)"
                          R"("regularMarketPrice":%2,"regularMarketChange":%3,"trailingPE":10.5}}]}})")
        .arg(ACurrency).arg(APrice).arg(AChange).toUtf8();
}
