/*
 * Runs HTTP GET requests over one QNetworkAccessManager with its own cookie jar. Get blocks in a
 * nested QEventLoop, counted by a TWaitScope, until one of three things happens: the reply
 * finishes, the time-out or the client's deadline fires, or a stop comes through TWorkState or the
 * cancel check. GetAsync hands the same kind of result to a callback instead. Both build the
 * request from the client's defaults and persistent query items, cap the body through CapBody and
 * classify the reply in ResultOf. Get also counts time-outs per host, so that a host that keeps
 * timing out is refused without a request.
 */
#include "HttpClient.h"
#include "base/WorkInProgress.h"
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

const QByteArray THttpClient::BrowserUserAgent =
    QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36");
const QByteArray THttpClient::BrowserAccept =
    QByteArrayLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");

namespace {
QString DescribeStatus(THttpStatus AStatus)
{
    switch (AStatus) {
    case THttpStatus::Ok: return QStringLiteral("ok");
    case THttpStatus::HttpError: return QStringLiteral("HTTP error");
    case THttpStatus::NetworkError: return QStringLiteral("network error");
    case THttpStatus::Timeout: return QStringLiteral("time-out");
    case THttpStatus::Cancelled: return QStringLiteral("stopped");
    }
    return QString();
}

QString HostKey(const QUrl &AUrl)
{
    return AUrl.host() + QLatin1Char(':') + QString::number(AUrl.port(AUrl.scheme() == QLatin1String("https") ? 443 : 80));
}

// How often a pending request or wait looks at the cancel check.
constexpr int KCancelPollMs = 50;

// Why a request or a wait was stopped.
QString StoppedText()
{
    return WorkState().StopRequested() ? QStringLiteral("Cancelled: the program is closing") : QStringLiteral("Stopped");
}
} // namespace

QByteArray THttpResult::Header(const QByteArray &AName) const
{
    // Header names match without regard to case and the first match wins; an absent header gives
    // an empty array.
    for (const auto &header : Headers)
        if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
            return header.second;
    return QByteArray();
}

QString HttpErrorText(const THttpResult &AResult)
{
    // The result's own text is preferred; the status name is used only when ErrorText is empty.
    const QString reason = AResult.ErrorText.isEmpty() ? DescribeStatus(AResult.Status) : AResult.ErrorText;
    return AResult.Url.toDisplayString() + QStringLiteral(": ") + reason;
}

EHttpError::EHttpError(const THttpResult &AResult)
    : Exception(HttpErrorText(AResult)), FStatus(AResult.Status), FHttpCode(AResult.HttpCode)
{
}

THttpClient::THttpClient(QObject *AParent) : QObject(AParent), FManager(new QNetworkAccessManager(this))
{
    FManager->setCookieJar(new QNetworkCookieJar(FManager));
}

THttpClient::~THttpClient() = default;

void THttpClient::SetPersistentQueryItem(const QString &AName, const QString &AValue)
{
    // Walking backwards lets removeAt run without skipping entries. Every item of that name goes,
    // and an empty value only removes.
    for (int i = FPersistentQuery.size() - 1; i >= 0; --i)
        if (FPersistentQuery[i].first == AName)
            FPersistentQuery.removeAt(i);
    if (!AValue.isEmpty())
        FPersistentQuery.append({ AName, AValue });
}

QString THttpClient::PersistentQueryItem(const QString &AName) const
{
    for (const auto &item : FPersistentQuery)
        if (item.first == AName)
            return item.second;
    return QString();
}

QNetworkCookieJar *THttpClient::CookieJar() const
{
    return FManager->cookieJar();
}

void THttpClient::ClearCookies()
{
    // A fresh empty jar replaces the current one, so all cookies gathered so far are dropped
    // together.
    FManager->setCookieJar(new QNetworkCookieJar(FManager));
}

bool THttpClient::HostGivenUp(const QUrl &AUrl) const
{
    // A limit of zero or less turns the check off. With a limit of 3, a host whose last three
    // requests timed out is refused.
    return FGiveUpAfterTimeouts > 0 && FTimeoutsInARow.value(HostKey(AUrl)) >= FGiveUpAfterTimeouts;
}

void THttpClient::NoteOutcome(const QUrl &AUrl, const THttpResult &AResult)
{
    // A cancelled result says nothing about the host and leaves its count alone; any outcome other
    // than a time-out resets it.
    if (FGiveUpAfterTimeouts <= 0 || AResult.Status == THttpStatus::Cancelled)
        return;
    if (AResult.Status == THttpStatus::Timeout)
        ++FTimeoutsInARow[HostKey(AUrl)];
    else
        FTimeoutsInARow.remove(HostKey(AUrl));
}

