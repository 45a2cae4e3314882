#include "net/QtSocket.h"

#include "net/ServerTrust.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <sys/socket.h>

#include <cerrno>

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

// Problems that only say no trusted authority vouches for the certificate. A certificate nobody vouches
// for names whatever host its maker chose, so its host name says nothing either.
bool OnlyUnknownIssuer(const QList<QSslError>& errors)
{
    bool unknownIssuer = false;
    for (const QSslError& e : errors) {
        switch (e.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            unknownIssuer = true;
            break;
        case QSslError::HostNameMismatch:
            break;
        default:
            return false;
        }
    }
    return unknownIssuer;
}

std::string Describe(const QList<QSslError>& errors)
{
    std::string text;
    for (const QSslError& e : errors)
        text += (text.empty() ? "" : " ") + e.errorString().toStdString() + ".";
    return text;
}

} // namespace

QtSocket::QtSocket(SocketListener& listener, ServerTrust* trust)
    : listener_(listener), trust_(trust), handshakeTimer_(std::make_unique<QTimer>())
{
    handshakeTimer_->setSingleShot(true);
    QObject::connect(handshakeTimer_.get(), &QTimer::timeout, [this] { Refuse(HandshakeTimeoutMessage); });
    MakeSocket(false);
}

QtSocket::~QtSocket()
{
    // Going away is not the peer closing: no notification may reach a listener that is being torn down.
    handshakeTimer_->disconnect();
    socket_->disconnect();
    socket_->abort();
}

void QtSocket::MakeSocket(bool secure)
{
    // Plain TCP keeps Qt's plain socket: a TLS socket in plain mode relays every byte through one more.
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
        socket_.release()->deleteLater(); // this may run inside one of its own notifications
    }
    ssl_ = secure ? new QSslSocket : nullptr;
    socket_.reset(secure ? ssl_ : new QTcpSocket);
    // Qt would otherwise take everything the system has received into its own buffer at once: a server
    // that sends faster than the handlers keep up would grow the client's memory without bound, and
    // every arrival would be cut into messages all at once. The rest waits in the system's buffer,
    // which makes the server wait in turn.
    socket_->setReadBufferSize(ReadChunkBytes);
    QObject::connect(socket_.get(), &QTcpSocket::connected, [this] {
        if (ssl_ != nullptr) {
            handshakeTimer_->start(handshakeTimeoutMs_);
            return;
        }
        connected_ = true;
        listener_.OnSocketConnected();
    });
    if (ssl_ != nullptr) {
        // Emitted only after the certificate was accepted, by the authorities or by OnSslErrors.
        QObject::connect(ssl_, &QSslSocket::encrypted, [this] {
            handshakeTimer_->stop();
            connected_ = true;
            listener_.OnSocketConnected();
        });
        QObject::connect(ssl_, &QSslSocket::sslErrors, [this](const QList<QSslError>& errors) { OnSslErrors(errors); });
    }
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
        if (refused_)
            return;
        // The peer closing an established connection is the closed notification, not an error.
        if (error == QAbstractSocket::RemoteHostClosedError && connected_)
            return;
        handshakeTimer_->stop();
        listener_.OnSocketError(KindOf(error), socket_->errorString().toStdString());
    });
}

void QtSocket::Connect(const std::string& host, int port)
{
    const bool secure = trust_ != nullptr && trust_->Secure();
    if (secure != (ssl_ != nullptr))
        MakeSocket(secure);
    else if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    handshakeTimer_->stop();
    connected_ = false;
    refused_ = false;
    host_ = host;
    port_ = port;
    if (port < 1 || port > 65535) {
        // Reported like any other failed attempt, after the caller's handler has returned.
        Refuse(InvalidPortMessage);
        return;
    }
    const QString hostName = QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size()));
    if (!secure) {
        socket_->connectToHost(hostName, static_cast<quint16>(port));
        return;
    }
    const auto pin = NormalizeFingerprint(trust_->PinnedFingerprint());
    if (!pin) {
        Refuse(BadFingerprintMessage);
        return;
    }
    if (!QSslSocket::supportsSsl()) {
        Refuse(NoTlsMessage);
        return;
    }
    pin_ = *pin;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    ssl_->setSslConfiguration(config);
    ssl_->connectToHostEncrypted(hostName, static_cast<quint16>(port));
}

