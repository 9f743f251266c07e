#include "CurrencyConverter.h"
#include "HttpClient.h"
#include "JsonValues.h"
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
}

bool TCurrencyConverter::SetBaseCurrencyCode(const QString &ABaseCurrencyCode)
{
    if (ABaseCurrencyCode == FBaseCurrencyCode)
        return true;
    DropCache();

    const QUrl url(ServiceAddress(SettingNames::RatesHost) + QStringLiteral("/latest?base=")
                   + QString::fromLatin1(QUrl::toPercentEncoding(ABaseCurrencyCode)));
    const THttpResult reply = Client()->Get(url);
    if (!reply.Ok())
        throw ERatesUnavailable(HttpErrorText(reply));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.Body, &parseError);
    const QJsonValue rates = document.isObject() ? document.object().value(QStringLiteral("rates")) : QJsonValue();
    if (!rates.isObject())
        throw ERatesUnavailable(url.toDisplayString() + QStringLiteral(": the reply holds no rates"));

    FJSonValues = document;
    FCurrencies = rates.toObject();
    FBaseCurrencyCode = ABaseCurrencyCode;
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

bool TCurrencyConverter::IsPenceCode(const QString &ACurrencyCode)
{
    return ACurrencyCode.size() >= 3 && ACurrencyCode[2] >= QLatin1Char('a') && ACurrencyCode[2] <= QLatin1Char('z');
}

QString TCurrencyConverter::MainUnitCode(const QString &ACurrencyCode)
{
    if (!IsPenceCode(ACurrencyCode))
        return ACurrencyCode;
    QString code = ACurrencyCode;
    code[2] = code[2].toUpper();
    return code;
}

TMoney TCurrencyConverter::PenceConvertValue(const QString &YahooCurrencyCode, TMoney Value)
{
    return IsPenceCode(YahooCurrencyCode) ? Value / 100.0 : Value;
}

double TCurrencyConverter::GetRate(const QString &ACurrencyCode) const
{
    const QJsonValue value = FCurrencies.value(ACurrencyCode.toUpper());
    const double rate = JsonNumber(value);
    // A missing, unreadable or non-positive rate converts with factor 1.
    return rate > 0 ? rate : 1.0;
}

TMoney TCurrencyConverter::ToPortfolioCurrency(const QString &ABaseCurrencyCode, const QString &YahooCurrencyCode, TMoney Value)
{
    const TMoney v = PenceConvertValue(YahooCurrencyCode, Value);
    if (MainUnitCode(YahooCurrencyCode) == ABaseCurrencyCode)
        return v;
    double factor = 1.0;
    if (SetBaseCurrencyCode(ABaseCurrencyCode))
        factor = 1.0 / GetRate(YahooCurrencyCode);
    return v * factor;
}

TMoney TCurrencyConverter::ToLocalCurrency(const QString &ACurrencyCode, TMoney Value)
{
    return ToPortfolioCurrency(FLocalCurrencyCode, ACurrencyCode, Value);
}

TMoney TCurrencyConverter::ToCurrencyPrice(const QString &ABaseCurrencyCode, const QString &YahooCurrencyCode, TMoney PortfolioPrice)
{
    const TMoney p = IsPenceCode(YahooCurrencyCode) ? PortfolioPrice * 100.0 : PortfolioPrice;
    if (MainUnitCode(YahooCurrencyCode) == ABaseCurrencyCode)
        return p;
    double factor = 1.0;
    if (SetBaseCurrencyCode(ABaseCurrencyCode))
        factor = GetRate(YahooCurrencyCode);
    return p * factor;
}
