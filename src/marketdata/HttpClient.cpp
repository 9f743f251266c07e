#include "HttpClient.h"
#include "base/WorkInProgress.h"
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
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
    }
    return QString();
}
} // namespace

QString HttpErrorText(const THttpResult &AResult)
{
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
    for (int i = FPersistentQuery.size() - 1; i >= 0; --i)
        if (FPersistentQuery[i].first == AName)
            FPersistentQuery.removeAt(i);
    if (!AValue.isEmpty())
        FPersistentQuery.append({ AName, AValue });
}

QNetworkCookieJar *THttpClient::CookieJar() const
{
    return FManager->cookieJar();
}

void THttpClient::ClearCookies()
{
    FManager->setCookieJar(new QNetworkCookieJar(FManager));
}

QUrl THttpClient::RequestUrl(const QUrl &AUrl) const
{
    QUrl url = AUrl;
    if (!FPersistentQuery.isEmpty()) {
        QUrlQuery query(url);
        for (const auto &item : std::as_const(FPersistentQuery))
            query.addQueryItem(item.first, item.second);
        url.setQuery(query);
    }
    return url;
}

namespace {
const QString KStoppedText = QStringLiteral("Cancelled: the program is closing");

bool IsRequestable(const QUrl &AUrl)
{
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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         ARequest.FollowRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                  : QNetworkRequest::ManualRedirectPolicy);
    // The time-out of the request covers the whole request; Qt's own transfer time-out would only cover silence.
    request.setTransferTimeout(0);
    return request;
}

int THttpClient::TimeoutOf(const THttpRequest &ARequest) const
{
    return ARequest.TimeoutMs > 0 ? ARequest.TimeoutMs : FDefaultTimeoutMs;
}

THttpResult THttpClient::ResultOf(QNetworkReply &AReply, const QUrl &AUrl, bool ATimedOut, int ATimeoutMs)
{
    THttpResult result;
    result.Url = AUrl;
    const QVariant code = AReply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.HttpCode = code.isValid() ? code.toInt() : 0;
    if (ATimedOut) {
        result.Status = THttpStatus::Timeout;
        result.HttpCode = 0;
        result.ErrorText = QStringLiteral("No reply within %1 seconds").arg(ATimeoutMs / 1000.0);
        return result;
    }
    result.Body = AReply.readAll();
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
        result.ErrorText = AReply.errorString();
        return result;
    }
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
    // The program is closing: nothing new is asked.
    if (WorkState().StopRequested())
        return Failed(url, KStoppedText);

    const int timeout = TimeoutOf(ARequest);
    QPointer<QNetworkReply> reply = FManager->get(NetworkRequest(ARequest, url));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool stopped = false;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        if (reply)
            reply->abort();
        loop.quit();
    });
    connect(&WorkState(), &TWorkState::StopRequestedSignal, &loop, [&] {
        stopped = true;
        if (reply)
            reply->abort();
        loop.quit();
    });
    timer.start(timeout);
    if (reply && !reply->isFinished()) {
        const TWaitScope waiting;
        loop.exec(QEventLoop::AllEvents);
    }
    timer.stop();

    if (!reply)
        return Failed(url, QStringLiteral("Request cancelled"));
    if (stopped) {
        reply->deleteLater();
        return Failed(url, KStoppedText);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(), [](QNetworkReply *r) { r->deleteLater(); });
    return ResultOf(*reply, url, timedOut, timeout);
}

void THttpClient::GetAsync(const THttpRequest &ARequest, QObject *AContext, std::function<void(const THttpResult &)> ADone)
{
    const QUrl url = RequestUrl(ARequest.Url);
    if (!IsRequestable(url)) {
        QTimer::singleShot(0, AContext, [ADone, result = InvalidAddress(url)] { ADone(result); });
        return;
    }

    const int timeout = TimeoutOf(ARequest);
    QNetworkReply *reply = FManager->get(NetworkRequest(ARequest, url));
    auto timedOut = std::make_shared<bool>(false);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    auto done = std::make_shared<QMetaObject::Connection>();
    *done = connect(reply, &QNetworkReply::finished, AContext, [reply, url, timeout, timedOut, ADone] {
        reply->deleteLater();
        ADone(ResultOf(*reply, url, *timedOut, timeout));
    });
    // A receiver that goes away takes its request with it; the answer must not reach it half destroyed.
    connect(AContext, &QObject::destroyed, reply, [reply, done] {
        QObject::disconnect(*done);
        reply->abort();
        reply->deleteLater();
    });
    timer->start(timeout);
}

QByteArray THttpClient::GetOrThrow(const THttpRequest &ARequest)
{
    THttpResult result = Get(ARequest);
    if (!result.Ok())
        throw EHttpError(result);
    return result.Body;
}