void QtSocket::OnSslErrors(const QList<QSslError>& errors)
{
    // The authorities did not vouch for this certificate and host name. Not ignoring the errors makes
    // Qt end the handshake before a byte of ours is sent.
    const QSslCertificate certificate = ssl_->peerCertificate();
    if (certificate.isNull()) {
        Refuse(Describe(errors));
        return;
    }
    const std::string fingerprint = certificate.digest(QCryptographicHash::Sha256).toHex().toStdString();
    if (!pin_.empty()) {
        if (fingerprint == pin_)
            ssl_->ignoreSslErrors();
        else
            Refuse(CertificateChangedMessage);
        return;
    }
    if (!OnlyUnknownIssuer(errors)) {
        // Vouched for but wrong (another host's, expired, revoked): no question would make that right.
        Refuse("The server's certificate was refused: " + Describe(errors) + " Nothing was sent.");
        return;
    }
    refused_ = true;
    handshakeTimer_->stop();
    // The question waits for no handshake: this connection ends, and a yes connects again with the pin.
    QTimer::singleShot(0, socket_.get(), [this, fingerprint] { AskThePlayer(fingerprint); });
}

void QtSocket::AskThePlayer(const std::string& fingerprint)
{
    socket_->abort();
    if (!trust_->AskToTrust(host_, port_, fingerprint)) {
        listener_.OnSocketError(SocketErrorKind::Other, NotTrustedMessage);
        return;
    }
    trust_->Pin(fingerprint);
    Connect(host_, port_);
}

void QtSocket::Refuse(const std::string& message)
{
    refused_ = true;
    handshakeTimer_->stop();
    QTimer::singleShot(0, socket_.get(), [this, message] {
        socket_->abort();
        listener_.OnSocketError(SocketErrorKind::Other, message);
    });
}

void QtSocket::Write(std::string_view bytes)
{
    // Over plain TCP with nothing of ours still queued, the bytes go to the system at once. Qt would
    // queue them, arm its write notification and send them on the event loop's next pass: for an answer
    // the server waits for (each map cell's "RNT") that is a second pass and three more system calls each
    // time. Whatever the system does not take now (a full send buffer, an error) goes to Qt after them,
    // which keeps the order and leaves waiting for room and reporting errors to Qt as before.
    if (ssl_ == nullptr && socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesToWrite() == 0) {
        const qintptr fd = socket_->socketDescriptor();
        while (!bytes.empty()) {
            const ssize_t sent = ::send(static_cast<int>(fd), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                break;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        if (bytes.empty())
            return;
    }
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Over TLS, Qt would encrypt and send only after a detour through the event queue; a message here
    // is whole, so it may leave at once.
    if (ssl_ != nullptr)
        ssl_->flush();
}

std::string QtSocket::Encryption() const
{
    if (ssl_ == nullptr || !ssl_->isEncrypted())
        return {};
    switch (ssl_->sessionProtocol()) {
    case QSsl::TlsV1_2:
        return "TLS 1.2";
    case QSsl::TlsV1_3:
        return "TLS 1.3";
    default:
        return "TLS";
    }
}

void QtSocket::ReadAll()
{
    // Qt does not signal readyRead again for bytes that arrived while a handler of ours was still running
    // (a modal message box, for one), so keep reading until nothing is left. One buffer serves every
    // read; should this be entered again while a handler runs (Qt holds its read notification back
    // meanwhile, but a close may still come), the inner read takes a buffer of its own, as the outer
    // arrival is handled in place.
    while (socket_->bytesAvailable() > 0) {
        std::unique_ptr<char[]> buffer = TakeReadBuffer();
        const qint64 count = socket_->read(buffer.get(), ReadChunkBytes);
        if (count > 0)
            listener_.OnSocketData(std::string_view(buffer.get(), static_cast<std::size_t>(count)));
        spareReadBuffer_ = std::move(buffer);
        if (count <= 0)
            break;
    }
}

std::unique_ptr<char[]> QtSocket::TakeReadBuffer()
{
    if (spareReadBuffer_)
        return std::move(spareReadBuffer_);
    return std::make_unique_for_overwrite<char[]>(ReadChunkBytes);
}

} // namespace veyra
