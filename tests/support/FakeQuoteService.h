#pragma once
#include "FakeHttpServer.h"
#include <QHash>

// The quote service as it behaves today, on a fake server: a quote request is answered only with
// the session cookie handed out by its cookie host (at "/cookie", with a 404 as the real one does)
// and the token from "/v1/test/getcrumb" as its "crumb" query item; otherwise 401 with the
// service's "Invalid Crumb" error. Point "QuoteCookieHost" at CookieHostUrl().
class TFakeQuoteService
{
public:
    explicit TFakeQuoteService(TFakeHttpServer &AServer);

    QString CookieHostUrl() const { return FServer.BaseUrl() + QStringLiteral("/cookie"); }
    // The reply to a quote request for ASymbol that carries the session (404 for other symbols).
    void SetQuote(const QString &ASymbol, const QByteArray &AReply) { SetReplies(ASymbol, { TFakeReply::Json(AReply) }); }
    // Replies served in order to such requests, the last one repeating.
    void SetReplies(const QString &ASymbol, const QList<TFakeReply> &AReplies) { FQuotes.insert(ASymbol, AReplies); }
    // Makes the service forget every session it gave (the next quote request is refused).
    void ExpireSessions() { ++FGeneration; }

    bool GivesCookie = true;        // false: the cookie host sets no cookie
    bool GivesToken = true;         // false: getcrumb answers 401
    QByteArray ConsentLocation;     // set: the cookie host sends there instead
    int Handshakes = 0;             // tokens asked for
    int Refusals = 0;               // quote requests refused

private:
    TFakeReply Answer(const TFakeRequest &ARequest);
    QByteArray Cookie() const { return "A3=d" + QByteArray::number(FGeneration); }
    QString Token() const { return QStringLiteral("t+k/%1=").arg(FGeneration); }

    TFakeHttpServer &FServer;
    QHash<QString, QList<TFakeReply>> FQuotes;
    int FGeneration = 1;
};

// A quote reply of the service for one security.
QByteArray FakeQuoteReply(const QString &ACurrency, double APrice, double AChange = 1);
