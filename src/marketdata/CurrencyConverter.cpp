/*
 * Keeps one set of exchange rates, those of the last base currency asked for, and converts TMoney
 * amounts with them. SetBaseCurrencyCode alone fills the cache. It asks the rate service through a
 * THttpClient made on first use and stores each good reply through StoredRates. After a failure it
 * serves the stored copy and starts FSinceFailure, so that calls within FOfflineRetryMs keep to
 * stored rates. The conversions first scale sub-unit codes by 100 and skip rates where NeedsNoRate
 * holds. Otherwise they call SetBaseCurrencyCode before GetRate, so any of them can block on a
 * request or throw ERatesUnavailable.
 */
#include "CurrencyConverter.h"
#include "HttpClient.h"
#include "JsonValues.h"
#include "StoredRates.h"
#include "store/Settings.h"
#include <QJsonParseError>
#include <cmath>

TCurrencyConverter::TCurrencyConverter(QObject *AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("CurrencyConverter"));
}

TCurrencyConverter::~TCurrencyConverter() = default;

THttpClient *TCurrencyConverter::Client()
{
    // The client is a child of this object; RequestTimeout reads the default without creating it.
    if (!FClient) {
        FClient = new THttpClient(this);
        FClient->SetDefaultAccept(QByteArrayLiteral("application/json"));
    }
    return FClient;
}

void TCurrencyConverter::SetRequestTimeout(int AMs)
{
    Client()->SetDefaultTimeout(AMs);
}

int TCurrencyConverter::RequestTimeout() const
{
    return FClient ? FClient->DefaultTimeout() : THttpClient::DefaultTimeoutMs;
}

void TCurrencyConverter::DropCache()
{
    FJSonValues = QJsonDocument();
    FCurrencies = QJsonObject();
    FBaseCurrencyCode.clear();
    FFromStore = false;
    FRatesDate = QDate();
}

bool TCurrencyConverter::UseStoredRates(const QString &ABaseCurrencyCode)
{
    QJsonObject rates;
    QDate date;
    try {
        // A false from Load, or an Exception it throws, leaves the current cache untouched; only a
        // successful load replaces it.
        if (!StoredRates::Load(ABaseCurrencyCode, rates, date))
            return false;
    } catch (const Exception &) {
        // No store to read: the service's failure is what the caller hears of.
        return false;
    }
    DropCache();
    // Stored rates are wrapped as {"rates": ...} so that FJSonValues has the shape of a service
    // reply.
    FJSonValues = QJsonDocument(QJsonObject{ { QStringLiteral("rates"), rates } });
    FCurrencies = rates;
    FBaseCurrencyCode = ABaseCurrencyCode;
    FFromStore = true;
    FRatesDate = date;
    emit StoredRatesUsed(ABaseCurrencyCode, date);
    return true;
}

bool TCurrencyConverter::SetBaseCurrencyCode(const QString &ABaseCurrencyCode)
{
    // Offline a moment ago: stored rates serve without another wait for the service.
    const bool offline = FSinceFailure.isValid() && !FSinceFailure.hasExpired(FOfflineRetryMs);
    // The cached base is kept when it came from the service, or when it came from the store while
    // still offline. Stored rates of the same base outside the retry window fall through to a new
    // request. With the default 60000 ms, a failure at t=0 keeps stored rates until t=60 s.
    if (ABaseCurrencyCode == FBaseCurrencyCode && (!FFromStore || offline))
        return true;
    // A different base while offline tries its stored copy first; if there is none, the request
    // still goes out.
    if (offline && ABaseCurrencyCode != FBaseCurrencyCode && UseStoredRates(ABaseCurrencyCode))
        return true;
    // From here on the cache is empty, so a thrown ERatesUnavailable leaves nothing cached.
    DropCache();

    const QUrl url(ServiceAddress(SettingNames::RatesHost) + QStringLiteral("/latest?base=")
                   + QString::fromLatin1(QUrl::toPercentEncoding(ABaseCurrencyCode)));
    const THttpResult reply = Client()->Get(url);
    QString failure;
    QJsonDocument document;
    QJsonValue rates;
    if (!reply.Ok()) {
        failure = HttpErrorText(reply);
    } else {
        QJsonParseError parseError;
        document = QJsonDocument::fromJson(reply.Body, &parseError);
        // A reply that is not a JSON object, or has no object under "rates", fails like a network
        // error.
        rates = document.isObject() ? document.object().value(QStringLiteral("rates")) : QJsonValue();
        if (!rates.isObject())
            failure = url.toDisplayString() + QStringLiteral(": the reply holds no rates");
    }
    if (!failure.isEmpty()) {
        FSinceFailure.start();
        if (UseStoredRates(ABaseCurrencyCode))
            return true;
        throw ERatesUnavailable(failure);
    }

    // Success closes the offline window, so the next new base is requested rather than taken from
    // the store.
    FSinceFailure.invalidate();
    FJSonValues = document;
    FCurrencies = rates.toObject();
    FBaseCurrencyCode = ABaseCurrencyCode;
    // The reply's ISO "date" is kept when readable; otherwise today's date is recorded.
    QDate date = QDate::fromString(document.object().value(QStringLiteral("date")).toString(), Qt::ISODate);
    if (!date.isValid())
        date = QDate::currentDate();
    FRatesDate = date;
    try {
        StoredRates::Save(ABaseCurrencyCode, FCurrencies, date);
    } catch (const Exception &) {
        // The rates are good for now; only the offline copy is missed.
    }
    emit RatesFetched(ABaseCurrencyCode, date);
    return true;
}

