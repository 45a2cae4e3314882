#pragma once
// The socket side of the demo server: accepts connections on the loopback interface, cuts their bytes
// into messages for the game and writes the game's answers back. Every connection event is logged.
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <map>
#include <memory>

#include "devserver/Game.h"
#include "devserver/OutputLimits.h"
#include "devserver/Protocol.h"

class QSslConfiguration;
class QTcpSocket;

namespace veyra::devserver {


class Server : public QObject {
    Q_OBJECT
public:
    Server(Game& game, LogFn log, ServerLimits limits = {}, QObject* parent = nullptr);
    ~Server() override;

    // Before Listen: every connection is TLS with this certificate and key, and the game sees it only
    // once its handshake has finished.
    void UseTls(const QSslConfiguration& configuration);
    // Listens on 127.0.0.1; port 0 picks a free port.
    bool Listen(quint16 port);
    quint16 Port() const { return listener_->serverPort(); }
    QString ErrorText() const { return listener_->errorString(); }
    void SetTickInterval(int milliseconds) { tick_.setInterval(milliseconds); }
    // Sends what the game still has to say, waits up to the given time for it to leave and closes every
    // connection.
    void Close(int waitMilliseconds);

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        MessageSplitter splitter;
        QString peer;
    };

    void OnNewConnection();
    void OnReadyRead(ConnId id);
    void Drop(ConnId id, const QString& why);
    void Flush();

    Game& game_;
    LogFn log_;
    ServerLimits limits_;
    std::unique_ptr<QTcpServer> listener_;
    QTimer tick_;
    std::map<ConnId, Connection> connections_;
    ConnId nextId_ = 1; // 0 is never a connection
    bool flushing_ = false;
};

} // namespace veyra::devserver
