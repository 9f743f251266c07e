/*
 * Runs a small HTTP/1.1 server for tests on a QTcpServer, or on a QSslServer with a shared
 * self-signed certificate, bound to localhost. Each accepted socket gets a byte buffer in
 * FBuffers, and ReadRequest adds to it until the headers are complete. It then parses and records
 * the request, calls OnRequest, and picks a reply through Handler, the stored replies or the
 * default. Answer writes that reply at once, after a delay, headers only, or byte by byte. A
 * socket counts as live only while it is in FBuffers: Close and disconnects remove it, and every
 * delayed callback checks it before writing.
 */
#include "FakeHttpServer.h"
#include "store/DataModule.h"
#include "store/Settings.h"
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {
// A self-signed certificate for 127.0.0.1 and its key, made once per test program.
QSslConfiguration SelfSignedConfiguration()
{
    // A function-local static, so openssl runs only on the first call and every TLS server in the
    // program shares the result; the temporary folder and its files go away when the lambda
    // returns, after they have been read.
    static QSslConfiguration configuration = [] {
        QTemporaryDir dir;
        const QString key = dir.filePath("key.pem"), cert = dir.filePath("cert.pem");
        QProcess openssl;
        openssl.start("openssl", { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                   "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                                   "-addext", "subjectAltName=IP:127.0.0.1" });
        // A failure to start, a wait over 30 seconds or a nonzero exit stops the whole test
        // program with openssl's error output.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            qFatal("openssl could not make a certificate: %s", openssl.readAllStandardError().constData());
        QFile keyFile(key), certFile(cert);
        keyFile.open(QIODevice::ReadOnly);
        certFile.open(QIODevice::ReadOnly);
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        c.setLocalCertificate(QSslCertificate(certFile.readAll()));
        // With VerifyNone the server asks clients for no certificate.
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        return c;
    }();
    return configuration;
}
} // namespace

QString TFakeRequest::QueryItem(const QString &AName) const
{
    // Everything after the first '?' is parsed as the query, so "/latest?base=GBP" with "base"
    // gives "GBP", and a target without '?' reads every item as empty.
    return QUrlQuery(Target.section(QLatin1Char('?'), 1)).queryItemValue(AName, QUrl::FullyDecoded);
}

TFakeHttpServer::TFakeHttpServer(QObject *AParent, bool ATls) : QObject(AParent), FTls(ATls)
{
    // QSslServer derives from QTcpServer, so FServer holds either kind and the rest of the class
    // treats both alike.
    if (ATls) {
        auto *server = new QSslServer(this);
        server->setSslConfiguration(SelfSignedConfiguration());
        FServer = server;
    } else {
        FServer = new QTcpServer(this);
    }
    // Targets with no stored replies and no Handler get this 404 JSON body until SetDefaultReply
    // replaces it.
    FDefault.Status = 404;
    FDefault.Body = "{\"error\":\"not found\"}";
    // Port 0 lets the system pick a free port, which is read back once listening succeeds.
    if (!FServer->listen(QHostAddress::LocalHost, 0))
        qFatal("Fake HTTP server cannot listen: %s", qPrintable(FServer->errorString()));
    FPort = FServer->serverPort();
    connect(FServer, &QTcpServer::pendingConnectionAvailable, this, &TFakeHttpServer::NewConnection);
}

TFakeHttpServer::~TFakeHttpServer()
{
    Close();
}

QString TFakeHttpServer::BaseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(FTls ? "https" : "http").arg(FPort);
}

void TFakeHttpServer::SetReplies(const QString &ATarget, const QList<TFakeReply> &AReplies)
{
    // Replaces any earlier list for the same target, including any replies already partly served.
    FReplies.insert(ATarget, AReplies);
}

void TFakeHttpServer::ClearReplies()
{
    FReplies.clear();
}

int TFakeHttpServer::RequestCount(const QString &ATarget) const
{
    int n = 0;
    // Matching either form means "/latest" counts "/latest?base=GBP" requests too, while a full
    // target counts only exact matches.
    for (const TFakeRequest &r : FRequests)
        if (r.Target == ATarget || r.Path == ATarget)
            ++n;
    return n;
}

void TFakeHttpServer::Close()
{
    // The keys are copied and FBuffers emptied before aborting, so the disconnected handler and
    // pending timers, which all check FBuffers, find nothing and write nothing.
    FServer->close();
    const auto sockets = FBuffers.keys();
    FBuffers.clear();
    for (QTcpSocket *s : sockets) {
        s->abort();
        s->deleteLater();
    }
}

void TFakeHttpServer::NewConnection()
{
    // Drains every pending connection on one signal, since several may queue before it is handled.
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        FBuffers.insert(socket, QByteArray());
        // Data may arrive in several readyRead signals, so ReadRequest keeps the bytes until the
        // headers end.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            FBuffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TFakeHttpServer::ReadRequest(QTcpSocket *ASocket)
{
    // Sockets already dropped by Close or a disconnect are ignored.
    if (!FBuffers.contains(ASocket))
        return;
    QByteArray &buffer = FBuffers[ASocket];
    buffer += ASocket->readAll();
    // The request is handled as soon as the blank line after the headers arrives; no request body
    // is waited for.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Splitting on '\n' leaves a '\r' at the end of each line, which the trimmed() calls below
    // remove.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);

    TFakeRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = QString::fromLatin1(first.value(0));
    request.Target = QString::fromLatin1(first.value(1));
    // The path loses its query and is percent-decoded, so "/a%20b?x=1" gives "/a b".
    request.Path = QUrl::fromPercentEncoding(request.Target.section(QLatin1Char('?'), 0, 0).toLatin1());
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Lines without a name before a colon are skipped, and a repeated header keeps its last
        // value because QHash::insert replaces.
        if (colon > 0)
            request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Recorded before any reply is chosen, so requests that are never answered still count.
    FRequests.append(request);
    if (OnRequest)
        OnRequest(request);
    const TFakeReply reply = ReplyFor(request);
    // The connection stays open with nothing sent until the client or Close ends it.
    if (reply.NeverAnswer)
        return;
    if (reply.DelayMs > 0) {
        // The QPointer becomes null if the socket is deleted during the wait, and the FBuffers
        // check catches sockets dropped by Close.
        QPointer<QTcpSocket> socket(ASocket);
        QTimer::singleShot(reply.DelayMs, this, [this, socket, reply] {
            if (socket && FBuffers.contains(socket))
                Answer(socket, reply);
        });
    } else {
        Answer(ASocket, reply);
    }
}

TFakeReply TFakeHttpServer::ReplyFor(const TFakeRequest &ARequest)
{
    if (Handler)
        return Handler(ARequest);
    // The full target is tried before the bare path, so replies for "/latest" answer
    // "/latest?base=GBP" unless that target has its own list.
    for (const QString &key : { ARequest.Target, ARequest.Path }) {
        auto it = FReplies.find(key);
        if (it != FReplies.end() && !it->isEmpty())
            return it->size() > 1 ? it->takeFirst() : it->first();
    }
    return FDefault;
}

void TFakeHttpServer::Answer(QTcpSocket *ASocket, const TFakeReply &AReply)
{
    // A status missing from this table gets the reason phrase "Status".
    static const QHash<int, QByteArray> phrases = {
        { 200, "OK" }, { 301, "Moved Permanently" }, { 302, "Found" }, { 400, "Bad Request" },
        { 401, "Unauthorized" }, { 403, "Forbidden" }, { 404, "Not Found" }, { 429, "Too Many Requests" },
        { 502, "Bad Gateway" },
        { 500, "Internal Server Error" }, { 503, "Service Unavailable" },
    };
    QByteArray head = "HTTP/1.1 " + QByteArray::number(AReply.Status) + " " + phrases.value(AReply.Status, "Status") + "\r\n";
    head += "Content-Type: " + AReply.ContentType + "\r\n";
    // Content-Length always gives the full body size, even when the body is trickled or never
    // sent, so the client waits for the missing bytes.
    head += "Content-Length: " + QByteArray::number(AReply.Body.size()) + "\r\n";
    for (const auto &h : AReply.Headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "Connection: close\r\n\r\n";
    // Sends headers only and leaves the socket open.
    if (AReply.HangAfterHeaders) {
        ASocket->write(head);
        return;
    }
    if (AReply.TrickleMs > 0) {
        ASocket->write(head);
        Trickle(ASocket, AReply.Body, AReply.TrickleMs);
        return;
    }
    // disconnectFromHost waits until the written bytes are flushed before it closes the
    // connection.
    ASocket->write(head + AReply.Body);
    ASocket->disconnectFromHost();
}

void TFakeHttpServer::Trickle(QTcpSocket *ASocket, const QByteArray &ARest, int AIntervalMs)
{
    QPointer<QTcpSocket> socket(ASocket);
    // Each tick writes one byte and schedules the rest, and the tick after the last byte closes
    // the connection: a 3-byte body at 10 ms sends bytes near 10, 20 and 30 ms and closes near 40
    // ms.
    QTimer::singleShot(AIntervalMs, this, [this, socket, ARest, AIntervalMs] {
        if (!socket || !FBuffers.contains(socket))
            return;
        if (ARest.isEmpty()) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(ARest.left(1));
        Trickle(socket, ARest.mid(1), AIntervalMs);
    });
}

// Listens on a system-chosen port, then closes it, so that address has nothing listening when it
// is returned.
QString UnusedLocalAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

TFakeHttpServer *StandInFor(const QString &AItem, QObject *AOwner, const QString &ASuffix)
{
    // Uses the global DataModulePortfolo, so a data module, such as the one a TTestDatabase makes,
    // must exist first.
    TTableCursor &settings = *DataModulePortfolo->FDTableSETTINGS;
    if (!settings.Active())
        settings.Open();
    auto *server = new TFakeHttpServer(AOwner);
    WriteSetting(SettingNames::Services, AItem, server->BaseUrl() + ASuffix);
    return server;
}
