#include "QuoteGrabber.h"
#include "CurrencyConverter.h"
#include "HttpClient.h"
#include "JsonValues.h"
#include "QuoteSession.h"
#include "base/MessageService.h"
#include "base/NumberFormat.h"
#include "store/Settings.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <optional>

namespace {
enum class TReadOutcome { Object, NotJson, Failed, RateLimited, Stopped };

struct TRead
{
    TReadOutcome Outcome = TReadOutcome::Failed;
    QJsonObject Object;
    QString Error;
    int RetryAfterMs = 0;   // RateLimited: how long the service asks to be left alone
};

// Reasons name the host, not the address: the address holds the session token, and a reason shared
// by many symbols reads once in the run's summary.
QString HostReason(const QUrl &AUrl, const QString &AReason)
{
    const QString host = AUrl.port() > 0 ? AUrl.host() + QLatin1Char(':') + QString::number(AUrl.port()) : AUrl.host();
    return host + QStringLiteral(": ") + AReason;
}

TRead ReadQuoteReply(TQuoteSession &ASession, const QUrl &AUrl)
{
    TRead read;
    const THttpResult reply = ASession.Get(AUrl);
    if (!reply.Ok()) {
        read.Error = HostReason(AUrl, reply.ErrorText.isEmpty() ? QStringLiteral("no reply") : reply.ErrorText);
        if (reply.Status == THttpStatus::Cancelled) {
            read.Outcome = TReadOutcome::Stopped;
        } else if (reply.Status == THttpStatus::HttpError && reply.HttpCode == 429) {
            read.Outcome = TReadOutcome::RateLimited;
            read.RetryAfterMs = TQuoteGrabber::RetryAfterMs(reply.Header("Retry-After"), QDateTime::currentDateTimeUtc());
        }
        return read;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.Body, &error);
    if (error.error != QJsonParseError::NoError) {
        read.Outcome = TReadOutcome::NotJson;
        read.Error = HostReason(AUrl, QStringLiteral("the reply is not JSON (%1)").arg(error.errorString()));
    } else if (!document.isObject()) {
        read.Error = HostReason(AUrl, QStringLiteral("the reply is not a JSON object"));
    } else {
        read.Outcome = TReadOutcome::Object;
        read.Object = document.object();
    }
    return read;
}

// The quote object of a reply; none when the reply holds no usable quote.
std::optional<QJsonObject> QuoteOf(const QJsonObject &AReply)
{
    const QJsonValue chain = AReply.value(QStringLiteral("optionChain"));
    const QJsonValue result = chain.toObject().value(QStringLiteral("result"));
    if (!chain.isObject() || !result.isArray() || result.toArray().isEmpty())
        return std::nullopt;
    const QJsonValue quote = result.toArray().at(0).toObject().value(QStringLiteral("quote"));
    if (!quote.isObject())
        return std::nullopt;
    const QJsonObject object = quote.toObject();
    for (const QString &key : { QStringLiteral("quoteType"), QStringLiteral("currency") })
        if (!object.contains(key))
            return std::nullopt;
    return object;
}

QString TextOf(const QJsonValue &AValue)
{
    return AValue.isString() ? AValue.toString() : QString();
}

// Figures beyond what the money columns hold exactly would fail the write-back for every quote.
constexpr double KFigureLimit = 1e11;

double Figure(double AValue)
{
    return std::isfinite(AValue) && std::fabs(AValue) < KFigureLimit ? AValue : 0.0;
}

QString JsonText(const QJsonValue &AValue)
{
    if (AValue.isUndefined() || AValue.isNull())
        return QStringLiteral("none");
    if (AValue.isString())
        return QLatin1Char('"') + AValue.toString().left(40) + QLatin1Char('"');
    if (AValue.isDouble())
        return QString::number(AValue.toDouble(), 'g', 15);
    return QStringLiteral("not a number");
}
} // namespace

TQuoteGrabber::TQuoteGrabber(QObject *AOwner) : TQuoteGrabberBase(AOwner) {}

TQuoteGrabber::~TQuoteGrabber() = default;

