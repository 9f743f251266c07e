#pragma once
#include "base/Errors.h"
#include "base/Money.h"
#include <QDate>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>

class THttpClient;

// Rates for a base currency could not be had; Reason() is the cause alone.
class ERatesUnavailable : public EServiceUnavailable
{
public:
    explicit ERatesUnavailable(const QString &AReason)
        : EServiceUnavailable(QStringLiteral("Exchange rates unavailable: ") + AReason), FReason(AReason) {}
    const QString &Reason() const { return FReason; }

private:
    QString FReason;
};

// Converts money between a trading currency and a portfolio's (or the local) currency with the
// rates of one base currency, fetched from the rate service ("Services"/"RatesHost") and kept until
// another base is asked for. A sub-unit code (GBp, GBX, ZAc, ILA, or any code whose third letter is
// lower case) counts in hundredths of its main unit. An amount whose main unit is already the base,
// or whose code is empty (the portfolio's own currency), needs no rate and is converted without
// asking the service, so holdings in the portfolio's own currency are valued offline.
// Every rate set fetched is stored (StoredRates); when the service cannot be reached, the stored
// rates of the base serve instead, and the service is asked again only after OfflineRetryInterval.
// Only a base whose rates were never stored fails.
class TCurrencyConverter : public QObject
{
    Q_OBJECT
public:
    explicit TCurrencyConverter(QObject *AOwner = nullptr);
    ~TCurrencyConverter() override;

    QString LocalCurrencyCode() const { return FLocalCurrencyCode; }
    void SetLocalCurrencyCode(const QString &ACode) { FLocalCurrencyCode = ACode; }
    QString PortfolioCurrencyCode() const { return FPortfolioCurrencyCode; }
    void SetPortfolioCurrencyCode(const QString &ACode) { FPortfolioCurrencyCode = ACode; }
    QString BaseCurrencyCode() const { return FBaseCurrencyCode; }
    const QJsonObject &Currencies() const { return FCurrencies; }

    // Makes the rates of ABaseCurrencyCode available: at once when they are cached, otherwise by one
    // request, or from the stored rates when the service cannot be reached. Raises
    // ERatesUnavailable when none can be had; nothing is cached then.
    bool SetBaseCurrencyCode(const QString &ABaseCurrencyCode);
    // The same without raising, for callers that go on without rates (start-up): false with the
    // reason in AError.
    bool TrySetBaseCurrencyCode(const QString &ABaseCurrencyCode, QString *AError = nullptr);

    // Value in the trading currency YahooCurrencyCode, expressed in ABaseCurrencyCode.
    TMoney ToPortfolioCurrency(const QString &ABaseCurrencyCode, const QString &YahooCurrencyCode, TMoney Value);
    TMoney ToLocalCurrency(const QString &ACurrencyCode, TMoney Value);
    // The reverse: an amount in ABaseCurrencyCode expressed in YahooCurrencyCode (pence for GBp).
    TMoney ToCurrencyPrice(const QString &ABaseCurrencyCode, const QString &YahooCurrencyCode, TMoney PortfolioPrice);

    // A code counted in hundredths of its main unit (GBp, GBX, ZAc, ILA, ...).
    static bool IsPenceCode(const QString &ACurrencyCode);
    // The main unit of a code: GBP for GBp and GBX, ZAR for ZAc, ILS for ILA, the code itself otherwise.
    static QString MainUnitCode(const QString &ACurrencyCode);
    // True when a value in YahooCurrencyCode converts into ABaseCurrencyCode without a rate.
    static bool NeedsNoRate(const QString &ABaseCurrencyCode, const QString &YahooCurrencyCode);
    static TMoney PenceConvertValue(const QString &YahooCurrencyCode, TMoney Value);
    // Units of ACurrencyCode one unit of the cached base buys; 1 when not known.
    double GetRate(const QString &ACurrencyCode) const;

    // Time-out of each rates request (30 s unless set).
    void SetRequestTimeout(int AMs);
    int RequestTimeout() const;

    // The cached rates came from the store, and the date the service gave them.
    bool RatesFromStore() const { return FFromStore; }
    QDate RatesDate() const { return FRatesDate; }
    // How long after a failure stored rates serve without asking the service (a minute unless set).
    int OfflineRetryInterval() const { return FOfflineRetryMs; }
    void SetOfflineRetryInterval(int AMs) { FOfflineRetryMs = AMs; }

signals:
    // Conversions into ABaseCurrencyCode go on with the rates stored for ADate.
    void StoredRatesUsed(const QString &ABaseCurrencyCode, const QDate &ADate);
    // Rates of ABaseCurrencyCode came from the service.
    void RatesFetched(const QString &ABaseCurrencyCode, const QDate &ADate);

private:
    void DropCache();
    THttpClient *Client();
    bool UseStoredRates(const QString &ABaseCurrencyCode);

    QString FLocalCurrencyCode;
    QString FPortfolioCurrencyCode;
    QJsonDocument FJSonValues;
    QJsonObject FCurrencies;
    QString FBaseCurrencyCode;
    THttpClient *FClient = nullptr;
    bool FFromStore = false;
    QDate FRatesDate;
    QElapsedTimer FSinceFailure;   // running since the service last failed
    int FOfflineRetryMs = 60000;
};