bool THttpClient::Cancelled() const
{
    // Both the program-wide stop and the optional per-client check count as cancelling.
    return WorkState().StopRequested() || (FCancelCheck && FCancelCheck());
}

void THttpClient::WatchForStop(QEventLoop &ALoop, QTimer &APoll, const std::function<void()> &AStop) const
{
    // The run's Stop is polled; the program closing says so itself.
    const auto stopIfCancelled = [this, AStop] {
        if (Cancelled())
            AStop();
    };
    // Both connections use the loop as context, so they are cut when the loop is destroyed with
    // the caller's scope.
    connect(&APoll, &QTimer::timeout, &ALoop, stopIfCancelled);
    connect(&WorkState(), &TWorkState::StopRequestedSignal, &ALoop, stopIfCancelled);
    // Without a cancel check there is nothing to poll; the stop signal alone wakes the loop.
    if (FCancelCheck)
        APoll.start(KCancelPollMs);
}

bool THttpClient::Wait(int AMs)
{
    if (Cancelled())
        return false;
    // A wait longer than the deadline allows is cut to what remains and then reports false: with
    // 300 ms left, Wait(1000) sleeps 300 ms and returns false.
    const bool cut = !FDeadline.isForever() && FDeadline.remainingTime() < AMs;
    const int ms = cut ? int(FDeadline.remainingTime()) : AMs;
    // A spent deadline gives a zero or negative ms; then no loop runs, and cut makes the result
    // false.
    if (ms > 0) {
        QEventLoop loop;
        QTimer done;
        done.setSingleShot(true);
        connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer poll;
        WatchForStop(loop, poll, [&loop] { loop.quit(); });
        done.start(ms);
        // The TWaitScope counts this wait while the nested loop runs, so the window can hold back
        // input and close requests.
        const TWaitScope waiting;
        loop.exec(QEventLoop::AllEvents);
    }
    // True only when the whole time passed with no cut and no stop.
    return !cut && !Cancelled();
}

QUrl THttpClient::RequestUrl(const QUrl &AUrl) const
{
    QUrl url = AUrl;
    if (!FPersistentQuery.isEmpty()) {
        QUrlQuery query(url);
        // Fully encoded: a token holding "+", "&" or "=" reaches the server as it was given.
        for (const auto &item : std::as_const(FPersistentQuery))
            query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
        url.setQuery(query);
    }
    return url;
}

namespace {
bool IsRequestable(const QUrl &AUrl)
{
    // A URL with no scheme or no host is refused before any request is made.
    return AUrl.isValid() && !AUrl.scheme().isEmpty() && !AUrl.host().isEmpty();
}

THttpResult Failed(const QUrl &AUrl, const QString &AText)
{
    THttpResult result;
    result.Url = AUrl;
    result.ErrorText = AText;
    return result;
}

THttpResult InvalidAddress(const QUrl &AUrl)
{
    return Failed(AUrl, QStringLiteral("Invalid address"));
}
} // namespace

QNetworkRequest THttpClient::NetworkRequest(const THttpRequest &ARequest, const QUrl &AUrl) const
{
    QNetworkRequest request(AUrl);
    const QByteArray accept = ARequest.Accept.isEmpty() ? FDefaultAccept : ARequest.Accept;
    if (!accept.isEmpty())
        request.setRawHeader("Accept", accept);
    const QByteArray agent = ARequest.UserAgent.isEmpty() ? FDefaultUserAgent : ARequest.UserAgent;
    if (!agent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, agent);
    for (const auto &header : ARequest.Headers)
        request.setRawHeader(header.first, header.second);
    // Followed redirects never go from https to http. Under the manual policy a 3xx reply comes
    // back as it is, and ResultOf reports it as an HTTP error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         ARequest.FollowRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                  : QNetworkRequest::ManualRedirectPolicy);
    // The time-out of the request covers the whole request; Qt's own transfer time-out would only cover silence.
    request.setTransferTimeout(0);
    return request;
}

int THttpClient::TimeoutOf(const THttpRequest &ARequest) const
{
    // A request's own positive time-out wins; zero or less takes the client default.
    return ARequest.TimeoutMs > 0 ? ARequest.TimeoutMs : FDefaultTimeoutMs;
}

