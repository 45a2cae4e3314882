#include "net/QtSocket.h"

#include <QTcpSocket>
#include <QTimer>

namespace veyra {
namespace {

constexpr qint64 ReadChunkBytes = 64 * 1024;

SocketErrorKind KindOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return SocketErrorKind::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return SocketErrorKind::HostNotFound;
    // Qt reports an unreachable network or host, and a timed-out attempt, as a network error.
    case QAbstractSocket::NetworkError:
        return SocketErrorKind::NetworkUnreachable;
    default:
        return SocketErrorKind::Other;
    }
}

} // namespace

QtSocket::QtSocket(SocketListener& listener) : listener_(listener), socket_(std::make_unique<QTcpSocket>())
{
    // Qt would otherwise take everything the system has received into its own buffer at once: a server
    // that sends faster than the handlers keep up would grow the client's memory without bound, and
    // every arrival would be cut into messages all at once. The rest waits in the system's buffer,
    // which makes the server wait in turn.
    socket_->setReadBufferSize(ReadChunkBytes);
    QObject::connect(socket_.get(), &QTcpSocket::connected, [this] {
        connected_ = true;
        listener_.OnSocketConnected();
    });
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { ReadAll(); });
    QObject::connect(socket_.get(), &QTcpSocket::disconnected, [this] {
        if (!connected_)
            return;
        // Bytes that came in with the close are still handled, in order, before the close itself.
        ReadAll();
        connected_ = false;
        listener_.OnSocketClosed();
    });
    QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError error) {
        // The peer closing an established connection is the closed notification, not an error.
        if (error == QAbstractSocket::RemoteHostClosedError && connected_)
            return;
        listener_.OnSocketError(KindOf(error), socket_->errorString().toStdString());
    });
}

QtSocket::~QtSocket()
{
    // Going away is not the peer closing: no notification may reach a listener that is being torn down.
    socket_->disconnect();
    socket_->abort();
}

void QtSocket::Connect(const std::string& host, int port)
{
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    connected_ = false;
    if (port < 1 || port > 65535) {
        // Reported like any other failed attempt, after the caller's handler has returned.
        QTimer::singleShot(0, socket_.get(), [this] {
            listener_.OnSocketError(SocketErrorKind::Other, InvalidPortMessage);
        });
        return;
    }
    socket_->connectToHost(QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size())),
                           static_cast<quint16>(port));
}

void QtSocket::Write(std::string_view bytes)
{
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void QtSocket::ReadAll()
{
    // Qt does not signal readyRead again for bytes that arrived while a handler of ours was still running
    // (a modal message box, for one), so keep reading until nothing is left.
    while (socket_->bytesAvailable() > 0) {
        const QByteArray bytes = socket_->readAll();
        listener_.OnSocketData(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
}

} // namespace veyra
