#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QTcpServer;
class QTcpSocket;

// One canned reply of the fake server.
struct TFakeReply
{
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> Headers;
    int DelayMs = 0;            // wait before answering
    bool NeverAnswer = false;   // keep the connection open and say nothing (a hung server)
    bool HangAfterHeaders = false;   // send the status line and headers, then nothing more
    int TrickleMs = 0;          // send the body one byte every TrickleMs milliseconds

    static TFakeReply Json(const QByteArray &ABody, int AStatus = 200)
    {
        TFakeReply r;
        r.Status = AStatus;
        r.Body = ABody;
        return r;
    }
    static TFakeReply Hang()
    {
        TFakeReply r;
        r.NeverAnswer = true;
        return r;
    }
    static TFakeReply Text(const QByteArray &ABody, int AStatus = 200, const QByteArray &AContentType = "text/plain")
    {
        TFakeReply r = Json(ABody, AStatus);
        r.ContentType = AContentType;
        return r;
    }
};

Q_DECLARE_METATYPE(TFakeReply)

// A request as the fake server saw it.
struct TFakeRequest
{
    QString Method;
    QString Target;    // path and query as sent ("/latest?base=GBP")
    QString Path;      // decoded path without the query
    QHash<QByteArray, QByteArray> Headers;   // names in lower case

    // A query item's value, decoded; empty when absent.
    QString QueryItem(const QString &AName) const;
};

// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for tests. Replies are looked up
// by the request target (path and query) first, then by the path alone; unknown targets get 404.
// A list of replies for one target is served in order, its last reply repeating. A Handler, when
// set, answers every request itself (a stand-in with rules of its own).
// With ATls the server speaks HTTPS with a self-signed certificate made for it at start (by the
// openssl tool), which a client that verifies its peers must refuse.
class TFakeHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit TFakeHttpServer(QObject *AParent = nullptr, bool ATls = false);
    ~TFakeHttpServer() override;

    quint16 Port() const { return FPort; }
    // "http://127.0.0.1:PORT" (https with ATls), the form the service settings take.
    QString BaseUrl() const;

    void SetReply(const QString &ATarget, const TFakeReply &AReply) { SetReplies(ATarget, { AReply }); }
    void SetReplies(const QString &ATarget, const QList<TFakeReply> &AReplies);
    void SetDefaultReply(const TFakeReply &AReply) { FDefault = AReply; }
    void ClearReplies();

    // Requests received so far, in order.
    const QList<TFakeRequest> &Requests() const { return FRequests; }
    int RequestCount() const { return FRequests.size(); }
    // Requests whose target or path equals ATarget.
    int RequestCount(const QString &ATarget) const;
    void ResetRequests() { FRequests.clear(); }

    // Called for each request before it is answered (a test can act "during" a request).
    std::function<void(const TFakeRequest &)> OnRequest;
    // Answers every request when set, in place of the stored replies.
    std::function<TFakeReply(const TFakeRequest &)> Handler;

    // Stops listening and drops open connections: the address then refuses connections.
    void Close();

private:
    void NewConnection();
    void ReadRequest(QTcpSocket *ASocket);
    void Answer(QTcpSocket *ASocket, const TFakeReply &AReply);
    void Trickle(QTcpSocket *ASocket, const QByteArray &ARest, int AIntervalMs);
    TFakeReply ReplyFor(const TFakeRequest &ARequest);

    QTcpServer *FServer;
    bool FTls = false;
    quint16 FPort = 0;
    QHash<QString, QList<TFakeReply>> FReplies;
    TFakeReply FDefault;
    QList<TFakeRequest> FRequests;
    QHash<QTcpSocket *, QByteArray> FBuffers;
};

// A local address on which nothing listens (connections are refused).
QString UnusedLocalAddress();

// A fake server, owned by AOwner, standing in for the outside service of settings item "Services"/
// AItem: the item is written with the server's address plus ASuffix through the data module's
// settings cursor, which is opened when it is not.
TFakeHttpServer *StandInFor(const QString &AItem, QObject *AOwner, const QString &ASuffix = QString());