bool THttpClient::RefuseRequest(const QUrl &AUrl, THttpResult &AResult) const
{
    AResult = THttpResult();
    AResult.Url = AUrl;
    // The checks run in order: stop, then a given-up host, then a spent deadline. True means
    // AResult already holds the refusal.
    if (Cancelled()) {
        AResult.Status = THttpStatus::Cancelled;
        AResult.ErrorText = StoppedText();
    } else if (HostGivenUp(AUrl)) {
        AResult.Status = THttpStatus::Timeout;
        AResult.ErrorText = QStringLiteral("Not asked: %1 did not answer %2 times in a row").arg(AUrl.host()).arg(FGiveUpAfterTimeouts);
    } else if (!FDeadline.isForever() && FDeadline.remainingTime() <= 0) {
        AResult.Status = THttpStatus::Timeout;
        AResult.ErrorText = QStringLiteral("Not asked: the time allowed is used up");
    } else {
        return false;
    }
    return true;
}

void THttpClient::CapBody(QNetworkReply *AReply, const std::shared_ptr<TEnding> &AEnding) const
{
    const qint64 cap = FMaxBodySize;
    // The handler aborts as soon as the running count or the announced total passes the cap; an
    // unknown total arrives as -1 and does not trigger it.
    connect(AReply, &QNetworkReply::downloadProgress, AReply, [AReply, cap, AEnding](qint64 AReceived, qint64 ATotal) {
        if (AReceived <= cap && ATotal <= cap)
            return;
        AEnding->TooLarge = true;
        AReply->abort();
    });
    // TLS errors are only collected here; ResultOf uses them to explain the network error they
    // cause.
    connect(AReply, &QNetworkReply::sslErrors, AReply, [AEnding](const QList<QSslError> &AErrors) {
        for (const QSslError &e : AErrors)
            AEnding->TlsErrors << e.errorString();
    });
}

THttpResult THttpClient::ResultOf(QNetworkReply &AReply, const QUrl &AUrl, const TEnding &AEnding, int ATimeoutMs) const
{
    THttpResult result;
    result.Url = AUrl;
    // Status and headers are read first so that an HTTP error keeps them; every other failure
    // below zeroes HttpCode.
    const QVariant code = AReply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.HttpCode = code.isValid() ? code.toInt() : 0;
    result.Headers = AReply.rawHeaderPairs();
    const QString tooLarge = QStringLiteral("Reply refused: larger than %1 MB").arg(double(FMaxBodySize) / (1024 * 1024));
    // The order decides which cause is reported when several hold: a stop, then an oversized body,
    // then the time-out. Each of these aborted the reply, which would otherwise show only as a
    // generic network error.
    if (AEnding.Cancelled) {
        result.Status = THttpStatus::Cancelled;
        result.HttpCode = 0;
        result.ErrorText = StoppedText();
        return result;
    }
    if (AEnding.TooLarge) {
        result.Status = THttpStatus::NetworkError;
        result.HttpCode = 0;
        result.ErrorText = tooLarge;
        return result;
    }
    if (AEnding.TimedOut) {
        result.Status = THttpStatus::Timeout;
        result.HttpCode = 0;
        result.ErrorText = AEnding.CutByDeadline ? QStringLiteral("Stopped: the time allowed is used up")
                                                 : QStringLiteral("No reply within %1 seconds").arg(ATimeoutMs / 1000.0);
        return result;
    }
    result.Body = AReply.readAll();
    // The size is checked again after reading, in case the progress handler never saw the cap
    // crossed before the reply finished.
    if (result.Body.size() > FMaxBodySize) {
        result.Status = THttpStatus::NetworkError;
        result.HttpCode = 0;
        result.Body.clear();
        result.ErrorText = tooLarge;
        return result;
    }
    // A non-2xx code keeps the body, so a caller can read an error page; without a reason phrase
    // the text is just "HTTP 404".
    if (result.HttpCode != 0 && (result.HttpCode < 200 || result.HttpCode > 299)) {
        result.Status = THttpStatus::HttpError;
        const QString phrase = AReply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.ErrorText = QStringLiteral("HTTP %1%2").arg(result.HttpCode).arg(phrase.isEmpty() ? QString() : QStringLiteral(" ") + phrase);
        return result;
    }
    if (AReply.error() != QNetworkReply::NoError) {
        result.Status = THttpStatus::NetworkError;
        result.HttpCode = 0;
        result.Body.clear();
        result.ErrorText = AEnding.TlsErrors.isEmpty()
            ? AReply.errorString()
            : QStringLiteral("Secure connection refused: ") + AEnding.TlsErrors.join(QStringLiteral("; "));
        return result;
    }
    // A finished reply with no error but no HTTP status is still a failure.
    if (result.HttpCode == 0) {
        result.Status = THttpStatus::NetworkError;
        result.ErrorText = QStringLiteral("No HTTP reply");
        return result;
    }
    result.Status = THttpStatus::Ok;
    return result;
}

