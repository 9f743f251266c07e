#pragma once
#include "base/Errors.h"
#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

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
    NetworkError,   // no reply: refused, unreachable, TLS failure, broken connection, reply too large
    Timeout,        // no complete reply within the time-out (or the host was given up for timing out)
    Cancelled,      // stopped by the client's cancel check or the program closing
};

struct THttpResult
{
    THttpStatus Status = THttpStatus::NetworkError;
    int HttpCode = 0;          // 0 when no status line arrived
    QByteArray Body;
    QString ErrorText;         // empty when Ok
    QUrl Url;                  // the address asked for
    QList<QPair<QByteArray, QByteArray>> Headers;   // the reply's headers, as sent

    bool Ok() const { return Status == THttpStatus::Ok; }
    // The value of a reply header (name compared without case); empty when absent.
    QByteArray Header(const QByteArray &AName) const;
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
// A long piece of work made of many requests can bound them all: a cancel check polled while a
// request or a wait is pending (Stop), a deadline no request outlives, and giving up a host for
// good once it timed out a few times in a row. Replies larger than the size cap are refused.
class THttpClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qint64 DefaultMaxBodySize = 8 * 1024 * 1024;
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
    QString PersistentQueryItem(const QString &AName) const;
    QNetworkCookieJar *CookieJar() const;
    void ClearCookies();

    // Largest body taken; a larger reply is cut off and fails.
    qint64 MaxBodySize() const { return FMaxBodySize; }
    void SetMaxBodySize(qint64 ABytes) { FMaxBodySize = ABytes > 0 ? ABytes : DefaultMaxBodySize; }

    // Polled while a request or a wait is pending; true stops it at once (status Cancelled), and a
    // request asked for while it holds is not sent. The program closing under running work
    // (WorkState's stop) cancels the same way, with or without a check.
    void SetCancelCheck(const std::function<bool()> &ACheck) { FCancelCheck = ACheck; }
    bool Cancelled() const;
    // No request or wait lasts beyond ADeadline; one asked for after it fails at once (Timeout).
    // QDeadlineTimer::Forever lifts it.
    void SetDeadline(const QDeadlineTimer &ADeadline) { FDeadline = ADeadline; }
    // A host that timed out ATimeouts times in a row is not asked again (Timeout at once) until
    // ResetGivenUpHosts; 0 never gives up.
    void SetGiveUpAfterTimeouts(int ATimeouts) { FGiveUpAfterTimeouts = ATimeouts; }
    void ResetGivenUpHosts() { FTimeoutsInARow.clear(); }
    bool HostGivenUp(const QUrl &AUrl) const;

    // Waits AMs milliseconds with the event loop running; false when the cancel check or the
    // deadline ended the wait early.
    bool Wait(int AMs);

private:
    // How a reply ended, besides what it says itself.
    struct TEnding
    {
        bool TimedOut = false;
        bool CutByDeadline = false;   // the time-out was the deadline's
        bool Cancelled = false;
        bool TooLarge = false;
        QStringList TlsErrors;
    };

    QUrl RequestUrl(const QUrl &AUrl) const;
    QNetworkRequest NetworkRequest(const THttpRequest &ARequest, const QUrl &AUrl) const;
    int TimeoutOf(const THttpRequest &ARequest) const;
    // A result without a request when none may be sent (cancelled, deadline passed, host given up).
    bool RefuseRequest(const QUrl &AUrl, THttpResult &AResult) const;
    // Aborts AReply once its body grows beyond the cap, noting it in AEnding.
    void CapBody(QNetworkReply *AReply, const std::shared_ptr<TEnding> &AEnding) const;
    THttpResult ResultOf(QNetworkReply &AReply, const QUrl &AUrl, const TEnding &AEnding, int ATimeoutMs) const;
    void NoteOutcome(const QUrl &AUrl, const THttpResult &AResult);
    // Calls AStop in ALoop once the cancel check holds: at once when the program asks work to stop,
    // within a poll of APoll for the run's own Stop.
    void WatchForStop(QEventLoop &ALoop, QTimer &APoll, const std::function<void()> &AStop) const;

    QNetworkAccessManager *FManager;
    int FDefaultTimeoutMs = DefaultTimeoutMs;
    QByteArray FDefaultAccept;
    QByteArray FDefaultUserAgent = BrowserUserAgent;
    QList<QPair<QString, QString>> FPersistentQuery;
    qint64 FMaxBodySize = DefaultMaxBodySize;
    std::function<bool()> FCancelCheck;
    QDeadlineTimer FDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    int FGiveUpAfterTimeouts = 0;
    QHash<QString, int> FTimeoutsInARow;   // by host and port
};

// "GET address: reason" style text of a failed result, for messages and logs.
QString HttpErrorText(const THttpResult &AResult);
