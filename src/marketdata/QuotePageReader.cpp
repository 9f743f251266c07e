#include "QuoteGrabberBase.h"
#include "base/NumberFormat.h"
#include <QLocale>
#include <cmath>

// The quote page carries its data as JSON inside a script; it is read by plain text search, values
// taken exactly as they stand in the page.

namespace {
const QString StartMarker = QStringLiteral("\"QuoteSummaryStore\":{");
const QString EndMarker = QStringLiteral("\"FinanceConfigStore\":{");
const QString SplitMarker = QStringLiteral("\"quoteType\":{\"exchange\":");
const QString NumberOpen = QStringLiteral("\"raw\":");
const QString NumberClose = QStringLiteral(",\"fmt\"");
const QString TextOpen = QStringLiteral(":\"");

QString NumberValue(const QString &AText, const QString &AKey)
{
    return TQuoteGrabberBase::ExtractValue(AText, AKey, NumberOpen, NumberClose);
}

QString TextValue(const QString &AText, const QString &AKey)
{
    return TQuoteGrabberBase::ExtractTextValue(AText, AKey);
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

bool TQuoteGrabberBase::HasQuoteData(const QString &ABodyHtml)
{
    return ABodyHtml.contains(StartMarker);
}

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

QString TQuoteGrabberBase::ExtractTextValue(const QString &AText, const QString &AKey)
{
    // Read as ExtractValue reads a text, except that the value runs to its closing quotation mark
    // (an escaped one belongs to the text) and its escapes are decoded: a name or summary shows as
    // the page means it, not with an escaped slash spelt out or cut at a quoted word.
    const int key = AText.indexOf(AKey);
    if (key < 0)
        return QString();
    const int afterKey = key + AKey.size();
    if (afterKey + 2 < AText.size() && AText[afterKey + 2] == QLatin1Char('}'))
        return QString();
    const int open = AText.indexOf(TextOpen, afterKey);
    if (open < 0)
        return QString();
    QString value;
    for (int i = open + TextOpen.size(); i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == QLatin1Char('"'))
            return value;
        if (c != QLatin1Char('\\') || i + 1 >= AText.size()) {
            value += c;
            continue;
        }
        const QChar e = AText[++i];
        switch (e.unicode()) {
        case 'b': value += QLatin1Char('\b'); break;
        case 'f': value += QLatin1Char('\f'); break;
        case 'n': value += QLatin1Char('\n'); break;
        case 'r': value += QLatin1Char('\r'); break;
        case 't': value += QLatin1Char('\t'); break;
        case 'u': {
            bool ok = false;
            const ushort code = AText.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok && i + 4 < AText.size()) {
                value += QChar(code);
                i += 4;
            } else {
                value += e;
            }
            break;
        }
        default: value += e; break;   // \" \\ \/ and anything unknown stand for themselves
        }
    }
    return QString();   // no closing quotation mark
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
    const TDateTime date = double(seconds) / 86400.0 + 25569.0;
    // A count of seconds far outside the calendar is no date: the database could not store it.
    const QDate day = DateTimeToDate(date);
    if (day < QDate(1, 1, 1) || day > QDate(9999, 12, 31))
        return 0;
    return date;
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
    // A figure the position's columns cannot hold would fail the whole write-back: it counts as no value.
    for (double *figure : { &q.Price, &q.Change, &q.Volume, &q.PE, &q.FwdPE, &q.PBook, &q.EPS, &q.FwdEPS, &q.DivYield, &q.MkCap })
        if (!std::isfinite(*figure) || std::fabs(*figure) >= 1e11)
            *figure = 0;
    q.UpdateSuccess = true;
    q.PriceTime = QDateTime::currentDateTimeUtc();
}