THttpResult THttpClient::Get(const THttpRequest &ARequest)
{
    const QUrl url = RequestUrl(ARequest.Url);
    if (!IsRequestable(url))
        return InvalidAddress(url);
    THttpResult refused;
    if (RefuseRequest(url, refused))
        return refused;

    // The ending flags are shared with the CapBody handlers, which live on with the reply until it
    // is deleted.
    auto endingOwner = std::make_shared<TEnding>();
    TEnding &ending = *endingOwner;
    int timeout = TimeoutOf(ARequest);
    // A deadline nearer than the time-out becomes the time-out and marks the ending. A time-out is
    // then reported as the deadline's and is not counted against the host: 30000 ms with 5000 left
    // waits 5000 ms.
    if (!FDeadline.isForever() && FDeadline.remainingTime() < timeout) {
        timeout = int(FDeadline.remainingTime());
        ending.CutByDeadline = true;
    }
    // QPointer tracks a reply that may be deleted while the nested loop runs; the handlers test it
    // before aborting.
    QPointer<QNetworkReply> reply = FManager->get(NetworkRequest(ARequest, url));
    CapBody(reply, endingOwner);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QTimer poll;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        ending.TimedOut = true;
        if (reply)
            reply->abort();
        loop.quit();
    });
    WatchForStop(loop, poll, [&] {
        ending.Cancelled = true;
        if (reply)
            reply->abort();
        loop.quit();
    });
    timer.start(timeout);
    // A reply that has already finished skips the loop, since its finished signal has already been
    // emitted.
    if (reply && !reply->isFinished()) {
        const TWaitScope waiting;
        loop.exec(QEventLoop::AllEvents);
    }
    // Stopping both timers keeps them from firing if anything later spins events before they leave
    // scope.
    timer.stop();
    poll.stop();

    // A reply deleted during the loop leaves nothing to read.
    if (!reply)
        return Failed(url, QStringLiteral("Request cancelled"));
    // The reply is released with deleteLater on every return from here, so it lasts until the
    // event loop next runs, after ResultOf has read it.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(), [](QNetworkReply *r) { r->deleteLater(); });
    const THttpResult result = ResultOf(*reply, url, ending, timeout);
    // A request cut short by the deadline says nothing about its host.
    if (!(ending.TimedOut && ending.CutByDeadline))
        NoteOutcome(url, result);
    return result;
}

void THttpClient::GetAsync(const THttpRequest &ARequest, QObject *AContext, std::function<void(const THttpResult &)> ADone)
{
    const QUrl url = RequestUrl(ARequest.Url);
    if (!IsRequestable(url)) {
        // Even an invalid address is answered through the event loop, in AContext's thread, after
        // GetAsync has returned.
        QTimer::singleShot(0, AContext, [ADone, result = InvalidAddress(url)] { ADone(result); });
        return;
    }

    const int timeout = TimeoutOf(ARequest);
    QNetworkReply *reply = FManager->get(NetworkRequest(ARequest, url));
    auto ending = std::make_shared<TEnding>();
    CapBody(reply, ending);
    // The timer is a child of the reply, so it goes with the reply and cannot fire on a deleted
    // one.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, ending] {
        ending->TimedOut = true;
        reply->abort();
    });
    auto done = std::make_shared<QMetaObject::Connection>();
    *done = connect(reply, &QNetworkReply::finished, AContext, [this, reply, url, timeout, ending, ADone] {
        reply->deleteLater();
        ADone(ResultOf(*reply, url, *ending, timeout));
    });
    // A receiver that goes away takes its request with it; the answer must not reach it half destroyed.
    connect(AContext, &QObject::destroyed, reply, [reply, done] {
        // The finished connection is cut first, so the abort below cannot reach ADone for a
        // receiver being destroyed.
        QObject::disconnect(*done);
        reply->abort();
        reply->deleteLater();
    });
    timer->start(timeout);
}

QByteArray THttpClient::GetOrThrow(const THttpRequest &ARequest)
{
    THttpResult result = Get(ARequest);
    // Any status other than Ok, an HTTP error with a body included, becomes an EHttpError carrying
    // the status and code.
    if (!result.Ok())
        throw EHttpError(result);
    return result.Body;
}
