#include "Schema.h"
#include <QHash>

namespace {

TFieldDef S(const char *AName, int ASize, bool ARequired = false)
{
    return { QString::fromLatin1(AName), TFieldKind::String, ASize, 0, ARequired, {}, {} };
}
TFieldDef C(const char *AName, int ASize) { return { QString::fromLatin1(AName), TFieldKind::FixedChar, ASize, 0, false, {}, {} }; }
TFieldDef I(const char *AName, bool ARequired = false) { return { QString::fromLatin1(AName), TFieldKind::Integer, 0, 0, ARequired, {}, {} }; }
TFieldDef B(const char *AName, bool ARequired = false) { return { QString::fromLatin1(AName), TFieldKind::BigInt, 0, 0, ARequired, {}, {} }; }
TFieldDef D(const char *AName, int AScale, const char *AFormat = "", const char *ACaption = "")
{
    return { QString::fromLatin1(AName), TFieldKind::Decimal, 0, AScale, false, QString::fromLatin1(AFormat), QString::fromLatin1(ACaption) };
}
TFieldDef Dt(const char *AName, const char *ACaption = "")
{
    return { QString::fromLatin1(AName), TFieldKind::Date, 0, 0, false, {}, QString::fromLatin1(ACaption) };
}
TFieldDef Cap(TFieldDef AField, const char *ACaption)
{
    AField.Caption = QString::fromLatin1(ACaption);
    return AField;
}

const char *KMoney = "#,.00";

QHash<QString, TFieldDefs> BuildSchema()
{
    QHash<QString, TFieldDefs> s;
    s[QStringLiteral("SYSTEM_SETTINGS")] = { S("USER_ID", 10, true), S("COMPONENT", 40, true), S("SECTION", 80, true),
                                             S("ITEM", 50, true), S("SETTING", 255) };
    s[QStringLiteral("EXCHANGES")] = { S("YAHOO", 10, true), S("TRADINGVIEW", 10) };
    s[QStringLiteral("PORTFOLIOS")] = {
        I("ID", true), Cap(S("PORTFOLIO_NAME", 30), "Portfolio name"), S("DEFAULT_EXCHANGE", 10),
        D("COST", 4, KMoney, "Cost"), D("GAIN", 4, KMoney, "Gain"), D("MARKET_VALUE", 4, KMoney, "Market value"),
        D("REALISED_GAIN", 4, KMoney, "Realised gain"), Cap(S("CURRENCY_CODE", 3), "Currency code"),
        D("CASH", 4, KMoney), D("LOCAL_COST", 4, KMoney), D("LOCAL_GAIN", 4, KMoney), D("LOCAL_MKT_VALUE", 4, KMoney),
        D("LOCAL_REALISED_GAIN", 4, KMoney), D("LOCAL_CASH", 4, KMoney) };
    s[QStringLiteral("POSITIONS")] = {
        I("ID", true), I("PORTFOLIO_ID", true), S("SYMBOL_", 16, true), S("STOCK_NAME", 40), S("FLAG", 6),
        D("HIGH_TARGET", 2), D("LAST_", 4), D("QUANTITY", 0), D("MARKET_VALUE", 4, KMoney), D("TODAY_CHANGE", 4, KMoney),
        D("GAIN", 4, KMoney), D("PURCHASES", 4, KMoney), D("SALES", 4, KMoney), D("REALISED_GAIN", 4, KMoney),
        D("YEAR_TARGET", 2), D("PE", 1), D("FWD_PE", 1, "", "Fwd. PE"), D("EPS", 4), D("FWD_EPS", 4, "", "Fwd. EPS"),
        D("YIELD", 5, "0.000"), D("COVER", 2), Dt("FINANCIAL_YEAR"), Dt("REVIEW"),
        D("MARKET_CAP", 3, "###,###,###,###.0"), D("QUICK_RATIO", 3), D("CASH", 3), D("OPERATING_CASHFLOW", 3),
        D("FREE_CASHFLOW", 3), S("NOTES", 5000), I("INVESTMENT_TYPE"), C("ISIN", 12), C("CURRENCY_CODE", 3),
        C("COUNTRY", 3), S("SEGMENT_CODE", 10), S("SECTOR", 25), S("URL_SUFFIX", 25) };
    s[QStringLiteral("TRANSACTIONS")] = {
        B("ID", true), I("PORTFOLIO_ID"), S("SYMBOL_", 16), Dt("DATE_"), S("ACTIVITY", 15), D("QUANTITY", 5),
        D("PRICE", 4), D("TAX", 4, KMoney), D("COMMISSION", 4, KMoney), D("COST", 4, KMoney), D("PROCEEDS", 4, KMoney),
        D("REALISED_GAIN", 4, KMoney), D("CURRENT_HOLDING", 5), D("HOLDING_COST", 4, KMoney) };
    s[QStringLiteral("DIVIDENDS")] = {
        B("ID", true), I("PORTFOLIO_ID"), S("SYMBOL_", 16), Dt("DATE_"), S("DESCRIPTION", 40), D("QUANTITY", 5),
        D("GROSS", 4, KMoney), D("TAX", 4, KMoney), D("NETCASH", 4, KMoney) };
    s[QStringLiteral("CASH")] = {
        B("ID", true), I("PORTFOLIO_ID"), Dt("DATE_"), S("DESCRIPTION", 100), D("RECEIPT", 4, KMoney),
        D("PAYMENT", 4, KMoney), D("BALANCE", 4, KMoney) };
    s[QStringLiteral("WATCH_LIST")] = {
        S("SYMBOL_", 16, true), S("STOCK_NAME", 40), D("HIGH_TARGET", 2), D("LOW_TARGET", 2), D("LAST_", 2),
        D("TODAY_CHANGE", 2), D("YEAR_TARGET", 2), D("PE", 1, "######.000"), D("FWD_PE", 1, "######.000"),
        D("EPS", 4, "###,###.00"), D("FWD_EPS", 4, "###,###.00"), D("YIELD", 2, "0.000"), D("COVER", 2, "######.0"),
        Dt("FINANCIAL_YEAR", "Financial Year"), D("PRICE_BOOK", 3), D("MARKET_CAP", 3, "#.0"), D("QUICK_RATIO", 3),
        D("CASH", 3, "#.00"), D("OPERATING_CASHFLOW", 3, "#.00"), D("FREE_CASHFLOW", 3, "#.00"), S("NOTES", 5000),
        I("INVESTMENT_TYPE"), C("ISIN", 12), C("CURRENCY_CODE", 3), C("COUNTRY", 3), S("SEGMENT_CODE", 10),
        S("SECTOR", 25), S("URL_SUFFIX", 25) };
    s[QStringLiteral("URLS")] = { S("SYMBOL_", 16, true), S("DESCRIPTION", 40, true), S("URL", 250) };
    // Tables of this edition's own, which no cursor shows.
    TFieldDef updatedAt = Dt("UPDATED_AT");
    updatedAt.Required = true;
    s[QStringLiteral("PRICE_UPDATES")] = { S("LIST_NAME", 31, true), S("SYMBOL_", 16, true), updatedAt };
    TFieldDef rate{ QStringLiteral("RATE"), TFieldKind::Float, 0, 0, true, {}, {} };
    TFieldDef rateDate = Dt("RATE_DATE"), fetchedAt = Dt("FETCHED_AT");
    rateDate.Required = fetchedAt.Required = true;
    s[QStringLiteral("EXCHANGE_RATES")] = { S("BASE_CODE", 3, true), S("CURRENCY_CODE", 3, true), rate, rateDate, fetchedAt };
    return s;
}

} // namespace

const TFieldDefs &SchemaFields(const QString &ATable)
{
    static const QHash<QString, TFieldDefs> schema = BuildSchema();
    static const TFieldDefs none;
    const auto it = schema.constFind(ATable);
    return it == schema.constEnd() ? none : it.value();
}
