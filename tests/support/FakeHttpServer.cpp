#include "FakeHttpServer.h"
#include "store/DataModule.h"
#include "store/Settings.h"
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

TFakeHttpServer::TFakeHttpServer(QObject *AParent) : QObject(AParent), FServer(new QTcpServer(this))
{
    FDefault.Status = 404;
    FDefault.Body = "{\"error\":\"not found\"}";
    if (!FServer->listen(QHostAddress::LocalHost, 0))
        qFatal("Fake HTTP server cannot listen: %s", qPrintable(FServer->errorString()));
    FPort = FServer->serverPort();
    connect(FServer, &QTcpServer::newConnection, this, &TFakeHttpServer::NewConnection);
}

TFakeHttpServer::~TFakeHttpServer()
{
    Close();
}

QString TFakeHttpServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

void TFakeHttpServer::SetReplies(const QString &ATarget, const QList<TFakeReply> &AReplies)
{
    FReplies.insert(ATarget, AReplies);
}

void TFakeHttpServer::ClearReplies()
{
    FReplies.clear();
}

int TFakeHttpServer::RequestCount(const QString &ATarget) const
{
    int n = 0;
    for (const TFakeRequest &r : FRequests)
        if (r.Target == ATarget || r.Path == ATarget)
            ++n;
    return n;
}

void TFakeHttpServer::Close()
{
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
    while (QTcpSocket *socket = FServer->nextPendingConnection()) {
        FBuffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            FBuffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TFakeHttpServer::ReadRequest(QTcpSocket *ASocket)
{
    if (!FBuffers.contains(ASocket))
        return;
    QByteArray &buffer = FBuffers[ASocket];
    buffer += ASocket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);

    TFakeRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = QString::fromLatin1(first.value(0));
    request.Target = QString::fromLatin1(first.value(1));
    request.Path = QUrl::fromPercentEncoding(request.Target.section(QLatin1Char('?'), 0, 0).toLatin1());
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    FRequests.append(request);
    if (OnRequest)
        OnRequest(request);
    const TFakeReply reply = ReplyFor(request);
    if (reply.NeverAnswer)
        return;
    if (reply.DelayMs > 0) {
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
    for (const QString &key : { ARequest.Target, ARequest.Path }) {
        auto it = FReplies.find(key);
        if (it != FReplies.end() && !it->isEmpty())
            return it->size() > 1 ? it->takeFirst() : it->first();
    }
    return FDefault;
}

void TFakeHttpServer::Answer(QTcpSocket *ASocket, const TFakeReply &AReply)
{
    static const QHash<int, QByteArray> phrases = {
        { 200, "OK" }, { 301, "Moved Permanently" }, { 302, "Found" }, { 400, "Bad Request" },
        { 401, "Unauthorized" }, { 403, "Forbidden" }, { 404, "Not Found" }, { 429, "Too Many Requests" },
        { 500, "Internal Server Error" }, { 503, "Service Unavailable" },
    };
    QByteArray head = "HTTP/1.1 " + QByteArray::number(AReply.Status) + " " + phrases.value(AReply.Status, "Status") + "\r\n";
    head += "Content-Type: " + AReply.ContentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(AReply.Body.size()) + "\r\n";
    for (const auto &h : AReply.Headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "Connection: close\r\n\r\n";
    ASocket->write(head + AReply.Body);
    ASocket->disconnectFromHost();
}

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
    TTableCursor &settings = *DataModulePortfolo->FDTableSETTINGS;
    if (!settings.Active())
        settings.Open();
    auto *server = new TFakeHttpServer(AOwner);
    WriteSetting(SettingNames::Services, AItem, server->BaseUrl() + ASuffix);
    return server;
}
