#include "SingleInstance.h"
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace {
const QByteArray KShowRequest = QByteArrayLiteral("show\n");
}

TSingleInstance::TSingleInstance(const QString &AKey, QObject *AParent)
    : QObject(AParent), FServerName(ServerNameFor(AKey))
{
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::ServerNameFor(const QString &AKey)
{
    const QByteArray user = QByteArray::number(qulonglong(getuid())) + qgetenv("USER");
    const QString name = AKey + QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
    // In the user's own runtime folder another user cannot put a socket of this name first and
    // so keep the program from starting.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

bool TSingleInstance::HandOverToRunningInstance(int ATimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(FServerName);
    if (!socket.waitForConnected(ATimeoutMs))
        return false;
    socket.write(KShowRequest);
    const bool sent = socket.waitForBytesWritten(ATimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(ATimeoutMs);
    return sent;
}

bool TSingleInstance::Listen()
{
    if (FServer)
        return true;
    FServer = new QLocalServer(this);
    // Only this user may connect.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(FServerName)) {
        // A socket left behind by a crashed instance: nobody answered the hand-over, so take it.
        QLocalServer::removeServer(FServerName);
        if (!FServer->listen(FServerName)) {
            delete FServer;
            FServer = nullptr;
            return false;
        }
    }
    connect(FServer, &QLocalServer::newConnection, this, &TSingleInstance::NewConnection);
    return true;
}

void TSingleInstance::NewConnection()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        auto handle = [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == KShowRequest)
                emit ShowRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle();
    }
}
