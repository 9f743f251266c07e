#pragma once
#include "base/Errors.h"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;
class QNetworkRequest;

// One GET request. Headers left empty take the client's defaults.
struct THttpRequest
{
    QUrl Url;
    QByteArray Accept;                                 // empty: the client's default
    QByteArray UserAgent;                              // empty: the client's default
    QList<QPair<QByteArray, QByteArray>> Headers;      // further headers
    int TimeoutMs = 0;                                 // whole request; 0: the client's default
    bool FollowRedirects = false;                      // a 3xx reply is a failure unless followed

    THttpRequest() = default;
    explicit THttpRequest(const QUrl &AUrl) : Url(AUrl) {}
};

enum class THttpStatus {
    Ok,             // a 2xx reply
    HttpError,      // the server answered with another status; HttpCode and Body hold its reply
    NetworkError,   // no reply: refused, unreachable, TLS failure, broken connection
    Timeout,        // no complete reply within the time-out
};

struct THttpResult
{
    THttpStatus Status = THttpStatus::NetworkError;
    int HttpCode = 0;          // 0 when no status line arrived
    QByteArray Body;
    QString ErrorText;         // empty when Ok
    QUrl Url;                  // the address asked for

    bool Ok() const { return Status == THttpStatus::Ok; }
};

// A failed request turned into an error for the caller.
class EHttpError : public Exception
{
public:
    explicit EHttpError(const THttpResult &AResult);
    THttpStatus Status() const { return FStatus; }
    int HttpCode() const { return FHttpCode; }

private:
    THttpStatus FStatus;
    int FHttpCode;
};

// The program's one HTTP client. Get() blocks its caller but keeps the event loop running until the
// reply is complete or the time-out ends it, so the window stays alive during a request. TLS peers
// are always verified. Cookies set by a server are kept in the client's jar and sent back, and
// query items set with SetPersistentQueryItem are added to every request, so a session handshake
// (a cookie plus a token parameter) can be layered on top.
class THttpClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 30000;
    static const QByteArray BrowserUserAgent;
    static const QByteArray BrowserAccept;   // the Accept value of a browser asking for a page

    explicit THttpClient(QObject *AParent = nullptr);
    ~THttpClient() override;

    THttpResult Get(const THttpRequest &ARequest);
    THttpResult Get(const QUrl &AUrl) { return Get(THttpRequest(AUrl)); }
    // Get, raising EHttpError unless the reply is a 2xx; returns the body.
    QByteArray GetOrThrow(const THttpRequest &ARequest);
    // Starts a request and returns at once; ADone gets the result from the event loop, once. When
    // AContext is destroyed first, the request is abandoned and ADone never runs.
    void GetAsync(const THttpRequest &ARequest, QObject *AContext, std::function<void(const THttpResult &)> ADone);

    int DefaultTimeout() const { return FDefaultTimeoutMs; }
    void SetDefaultTimeout(int AMs) { FDefaultTimeoutMs = AMs > 0 ? AMs : DefaultTimeoutMs; }
    QByteArray DefaultAccept() const { return FDefaultAccept; }
    void SetDefaultAccept(const QByteArray &AValue) { FDefaultAccept = AValue; }
    QByteArray DefaultUserAgent() const { return FDefaultUserAgent; }
    void SetDefaultUserAgent(const QByteArray &AValue) { FDefaultUserAgent = AValue; }

    // A query item added to every request (for example a session token); an empty value removes it.
    void SetPersistentQueryItem(const QString &AName, const QString &AValue);
    QNetworkCookieJar *CookieJar() const;
    void ClearCookies();

private:
    QUrl RequestUrl(const QUrl &AUrl) const;
    QNetworkRequest NetworkRequest(const THttpRequest &ARequest, const QUrl &AUrl) const;
    int TimeoutOf(const THttpRequest &ARequest) const;
    static THttpResult ResultOf(QNetworkReply &AReply, const QUrl &AUrl, bool ATimedOut, int ATimeoutMs);

    QNetworkAccessManager *FManager;
    int FDefaultTimeoutMs = DefaultTimeoutMs;
    QByteArray FDefaultAccept;
    QByteArray FDefaultUserAgent = BrowserUserAgent;
    QList<QPair<QString, QString>> FPersistentQuery;
};

// "GET address: reason" style text of a failed result, for messages and logs.
QString HttpErrorText(const THttpResult &AResult);
