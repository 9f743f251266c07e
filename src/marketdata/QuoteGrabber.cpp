#include "QuoteGrabber.h"
#include "CurrencyConverter.h"
#include "HttpClient.h"
#include "JsonValues.h"
#include "base/MessageService.h"
#include "base/NumberFormat.h"
#include "store/Settings.h"
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {
enum class TReadOutcome { Object, NotJson, Failed };

struct TRead
{
    TReadOutcome Outcome = TReadOutcome::Failed;
    QJsonObject Object;
    QString Error;
};

TRead ReadQuoteReply(THttpClient &AClient, const QUrl &AUrl)
{
    TRead read;
    const THttpResult reply = AClient.Get(AUrl);
    if (!reply.Ok()) {
        read.Error = HttpErrorText(reply);
        return read;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.Body, &error);
    if (error.error != QJsonParseError::NoError) {
        read.Outcome = TReadOutcome::NotJson;
        read.Error = AUrl.toDisplayString() + QStringLiteral(": the reply is not JSON");
    } else if (!document.isObject()) {
        read.Error = AUrl.toDisplayString() + QStringLiteral(": the reply is not a JSON object");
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
} // namespace

QUrl TQuoteGrabber::QuoteAddress(const QString &AHost, const QString &AYahooSymbol)
{
    // The symbol is one path segment: characters such as "/" or "?" must not change the address.
    return QUrl(AHost + QStringLiteral("/v7/finance/options/") + QString::fromLatin1(QUrl::toPercentEncoding(AYahooSymbol, "^=")));
}

void TQuoteGrabber::UpdatePrice(TStockQuote *AQuote)
{
    if (AQuote->InvestmentType == itManual)
        return;
    CreateHTTPPrices();
    THttpClient &client = *IdHTTPPrices();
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
    QString lastError;
    bool replied = false;   // an attempt ended with a reply object
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        bool failed = false;
        TRead read = ReadQuoteReply(client, primary);
        if (read.Outcome != TReadOutcome::Failed) {
            current = read.Outcome == TReadOutcome::Object ? std::optional<QJsonObject>(read.Object) : std::nullopt;
            if (!current || !current->contains(QStringLiteral("optionChain"))) {
                read = ReadQuoteReply(client, fallback());
                if (read.Outcome != TReadOutcome::Failed)
                    current = read.Outcome == TReadOutcome::Object ? std::optional<QJsonObject>(read.Object) : std::nullopt;
                else
                    failed = true;
            }
        } else {
            failed = true;
        }
        if (failed) {
            lastError = read.Error;
            read = ReadQuoteReply(client, fallback());
            if (read.Outcome == TReadOutcome::Failed) {
                lastError = read.Error;
                continue;
            }
            current = read.Outcome == TReadOutcome::Object ? std::optional<QJsonObject>(read.Object) : std::nullopt;
        }
        if (current) {
            replied = true;
            break;
        }
        lastError = read.Error;
    }

    if (!current) {
        AddLogLine(QStringLiteral("Quote unavailable for %1: %2").arg(symbol, lastError));
        return;
    }
    const std::optional<QJsonObject> found = QuoteOf(*current);
    if (!found) {
        // Failed attempts say why; a reply without a usable quote is reported as such.
        AddLogLine(replied ? QStringLiteral("Quote unavailable for ") + symbol
                           : QStringLiteral("Quote unavailable for %1: %2").arg(symbol, lastError));
        return;
    }
    const QJsonObject &quote = *found;

    AQuote->InvestmentType = InvestmentTypeOfQuoteType(TextOf(quote.value(QStringLiteral("quoteType"))));
    if (quote.contains(QStringLiteral("longName"))) {
        AQuote->SecurityName = TextOf(quote.value(QStringLiteral("longName")));
    } else if (quote.contains(QStringLiteral("shortName"))) {
        AQuote->SecurityName = TextOf(quote.value(QStringLiteral("shortName")));
    } else {
        Messages().ShowMessage(QStringLiteral("Problem fetching ") + primary.toDisplayString());
        return;
    }
    AQuote->Price = JsonNumber(quote.value(QStringLiteral("regularMarketPrice")));
    AQuote->Change = JsonNumber(quote.value(QStringLiteral("regularMarketChange")));
    AQuote->Volume = JsonNumber(quote.value(QStringLiteral("regularMarketVolume")));
    AQuote->PE = JsonNumber(quote.value(QStringLiteral("trailingPE")));
    AQuote->FwdPE = JsonNumber(quote.value(QStringLiteral("forwardPE")));
    AQuote->PBook = JsonNumber(quote.value(QStringLiteral("priceToBook")));
    AQuote->EPS = JsonNumber(quote.value(QStringLiteral("epsTrailingTwelveMonths")));
    AQuote->FwdEPS = JsonNumber(quote.value(QStringLiteral("epsForward")));
    AQuote->DivYield = JsonNumber(quote.value(QStringLiteral("trailingAnnualDividendYield"))) * 100.0 * penceFactor;
    AQuote->MkCap = JsonNumber(quote.value(QStringLiteral("marketCap"))) / 1000000.0;
    const qint64 earnings = JsonInteger(quote.value(QStringLiteral("earningsTimestamp")));
    AQuote->FYear = earnings == 0 ? 0 : double(earnings) / 86400.0 + 25569.0;
    AQuote->CurrencyCode = TextOf(quote.value(QStringLiteral("currency")));
    AQuote->UpdateSuccess = true;

    AddLogLine(symbol + QStringLiteral(" Price ") + FloatToStr(AQuote->Price) + QStringLiteral(" Change ")
               + FloatToStr(AQuote->Change));
    QCoreApplication::processEvents();
}
