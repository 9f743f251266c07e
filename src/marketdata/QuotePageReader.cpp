#include "QuoteGrabberBase.h"
#include "base/NumberFormat.h"
#include <QLocale>

// The quote page carries its data as JSON inside a script; it is read by plain text search, values
// taken exactly as they stand in the page.

namespace {
const QString StartMarker = QStringLiteral("\"QuoteSummaryStore\":{");
const QString EndMarker = QStringLiteral("\"FinanceConfigStore\":{");
const QString SplitMarker = QStringLiteral("\"quoteType\":{\"exchange\":");
const QString NumberOpen = QStringLiteral("\"raw\":");
const QString NumberClose = QStringLiteral(",\"fmt\"");
const QString TextOpen = QStringLiteral(":\"");
const QString TextClose = QStringLiteral("\"");

QString NumberValue(const QString &AText, const QString &AKey)
{
    return TQuoteGrabberBase::ExtractValue(AText, AKey, NumberOpen, NumberClose);
}

QString TextValue(const QString &AText, const QString &AKey)
{
    return TQuoteGrabberBase::ExtractValue(AText, AKey, TextOpen, TextClose);
}

double Number(const QString &AText, const QString &AKey)
{
    return TQuoteGrabberBase::PageNumber(NumberValue(AText, AKey));
}

// Minus signs, digits and decimal points of a value text; everything else is dropped.
QString NumberChars(const QString &AValue)
{
    QString result;
    for (const QChar c : AValue)
        if (c == QLatin1Char('-') || c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            result += c;
    return result;
}
} // namespace

void TQuoteGrabberBase::SplitQuotePageText(const QString &ABodyHtml, QString &AHead, QString &ATail)
{
    AHead.clear();
    ATail = ABodyHtml;
    const int start = ABodyHtml.indexOf(StartMarker);
    if (start < 0)
        return;
    // From the marker's second character on.
    QString text = ABodyHtml.mid(start + 1);
    const int end = text.indexOf(EndMarker);
    if (end > 0)
        text.truncate(end + 1);
    const int split = text.indexOf(SplitMarker);
    if (split < 0) {
        ATail = text;
        return;
    }
    AHead = text.left(split + 1);
    ATail = text.mid(split + 1);
}

QString TQuoteGrabberBase::ExtractValue(const QString &AText, const QString &AKey, const QString &AOpenMarker,
                                        const QString &ACloseMarker)
{
    const int key = AText.indexOf(AKey);
    if (key < 0)
        return QString();
    QString rest = AText.mid(key + AKey.size());
    // The key is followed by an empty object.
    if (rest.size() >= 3 && rest[2] == QLatin1Char('}'))
        return QString();
    const int open = rest.indexOf(AOpenMarker);
    if (open < 0)
        return QString();
    rest = rest.mid(open + AOpenMarker.size());
    const int close = rest.indexOf(ACloseMarker);
    if (close < 0)
        return QString();
    return rest.left(close);
}

double TQuoteGrabberBase::PageNumber(const QString &AValue)
{
    const QString digits = NumberChars(AValue);
    double result = 0;
    // The page writes a point whatever the user's locale; the C locale reads it as such.
    if (digits.isEmpty() || !TryStrToFloat(digits, result, QLocale::c()))
        return 0;
    if (AValue.endsWith(QLatin1Char('M')))
        result *= 1000.0;
    else if (AValue.endsWith(QLatin1Char('B')))
        result *= 1000000.0;
    else if (AValue.endsWith(QLatin1Char('T')))
        result *= 1000000000.0;
    return result;
}

TDateTime TQuoteGrabberBase::PageDate(const QString &AValue)
{
    bool ok = false;
    const qint64 seconds = NumberChars(AValue).toLongLong(&ok);
    if (!ok)
        return 0;
    return double(seconds) / 86400.0 + 25569.0;
}

void TQuoteGrabberBase::ReadQuoteIdentity(const QString &ATail, QString &AName, QString &ASymbol, TInvestmentType &AType)
{
    AName = TextValue(ATail, QStringLiteral("\"shortName\""));
    const QString longName = TextValue(ATail, QStringLiteral("\"longName\""));
    if (!longName.isEmpty())
        AName = longName;
    AType = InvestmentTypeOfQuoteType(TextValue(ATail, QStringLiteral("\"quoteType\"")));
    ASymbol = TextValue(ATail, QStringLiteral("\"symbol\""));
}

void TQuoteGrabberBase::ReadQuoteSummary(TStockQuote *AQuote, const QString &ATail, const QString &AHead)
{
    TStockQuote &q = *AQuote;
    double v = Number(ATail, QStringLiteral("\"yield\"")) * 100.0;
    if (v != 0)
        q.DivYield = v;
    q.CurrencyCode = TextValue(ATail, QStringLiteral("\"currency\""));
    q.PE = Number(ATail, QStringLiteral("\"trailingPE\""));
    q.Volume = Number(ATail, QStringLiteral("\"regularMarketVolume\""));
    q.MkCap = Number(ATail, QStringLiteral("\"marketCap\"")) / 1000000.0;
    q.FwdPE = Number(ATail, QStringLiteral("\"forwardPE\""));
    v = Number(ATail, QStringLiteral("\"dividendYield\"")) * 100.0;
    if (v != 0)
        q.DivYield = v;
    q.FwdEPS = Number(AHead, QStringLiteral("\"forwardEps\""));
    q.FYear = PageDate(NumberValue(AHead, QStringLiteral("\"lastFiscalYearEnd\"")));
    q.EPS = Number(AHead, QStringLiteral("\"trailingEps\""));
    v = Number(AHead, QStringLiteral("\"priceToBook\""));
    if (v != 0)
        q.PBook = v;
    q.Sector = TextValue(AHead, QStringLiteral("\"sector\""));
    q.Notes = TextValue(AHead, QStringLiteral("\"longBusinessSummary\""));
    q.Change = Number(AHead, QStringLiteral("\"regularMarketChange\""));
    if (q.CurrencyCode.isEmpty())
        q.CurrencyCode = TextValue(AHead, QStringLiteral("\"currency\""));
    q.Price = Number(AHead, QStringLiteral("\"regularMarketPrice\""));
    v = Number(AHead, QStringLiteral("\"regularMarketVolume\""));
    if (v != 0)
        q.Volume = v;
    q.UpdateSuccess = true;
    q.PriceTime = QDateTime::currentDateTimeUtc();
}