bool TCurrencyConverter::TrySetBaseCurrencyCode(const QString &ABaseCurrencyCode, QString *AError)
{
    try {
        return SetBaseCurrencyCode(ABaseCurrencyCode);
    } catch (const ERatesUnavailable &e) {
        if (AError)
            *AError = e.Reason();
        return false;
    }
}

namespace {
// Hundredth units the quote service reports under codes of their own, with their main unit.
struct TSubUnit
{
    QLatin1String Code;
    QLatin1String MainUnit;
};
const TSubUnit KSubUnits[] = {
    { QLatin1String("GBp"), QLatin1String("GBP") },   // pence
    { QLatin1String("GBX"), QLatin1String("GBP") },   // pence
    { QLatin1String("ZAc"), QLatin1String("ZAR") },   // South African cents
    { QLatin1String("ILA"), QLatin1String("ILS") },   // Israeli agorot
};

const TSubUnit *SubUnitOf(const QString &ACurrencyCode)
{
    for (const TSubUnit &unit : KSubUnits)
        if (ACurrencyCode == unit.Code)
            return &unit;
    return nullptr;
}
} // namespace

bool TCurrencyConverter::IsPenceCode(const QString &ACurrencyCode)
{
    if (SubUnitOf(ACurrencyCode))
        return true;
    // Beyond the table, any code of three or more characters whose third is a lower-case ASCII
    // letter counts as a sub-unit.
    return ACurrencyCode.size() >= 3 && ACurrencyCode[2] >= QLatin1Char('a') && ACurrencyCode[2] <= QLatin1Char('z');
}

QString TCurrencyConverter::MainUnitCode(const QString &ACurrencyCode)
{
    if (const TSubUnit *unit = SubUnitOf(ACurrencyCode))
        return unit->MainUnit;
    if (!IsPenceCode(ACurrencyCode))
        return ACurrencyCode;
    // An unlisted sub-unit maps by upper-casing the whole code: "XYz" gives "XYZ".
    return ACurrencyCode.toUpper();
}

TMoney TCurrencyConverter::PenceConvertValue(const QString &YahooCurrencyCode, TMoney Value)
{
    // Sub-unit amounts are divided by 100, so 1250 pence becomes 12.5 of the main unit, rounded by
    // TMoney to four decimals.
    return IsPenceCode(YahooCurrencyCode) ? Value / 100.0 : Value;
}

double TCurrencyConverter::GetRate(const QString &ACurrencyCode) const
{
    // The lookup uses the upper-cased main unit, so "GBp" and "GBX" both read the "GBP" rate.
    const QJsonValue value = FCurrencies.value(MainUnitCode(ACurrencyCode).toUpper());
    const double rate = JsonNumber(value);
    // A missing, unreadable or non-positive rate converts with factor 1.
    return rate > 0 ? rate : 1.0;
}

bool TCurrencyConverter::NeedsNoRate(const QString &ABaseCurrencyCode, const QString &YahooCurrencyCode)
{
    // An empty code stands for the portfolio's own currency.
    return ABaseCurrencyCode.isEmpty() || YahooCurrencyCode.isEmpty() || MainUnitCode(YahooCurrencyCode) == ABaseCurrencyCode;
}

TMoney TCurrencyConverter::ToPortfolioCurrency(const QString &ABaseCurrencyCode, const QString &YahooCurrencyCode, TMoney Value)
{
    const TMoney v = PenceConvertValue(YahooCurrencyCode, Value);
    if (NeedsNoRate(ABaseCurrencyCode, YahooCurrencyCode))
        return v;
    double factor = 1.0;
    // A rate counts units of the trading currency per unit of the base, so converting into the
    // base divides. With a USD base and an EUR rate of 0.9, 90 EUR gives 90 × (1 / 0.9) = 100 USD.
    if (SetBaseCurrencyCode(ABaseCurrencyCode))
        factor = 1.0 / GetRate(YahooCurrencyCode);
    return v * factor;
}

TMoney TCurrencyConverter::ToLocalCurrency(const QString &ACurrencyCode, TMoney Value)
{
    // The base is FLocalCurrencyCode; while that is empty, amounts come back only scaled for
    // sub-units.
    return ToPortfolioCurrency(FLocalCurrencyCode, ACurrencyCode, Value);
}

TMoney TCurrencyConverter::ToCurrencyPrice(const QString &ABaseCurrencyCode, const QString &YahooCurrencyCode, TMoney PortfolioPrice)
{
    // The reverse path multiplies: first the sub-unit scale (12.50 GBP to 1250 GBp), then the
    // rate, so 100 USD at an EUR rate of 0.9 gives 90 EUR.
    const TMoney p = IsPenceCode(YahooCurrencyCode) ? PortfolioPrice * 100.0 : PortfolioPrice;
    if (NeedsNoRate(ABaseCurrencyCode, YahooCurrencyCode))
        return p;
    double factor = 1.0;
    if (SetBaseCurrencyCode(ABaseCurrencyCode))
        factor = GetRate(YahooCurrencyCode);
    return p * factor;
}
