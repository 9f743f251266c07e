#include "SingleInstance.h"
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace {
const QByteArray KShowRequest = QByteArrayLiteral("show\n");
const QByteArray KAcknowledgement = QByteArrayLiteral("ok\n");
}

TSingleInstance::TSingleInstance(const QString &AKey, QObject *AParent)
    : QObject(AParent), FServerName(ServerNameFor(AKey))
{
}

TSingleInstance::~TSingleInstance()
{
    // The socket goes first: a start arriving now finds the lock free, or nobody listening and waits.
    delete FServer;
    FServer = nullptr;
    FLock.reset();
}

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

TSingleInstance::TRole TSingleInstance::Start(int ATimeoutMs)
{
    const QString lockName = (QFileInfo(FServerName).isAbsolute() ? FServerName : QDir::temp().filePath(FServerName))
        + QStringLiteral(".lock");
    FLock = std::make_unique<QLockFile>(lockName);
    // Held for as long as the instance runs, however long: only a dead holder makes it stale.
    FLock->setStaleLockTime(0);
    if (FLock->tryLock(0)) {
        // Without a socket later starts cannot reach this one, but it runs all the same.
        Listen();
        return TRole::Running;
    }
    const bool held = FLock->error() == QLockFile::LockFailedError;
    FLock.reset();
    if (HandOver(ATimeoutMs))
        return TRole::HandedOver;
    if (held)
        return TRole::NotAnswering;
    // No lock can be made here (the folder is not writable): the socket alone decides.
    Listen();
    return TRole::Running;
}

bool TSingleInstance::StartAnyway()
{
    // The instance that does not answer keeps its lock; the name is taken over from it.
    QLocalServer::removeServer(FServerName);
    return Listen();
}

bool TSingleInstance::HandOver(int ATimeoutMs)
{
    const QDeadlineTimer deadline(ATimeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(FServerName);
        if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // The holder of the lock may be starting and not listen yet.
            QThread::msleep(50);
            continue;
        }
        socket.write(KShowRequest);
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
        QByteArray reply;
        while (!reply.endsWith('\n') && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            reply += socket.readAll();
        socket.abort();
        return reply == KAcknowledgement;
    }
    return false;
}

bool TSingleInstance::Listen()
{
    if (FServer)
        return true;
    FServer = new QLocalServer(this);
    // Only this user may connect.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a killed instance: the lock says nobody runs, so take it.
    if (!FServer->listen(FServerName)) {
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
            if (socket->readLine() == KShowRequest) {
                emit ShowRequested();
                socket->write(KAcknowledgement);
                socket->flush();
            }
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle();
    }
}