QUrl TQuoteGrabber::QuoteAddress(const QString &AHost, const QString &AYahooSymbol)
{
    // The symbol is one path segment: characters such as "/" or "?" must not change the address.
    return QUrl(AHost + QStringLiteral("/v7/finance/options/") + QString::fromLatin1(QUrl::toPercentEncoding(AYahooSymbol, "^=")));
}

int TQuoteGrabber::RetryAfterMs(const QByteArray &AHeader, const QDateTime &ANow)
{
    const QByteArray text = AHeader.trimmed();
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    qint64 ms = 0;
    if (ok && seconds >= 0) {
        ms = qMin(seconds, qint64(MaxRetryAfterMs)) * 1000;
    } else {
        // An HTTP date ends in "GMT", which the RFC 2822 reader wants as an offset.
        QString date = QString::fromLatin1(text);
        if (date.endsWith(QLatin1String(" GMT")))
            date = date.chopped(4) + QStringLiteral(" +0000");
        const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
        if (!at.isValid())
            return DefaultRetryAfterMs;
        ms = ANow.msecsTo(at);
    }
    return int(qBound(qint64(0), ms, qint64(MaxRetryAfterMs)));
}

TQuoteSession &TQuoteGrabber::Session()
{
    if (!FSession || FSession->Client() != IdHTTPPrices())
        FSession = std::make_unique<TQuoteSession>(IdHTTPPrices());
    return *FSession;
}

void TQuoteGrabber::Fail(TStockQuote *AQuote, const QString &AReason, bool ALog)
{
    AQuote->LastError = AReason;
    if (ALog)
        AddLogLine(QStringLiteral("Quote unavailable for %1: %2").arg(AQuote->YahooSymbol, AReason));
}

