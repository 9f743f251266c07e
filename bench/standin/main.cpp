// A stand-in for the quote and rate services on 127.0.0.1, for benchmarks: HTTP/1.1 with keep-alive,
// answering "/v7/finance/options/SYMBOL" with a quote reply of realistic size and "/latest?base=XXX"
// with a rates reply. Prints "PORT n" once it listens; ends with its parent.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>
#include <signal.h>
#include <sys/prctl.h>

namespace {

// Units of each currency one euro buys.
const QHash<QString, double> KEuroRates = { { "EUR", 1.0 }, { "GBP", 0.86 }, { "USD", 1.08 }, { "CHF", 0.96 },
                                            { "JPY", 161.2 }, { "CAD", 1.47 }, { "AUD", 1.64 }, { "SEK", 11.3 } };

// Returns every other listed currency against ABase as KEuroRates[other] / KEuroRates[ABase] to
// five decimals; for base GBP, USD is 1.08 / 0.86 = 1.25581. The keys come in the hash's iteration
// order.
QByteArray RatesReply(const QString &ABase)
{
    const double base = KEuroRates.value(ABase, 0);
    // An unknown or empty base gives an empty reply, which Read turns into a 404.
    if (base == 0)
        return {};
    QByteArray rates;
    for (auto it = KEuroRates.begin(); it != KEuroRates.end(); ++it)
        if (it.key() != ABase)
            rates += (rates.isEmpty() ? "" : ",") + ("\"" + it.key().toLatin1() + "\":" + QByteArray::number(it.value() / base, 'f', 5));
    return "{\"amount\":1.0,\"base\":\"" + ABase.toLatin1() + "\",\"date\":\"2024-06-28\",\"rates\":{" + rates + "}}";
}

// The numbers depend only on the symbol and the request count, so runs repeat exactly.
QByteArray QuoteReply(const QString &ASymbol, quint64 ACount)
{
    const QByteArray hash = QCryptographicHash::hash(ASymbol.toUtf8(), QCryptographicHash::Md5);
    // The first two digest bytes as a 16-bit number, 0 to 65535, so a symbol always gets the same
    // base price, change, volume and market cap.
    const quint32 seed = quint32(quint8(hash[0])) << 8 | quint8(hash[1]);
    // Suffix ".L" gives pence, ".DE" euros, any other symbol dollars.
    const QByteArray currency = ASymbol.endsWith(QLatin1String(".L")) ? "GBp" : ASymbol.endsWith(QLatin1String(".DE")) ? "EUR" : "USD";
    // Prices move a little with every request, so that a write-back always has something to write.
    const double price = 10.0 + seed % 2000 + (ACount % 7) * 0.25;
    const QByteArray s = ASymbol.toUtf8();
    // One price text serves the day high, low, previous close, bid, ask and open; with seed 4242
    // and count 10 the price is 10 + 242 + 3 × 0.25 = 252.75.
    const QByteArray n = [](double v) { return QByteArray::number(v, 'f', 4); }(price);
    // The change is seed % 40 × 0.05 − 1.0, from −1.0 to 0.95; the yield text "0.0" + (10 + seed %
    // 60) always reads 0.010 to 0.069, as that number has two digits.
    QByteArray quote = "{\"language\":\"en-US\",\"region\":\"US\",\"quoteType\":\"EQUITY\",\"typeDisp\":\"Equity\","
                       "\"quoteSourceName\":\"Delayed Quote\",\"triggerable\":true,\"customPriceAlertConfidence\":\"HIGH\","
                       "\"currency\":\"" + currency + "\",\"marketState\":\"REGULAR\",\"exchange\":\"NMS\","
                       "\"longName\":\"Company " + s + " Holdings plc\",\"shortName\":\"Company " + s + "\","
                       "\"regularMarketPrice\":" + n + ",\"regularMarketChange\":" + QByteArray::number(seed % 40 * 0.05 - 1.0, 'f', 4) + ","
                       "\"regularMarketChangePercent\":0.4213,\"regularMarketTime\":1719590400,"
                       "\"regularMarketDayHigh\":" + n + ",\"regularMarketDayLow\":" + n + ",\"regularMarketVolume\":" + QByteArray::number(seed * 311) + ","
                       "\"regularMarketPreviousClose\":" + n + ",\"bid\":" + n + ",\"ask\":" + n + ",\"bidSize\":12,\"askSize\":9,"
                       "\"fullExchangeName\":\"NasdaqGS\",\"financialCurrency\":\"" + currency + "\",\"regularMarketOpen\":" + n + ","
                       "\"averageDailyVolume3Month\":31842310,\"averageDailyVolume10Day\":29581200,"
                       "\"fiftyTwoWeekLowChange\":12.5,\"fiftyTwoWeekRange\":\"164.08 - 237.23\",\"fiftyTwoWeekHighChange\":-3.2,"
                       "\"fiftyTwoWeekLow\":164.08,\"fiftyTwoWeekHigh\":237.23,\"earningsTimestamp\":1722542400,"
                       "\"trailingAnnualDividendRate\":0.96,\"trailingPE\":" + QByteArray::number(5 + seed % 30) + ".25,"
                       "\"trailingAnnualDividendYield\":0.0" + QByteArray::number(10 + seed % 60) + ","
                       "\"epsTrailingTwelveMonths\":6.43,\"epsForward\":7.38,\"epsCurrentYear\":6.7,\"priceEpsCurrentYear\":31.2,"
                       "\"sharesOutstanding\":15334099968,\"bookValue\":4.382,\"fiftyDayAverage\":190.4,\"twoHundredDayAverage\":181.9,"
                       "\"marketCap\":" + QByteArray::number(quint64(seed) * 1000003) + ",\"forwardPE\":28.3,\"priceToBook\":48.7,"
                       "\"sourceInterval\":15,\"exchangeDataDelayedBy\":0,\"averageAnalystRating\":\"2.0 - Buy\","
                       "\"tradeable\":false,\"cryptoTradeable\":false,\"firstTradeDateMilliseconds\":345479400000,"
                       "\"priceHint\":2,\"exchangeTimezoneName\":\"America/New_York\",\"gmtOffSetMilliseconds\":-14400000,"
                       "\"market\":\"us_market\",\"esgPopulated\":false,\"symbol\":\"" + s + "\"}";
    return "{\"optionChain\":{\"result\":[{\"underlyingSymbol\":\"" + s + "\",\"expirationDates\":[1719532800,1720137600],"
           "\"strikes\":[150.0,155.0,160.0,165.0,170.0,175.0,180.0],\"hasMiniOptions\":false,\"quote\":" + quote
        + ",\"options\":[]}],\"error\":null}}";
}

// Serves every connection on one thread through the event loop; FBuffers holds each socket's
// unparsed bytes and FCount the quote requests served over all sockets.
class TStandIn : public QObject
{
public:
    TStandIn()
    {
        // Port 0 lets the system choose a free port, which Port reads back for main to print.
        if (!FServer.listen(QHostAddress::LocalHost, 0))
            qFatal("The stand-in cannot listen: %s", qPrintable(FServer.errorString()));
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            // Drains all pending connections, since one newConnection signal can stand for
            // several.
            while (QTcpSocket *socket = FServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                // The buffer is dropped before deleteLater so FBuffers never keeps a pointer to a
                // deleted socket.
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    FBuffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }
    quint16 Port() const { return FServer.serverPort(); }

private:
    // Answers as many whole requests as the buffer holds, in order; a header without its blank
    // line yet stays buffered until more bytes come. Requests are read as headers only, with no
    // body.
    void Read(QTcpSocket *ASocket)
    {
        // operator[] makes an empty buffer for a socket seen for the first time.
        QByteArray &buffer = FBuffers[ASocket];
        buffer += ASocket->readAll();
        int end;
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = buffer.left(end);
            // Removes the header and its four-byte blank line so the next pass starts at the next
            // request.
            buffer.remove(0, end + 4);
            // Method, target and version; value(1) gives an empty target when the request line has
            // fewer parts.
            const QList<QByteArray> first = head.left(head.indexOf('\r')).split(' ');
            const QUrl url(QString::fromLatin1(first.value(1)));
            const QString path = url.path();
            QByteArray body;
            // The symbol is what follows the twenty-character prefix; FCount is raised first, so
            // the first quote uses count 1.
            if (path.startsWith(QLatin1String("/v7/finance/options/")))
                body = QuoteReply(path.mid(20), ++FCount);
            else if (path == QLatin1String("/latest"))
                body = RatesReply(QUrlQuery(url).queryItemValue(QStringLiteral("base")));
            // Matching on the lowered header accepts any case of the header name and value.
            const bool close = head.toLower().contains("connection: close");
            // Unknown paths and unknown bases both arrive with an empty body and get a 404 that
            // still carries Content-Length 0, so keep-alive clients stay in step.
            ASocket->write((body.isEmpty() ? QByteArray("HTTP/1.1 404 Not Found\r\n") : QByteArray("HTTP/1.1 200 OK\r\n"))
                           + "Content-Type: application/json;charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
                           + (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + body);
            // After a close request the rest of the buffer is not parsed.
            if (close) {
                ASocket->disconnectFromHost();
                return;
            }
        }
    }

    QTcpServer FServer;
    QHash<QTcpSocket *, QByteArray> FBuffers;
    quint64 FCount = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    TStandIn standIn;
    std::printf("PORT %u\n", unsigned(standIn.Port()));
    // stdout to a pipe is fully buffered, and the parent waits for this line to learn the port.
    std::fflush(stdout);
    return app.exec();
}
