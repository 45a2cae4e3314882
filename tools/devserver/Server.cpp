#include "devserver/Server.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace veyra::devserver {
namespace {

// What the peer has not been sent yet. A TLS socket's bytesToWrite() counts only what still waits to be
// encrypted, which is almost always nothing: what a peer does not read piles up encrypted, inside.
qint64 Unsent(const QTcpSocket& socket)
{
    const auto* tls = qobject_cast<const QSslSocket*>(&socket);
    return socket.bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

constexpr int CloseGraceMs = 10000;

} // namespace

Server::Server(Game& game, LogFn log, ServerLimits limits, QObject* parent)
    : QObject(parent), game_(game), log_(std::move(log)), limits_(limits), listener_(std::make_unique<QTcpServer>())
{
    // Password checks finish on worker threads; their results are applied on this thread's loop.
    game_.SetWake([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                game_.RunCompletedWork();
                Flush();
            },
            Qt::QueuedConnection);
    });
    connect(listener_.get(), &QTcpServer::pendingConnectionAvailable, this, &Server::OnNewConnection);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] {
        game_.Tick();
        Flush();
    });
}

Server::~Server()
{
    game_.SetWake(nullptr);
    for (auto& [id, c] : connections_) {
        c.socket->disconnect(this);
        c.socket->abort();
        delete c.socket;
    }
}

void Server::UseTls(const QSslConfiguration& configuration)
{
    auto tls = std::make_unique<QSslServer>();
    tls->setSslConfiguration(configuration);
    // A peer that does not finish its handshake (a plain client, for one) never reaches the game.
    connect(tls.get(), &QSslServer::errorOccurred, this, [this](QSslSocket* socket, QAbstractSocket::SocketError) {
        log_("TLS handshake with " + socket->peerAddress().toString().toStdString() + ":" +
             std::to_string(socket->peerPort()) + " failed: " + socket->errorString().toStdString());
    });
    connect(tls.get(), &QTcpServer::pendingConnectionAvailable, this, &Server::OnNewConnection);
    listener_ = std::move(tls);
}

bool Server::Listen(quint16 port)
{
    if (!listener_->listen(QHostAddress::LocalHost, port))
        return false;
    tick_.start();
    return true;
}

void Server::Close(int waitMilliseconds)
{
    listener_->close();
    tick_.stop();
    Flush();
    QElapsedTimer clock;
    clock.start();
    for (auto& [id, c] : connections_) {
        while (Unsent(*c.socket) > 0 && clock.elapsed() < waitMilliseconds)
            if (!c.socket->waitForBytesWritten(static_cast<int>(std::max<qint64>(1, waitMilliseconds - clock.elapsed()))))
                break;
    }
    std::vector<ConnId> ids;
    for (const auto& [id, c] : connections_)
        ids.push_back(id);
    for (ConnId id : ids)
        Drop(id, "closed: the server stops");
}

void Server::OnNewConnection()
{
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString() + ":" + QString::number(socket->peerPort());
        if (connections_.size() >= limits_.maxConnections) {
            log_("connection from " + peer.toStdString() + " refused: too many connections");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const ConnId id = nextId_++;
        socket->setParent(nullptr);
        // Qt reads no further from the system while this much waits; each arrival is read at once.
        socket->setReadBufferSize(4 * static_cast<qint64>(MaxPendingInput));
        connections_[id] = Connection{socket, {}, peer};
        log_("connection " + std::to_string(id) + " opened from " + peer.toStdString());
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { OnReadyRead(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { Drop(id, "closed"); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                Drop(id, "socket error");
        });
        game_.Connect(id, socket->peerAddress().toString().toStdString());
        // Data may have arrived before the signals were connected.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(id);
    }
}

void Server::OnReadyRead(ConnId id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Connection& c = it->second;
    const QByteArray bytes = c.socket->readAll();
    std::vector<std::string> messages;
    if (!c.splitter.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), messages)) {
        // Complete messages before the flood are not handled: this peer is not a client.
        Drop(id, "dropped: more than 64 KiB without a terminator");
        Flush();
        return;
    }
    for (const std::string& m : messages)
        game_.Receive(id, m);
    Flush();
}

void Server::Drop(ConnId id, const QString& why)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QTcpSocket* socket = it->second.socket;
    const QString peer = it->second.peer;
    connections_.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    log_("connection " + std::to_string(id) + " from " + peer.toStdString() + " " + why.toStdString());
    game_.Disconnect(id);
    Flush();
}

void Server::Flush()
{
    // Dropping a peer makes the game speak to the others again; that output goes out in a later round.
    if (flushing_)
        return;
    flushing_ = true;
    for (;;) {
        std::vector<Output> out = game_.TakeOutput();
        if (out.empty())
            break;
        for (Output& o : out) {
            const auto it = connections_.find(o.conn);
            if (it == connections_.end())
                continue;
            QTcpSocket* socket = it->second.socket;
            if (o.close) {
                socket->disconnectFromHost();
                // A peer that does not read would keep the connection, and a player's character, for good.
                QTimer::singleShot(CloseGraceMs, this, [this, id = o.conn] { Drop(id, "dropped: did not take its last message"); });
                continue;
            }
            o.text.push_back(MessageTerminator);
            socket->write(o.text.data(), static_cast<qint64>(o.text.size()));
        }
    }
    flushing_ = false;
    std::vector<std::pair<ConnId, std::int64_t>> unsent;
    std::int64_t total = 0;
    for (const auto& [id, c] : connections_) {
        unsent.emplace_back(id, Unsent(*c.socket));
        total += unsent.back().second;
    }
    for (ConnId id : PeersToDrop(std::move(unsent), limits_)) {
        // Dropping a peer flushes again, which may already have dropped this one.
        const auto it = connections_.find(id);
        if (it == connections_.end())
            continue;
        const qint64 bytes = Unsent(*it->second.socket);
        Drop(id, bytes > limits_.maxUnsentPerPeer
                     ? QString("dropped: does not read what it is sent (%1 bytes unsent)").arg(bytes)
                     : QString("dropped: the slowest reader (%1 bytes unsent) while %2 bytes waited for all peers")
                           .arg(bytes)
                           .arg(total));
    }
}

} // namespace veyra::devserver