void TQuoteGrabber::UpdatePrice(TStockQuote *AQuote)
{
    if (AQuote->InvestmentType == itManual)
        return;
    CreateHTTPPrices();
    THttpClient &client = *IdHTTPPrices();
    TQuoteSession &session = Session();
    const QString symbol = AQuote->YahooSymbol;
    const QUrl primary = QuoteAddress(ServiceAddress(SettingNames::QuoteHost), symbol);
    // Most quotes never need the fallback host: its address is made when first asked for.
    QUrl fallbackAddress;
    auto fallback = [&]() -> const QUrl & {
        if (fallbackAddress.isEmpty())
            fallbackAddress = QuoteAddress(ServiceAddress(SettingNames::QuoteFallbackHost), symbol);
        return fallbackAddress;
    };
    const double penceFactor = TCurrencyConverter::IsPenceCode(AQuote->CurrencyCode) ? 100.0 : 1.0;

    std::optional<QJsonObject> current;
    QStringList errors;     // of the last attempt, each host's once
    bool replied = false;   // an attempt ended with a reply object
    int waitMs = 0;         // asked for by a 429
    auto objectOf = [](const TRead &ARead) {
        return ARead.Outcome == TReadOutcome::Object ? std::optional<QJsonObject>(ARead.Object) : std::nullopt;
    };
    // Stop ends the fetch; a 429 ends the attempt, for the other host is the same service.
    enum class TStep { Go, Stop, Wait };
    auto check = [&](const TRead &ARead) {
        if (ARead.Outcome == TReadOutcome::Stopped)
            return TStep::Stop;
        if (ARead.Outcome != TReadOutcome::Object && !errors.contains(ARead.Error))
            errors << ARead.Error;
        if (ARead.Outcome != TReadOutcome::RateLimited)
            return TStep::Go;
        waitMs = ARead.RetryAfterMs;
        return TStep::Wait;
    };
    for (int attempt = 0; attempt < MaxAttempts && !replied; ++attempt) {
        if (waitMs > 0 && !client.Wait(waitMs)) {
            Fail(AQuote, client.Cancelled() ? QStringLiteral("Stopped") : QStringLiteral("Not asked: the time allowed is used up"));
            return;
        }
        waitMs = 0;
        errors.clear();
        // The primary; the fallback when the primary holds no option chain or fails; the fallback
        // once more when that read failed too.
        TRead read = ReadQuoteReply(session, primary);
        TStep step = check(read);
        bool failed = read.Outcome == TReadOutcome::Failed;
        if (step == TStep::Go && !failed) {
            current = objectOf(read);
            if (!current || !current->contains(QStringLiteral("optionChain"))) {
                read = ReadQuoteReply(session, fallback());
                step = check(read);
                if (read.Outcome == TReadOutcome::Failed)
                    failed = true;
                else if (step == TStep::Go)
                    current = objectOf(read);
            }
        }
        if (step == TStep::Go && failed) {
            read = ReadQuoteReply(session, fallback());
            step = check(read);
            if (step == TStep::Go && read.Outcome != TReadOutcome::Failed)
                current = objectOf(read);
            else if (step == TStep::Go)
                continue;
        }
        if (step == TStep::Stop) {
            Fail(AQuote, read.Error);
            return;
        }
        if (step == TStep::Go && current)
            replied = true;
    }
    const QString lastError = errors.join(QStringLiteral("; "));

    if (!current) {
        Fail(AQuote, lastError);
        return;
    }
    const std::optional<QJsonObject> found = QuoteOf(*current);
    if (!found) {
        // Failed attempts say why; a reply without a usable quote is reported as such.
        if (replied) {
            Fail(AQuote, QStringLiteral("the reply holds no quote"), false);
            AddLogLine(QStringLiteral("Quote unavailable for ") + symbol);
        } else {
            Fail(AQuote, lastError);
        }
        return;
    }
    const QJsonObject &quote = *found;

    // A price that is not a positive number within the money range is no price: the quote keeps
    // what it had, rather than storing it or failing the write-back of every other quote.
    const QJsonValue priceValue = quote.value(QStringLiteral("regularMarketPrice"));
    const double price = JsonNumber(priceValue);
    if (!(price > 0) || price >= KFigureLimit) {
        Fail(AQuote, QStringLiteral("no usable price (%1)").arg(JsonText(priceValue)));
        return;
    }

    const TInvestmentType kind = InvestmentTypeOfQuoteType(TextOf(quote.value(QStringLiteral("quoteType"))));
    AQuote->InvestmentType = kind;
    if (quote.contains(QStringLiteral("longName"))) {
        AQuote->SecurityName = TextOf(quote.value(QStringLiteral("longName")));
    } else if (quote.contains(QStringLiteral("shortName"))) {
        AQuote->SecurityName = TextOf(quote.value(QStringLiteral("shortName")));
    } else {
        const QString problem = QStringLiteral("Problem fetching ") + primary.toDisplayString();
        Fail(AQuote, problem, false);
        Messages().ShowMessage(problem);
        return;
    }
    AQuote->Price = price;
    AQuote->Change = Figure(JsonNumber(quote.value(QStringLiteral("regularMarketChange"))));
    AQuote->Volume = Figure(JsonNumber(quote.value(QStringLiteral("regularMarketVolume"))));
    AQuote->PE = Figure(JsonNumber(quote.value(QStringLiteral("trailingPE"))));
    AQuote->FwdPE = Figure(JsonNumber(quote.value(QStringLiteral("forwardPE"))));
    AQuote->PBook = Figure(JsonNumber(quote.value(QStringLiteral("priceToBook"))));
    AQuote->EPS = Figure(JsonNumber(quote.value(QStringLiteral("epsTrailingTwelveMonths"))));
    AQuote->FwdEPS = Figure(JsonNumber(quote.value(QStringLiteral("epsForward"))));
    AQuote->DivYield = Figure(JsonNumber(quote.value(QStringLiteral("trailingAnnualDividendYield"))) * 100.0 * penceFactor);
    AQuote->MkCap = Figure(JsonNumber(quote.value(QStringLiteral("marketCap"))) / 1000000.0);
    const qint64 earnings = JsonInteger(quote.value(QStringLiteral("earningsTimestamp")));
    AQuote->FYear = earnings == 0 ? 0 : double(earnings) / 86400.0 + 25569.0;
    AQuote->CurrencyCode = TextOf(quote.value(QStringLiteral("currency")));
    AQuote->UpdateSuccess = true;
    AQuote->LastError.clear();
    AQuote->PriceTime = QDateTime::currentDateTimeUtc();

    AddLogLine(symbol + QStringLiteral(" Price ") + FloatToStr(AQuote->Price) + QStringLiteral(" Change ")
               + FloatToStr(AQuote->Change));
    QCoreApplication::processEvents();
}
