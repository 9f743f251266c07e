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
const QString KStoppedText = QStringLiteral("Cancelled: the program is closing");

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

THttpResult THttpClient::Get(const THttpRequest &ARequest)
{
    QUrl url = ARequest.Url;
    if (!FPersistentQuery.isEmpty()) {
        QUrlQuery query(url);
        for (const auto &item : std::as_const(FPersistentQuery))
            query.addQueryItem(item.first, item.second);
        url.setQuery(query);
    }

    THttpResult result;
    result.Url = url;
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        result.ErrorText = QStringLiteral("Invalid address");
        return result;
    }
    // The program is closing: nothing new is asked.
    if (WorkState().StopRequested()) {
        result.ErrorText = KStoppedText;
        return result;
    }

    QNetworkRequest request(url);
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
    // The time-out below covers the whole request; Qt's own transfer time-out would only cover silence.
    request.setTransferTimeout(0);

    const int timeout = ARequest.TimeoutMs > 0 ? ARequest.TimeoutMs : FDefaultTimeoutMs;
    QPointer<QNetworkReply> reply = FManager->get(request);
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

    if (!reply) {
        result.ErrorText = QStringLiteral("Request cancelled");
        return result;
    }
    if (stopped) {
        reply->deleteLater();
        result.ErrorText = KStoppedText;
        return result;
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(), [](QNetworkReply *r) { r->deleteLater(); });

    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.HttpCode = code.isValid() ? code.toInt() : 0;
    if (timedOut) {
        result.Status = THttpStatus::Timeout;
        result.HttpCode = 0;
        result.ErrorText = QStringLiteral("No reply within %1 seconds").arg(timeout / 1000.0);
        return result;
    }
    result.Body = reply->readAll();
    if (result.HttpCode != 0 && (result.HttpCode < 200 || result.HttpCode > 299)) {
        result.Status = THttpStatus::HttpError;
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.ErrorText = QStringLiteral("HTTP %1%2").arg(result.HttpCode).arg(phrase.isEmpty() ? QString() : QStringLiteral(" ") + phrase);
        return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        result.Status = THttpStatus::NetworkError;
        result.HttpCode = 0;
        result.Body.clear();
        result.ErrorText = reply->errorString();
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

QByteArray THttpClient::GetOrThrow(const THttpRequest &ARequest)
{
    THttpResult result = Get(ARequest);
    if (!result.Ok())
        throw EHttpError(result);
    return result.Body;
}
