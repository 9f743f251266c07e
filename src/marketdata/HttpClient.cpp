#include "HttpClient.h"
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
} // namespace

QByteArray THttpResult::Header(const QByteArray &AName) const
{
    for (const auto &header : Headers)
        if (header.first.compare(AName, Qt::CaseInsensitive) == 0)
            return header.second;
    return QByteArray();
}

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

QString THttpClient::PersistentQueryItem(const QString &AName) const
{
    for (const auto &item : FPersistentQuery)
        if (item.first == AName)
            return item.second;
    return QString();
}

bool THttpClient::HostGivenUp(const QUrl &AUrl) const
{
    return FGiveUpAfterTimeouts > 0 && FTimeoutsInARow.value(HostKey(AUrl)) >= FGiveUpAfterTimeouts;
}

void THttpClient::NoteOutcome(const QUrl &AUrl, const THttpResult &AResult)
{
    if (FGiveUpAfterTimeouts <= 0 || AResult.Status == THttpStatus::Cancelled)
        return;
    if (AResult.Status == THttpStatus::Timeout)
        ++FTimeoutsInARow[HostKey(AUrl)];
    else
        FTimeoutsInARow.remove(HostKey(AUrl));
}

bool THttpClient::Wait(int AMs)
{
    if (Cancelled())
        return false;
    const bool cut = !FDeadline.isForever() && FDeadline.remainingTime() < AMs;
    const int ms = cut ? int(FDeadline.remainingTime()) : AMs;
    if (ms > 0) {
        QEventLoop loop;
        QTimer done;
        done.setSingleShot(true);
        connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (Cancelled())
                loop.quit();
        });
        done.start(ms);
        if (FCancelCheck)
            poll.start(KCancelPollMs);
        loop.exec(QEventLoop::AllEvents);
    }
    return !cut && !Cancelled();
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
        // Fully encoded: a token holding "+", "&" or "=" reaches the server as it was given.
        for (const auto &item : std::as_const(FPersistentQuery))
            query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
        url.setQuery(query);
    }

    THttpResult result;
    result.Url = url;
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        result.ErrorText = QStringLiteral("Invalid address");
        return result;
    }
    if (Cancelled()) {
        result.Status = THttpStatus::Cancelled;
        result.ErrorText = QStringLiteral("Stopped");
        return result;
    }
    if (HostGivenUp(url)) {
        result.Status = THttpStatus::Timeout;
        result.ErrorText = QStringLiteral("Not asked: %1 did not answer %2 times in a row").arg(url.host()).arg(FGiveUpAfterTimeouts);
        return result;
    }
    int timeout = ARequest.TimeoutMs > 0 ? ARequest.TimeoutMs : FDefaultTimeoutMs;
    const bool cutByDeadline = !FDeadline.isForever() && FDeadline.remainingTime() < timeout;
    if (cutByDeadline) {
        timeout = int(FDeadline.remainingTime());
        if (timeout <= 0) {
            result.Status = THttpStatus::Timeout;
            result.ErrorText = QStringLiteral("Not asked: the time allowed is used up");
            return result;
        }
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

    QPointer<QNetworkReply> reply = FManager->get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QTimer poll;
    bool timedOut = false;
    bool cancelled = false;
    bool tooLarge = false;
    QStringList tlsErrors;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        if (reply)
            reply->abort();
        loop.quit();
    });
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!Cancelled())
            return;
        cancelled = true;
        if (reply)
            reply->abort();
        loop.quit();
    });
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 AReceived, qint64 ATotal) {
        if (AReceived <= FMaxBodySize && ATotal <= FMaxBodySize)
            return;
        tooLarge = true;
        if (reply)
            reply->abort();
        loop.quit();
    });
    connect(reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &AErrors) {
        for (const QSslError &e : AErrors)
            tlsErrors << e.errorString();
    });
    timer.start(timeout);
    if (FCancelCheck)
        poll.start(KCancelPollMs);
    if (reply && !reply->isFinished())
        loop.exec(QEventLoop::AllEvents);
    timer.stop();
    poll.stop();

    if (!reply) {
        result.ErrorText = QStringLiteral("Request cancelled");
        return result;
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply.data(), [](QNetworkReply *r) { r->deleteLater(); });

    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.HttpCode = code.isValid() ? code.toInt() : 0;
    result.Headers = reply->rawHeaderPairs();
    if (cancelled) {
        result.Status = THttpStatus::Cancelled;
        result.HttpCode = 0;
        result.ErrorText = QStringLiteral("Stopped");
        return result;
    }
    if (tooLarge) {
        result.Status = THttpStatus::NetworkError;
        result.HttpCode = 0;
        result.ErrorText = QStringLiteral("Reply refused: larger than %1 MB").arg(double(FMaxBodySize) / (1024 * 1024));
        NoteOutcome(url, result);
        return result;
    }
    if (timedOut) {
        result.Status = THttpStatus::Timeout;
        result.HttpCode = 0;
        result.ErrorText = cutByDeadline ? QStringLiteral("Stopped: the time allowed is used up")
                                         : QStringLiteral("No reply within %1 seconds").arg(timeout / 1000.0);
        // A request cut short by the deadline says nothing about its host.
        if (!cutByDeadline)
            NoteOutcome(url, result);
        return result;
    }
    result.Body = reply->readAll();
    if (result.Body.size() > FMaxBodySize) {
        result.Status = THttpStatus::NetworkError;
        result.HttpCode = 0;
        result.Body.clear();
        result.ErrorText = QStringLiteral("Reply refused: larger than %1 MB").arg(double(FMaxBodySize) / (1024 * 1024));
        NoteOutcome(url, result);
        return result;
    }
    NoteOutcome(url, result);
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
        result.ErrorText = tlsErrors.isEmpty()
            ? reply->errorString()
            : QStringLiteral("Secure connection refused: ") + tlsErrors.join(QStringLiteral("; "));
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
