#include "net/QtSocket.h"

#include "net/ServerTrust.h"
#include "net/TlsSession.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/x509_vfy.h>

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

// OpenSSL's verification problems in Qt's terms, whose descriptions the player reads.
QSslError::SslError QtErrorOf(int code)
{
    switch (code) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        return QSslError::UnableToGetIssuerCertificate;
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        return QSslError::UnableToDecryptCertificateSignature;
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
        return QSslError::UnableToDecodeIssuerPublicKey;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        return QSslError::CertificateSignatureFailed;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QSslError::CertificateNotYetValid;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QSslError::CertificateExpired;
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        return QSslError::InvalidNotBeforeField;
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return QSslError::InvalidNotAfterField;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return QSslError::SelfSignedCertificate;
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QSslError::SelfSignedCertificateInChain;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        return QSslError::UnableToGetLocalIssuerCertificate;
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return QSslError::UnableToVerifyFirstCertificate;
    case X509_V_ERR_CERT_REVOKED:
        return QSslError::CertificateRevoked;
    case X509_V_ERR_INVALID_CA:
        return QSslError::InvalidCaCertificate;
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
        return QSslError::PathLengthExceeded;
    case X509_V_ERR_INVALID_PURPOSE:
        return QSslError::InvalidPurpose;
    case X509_V_ERR_CERT_UNTRUSTED:
        return QSslError::CertificateUntrusted;
    case X509_V_ERR_CERT_REJECTED:
        return QSslError::CertificateRejected;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QSslError::HostNameMismatch;
    default:
        return QSslError::UnspecifiedError;
    }
}

// The authorities the application trusts beyond the system's (Qt's default configuration holds them).
std::vector<std::string> ExtraAuthorities()
{
    std::vector<std::string> der;
    for (const QSslCertificate& c : QSslConfiguration::defaultConfiguration().caCertificates())
        der.push_back(c.toDer().toStdString());
    return der;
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
    : listener_(listener), trust_(trust), socket_(std::make_unique<QTcpSocket>()),
      handshakeTimer_(std::make_unique<QTimer>())
{
    handshakeTimer_->setSingleShot(true);
    QObject::connect(handshakeTimer_.get(), &QTimer::timeout, [this] { Refuse(HandshakeTimeoutMessage); });
    QObject::connect(socket_.get(), &QTcpSocket::connected, [this] {
        if (secure_) {
            StartHandshake();
            return;
        }
        connected_ = true;
        listener_.OnSocketConnected();
    });
    // Emitted for announcements during a nested event loop as well, which readyRead leaves out.
    QObject::connect(socket_.get(), &QTcpSocket::channelReadyRead, [this] { ReadArrivals(); });
    QObject::connect(socket_.get(), &QTcpSocket::disconnected, [this] {
        if (!connected_)
            return;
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

QtSocket::~QtSocket()
{
    // Going away is not the peer closing: no notification may reach a listener that is being torn down.
    handshakeTimer_->disconnect();
    socket_->disconnect();
    socket_->abort();
}

void QtSocket::Connect(const std::string& host, int port)
{
    ++attempt_;
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
    handshakeTimer_->stop();
    secure_ = trust_ != nullptr && trust_->Secure();
    tls_.reset();
    unsentBeforeAccepted_.clear();
    connected_ = false;
    refused_ = false;
    host_ = host;
    port_ = port;
    if (port < 1 || port > 65535) {
        // Reported like any other failed attempt, after the caller's handler has returned.
        Refuse(InvalidPortMessage);
        return;
    }
    if (secure_) {
        const auto pin = NormalizeFingerprint(trust_->PinnedFingerprint());
        if (!pin) {
            Refuse(BadFingerprintMessage);
            return;
        }
        pin_ = *pin;
    }
    // Unbuffered: Qt leaves what arrives in the system until ReadArrivals takes it. Buffered, it would ask
    // the system how much has come and copy that into a buffer of its own before we copy it out again:
    // a system call and a copy more for every arrival.
    socket_->connectToHost(QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size())),
                           static_cast<quint16>(port), QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void QtSocket::Abort()
{
    if (connected_)
        return;
    ++attempt_;
    refused_ = true;
    handshakeTimer_->stop();
    socket_->abort();
    tls_.reset();
    unsentBeforeAccepted_.clear();
}

void QtSocket::StartHandshake()
{
    handshakeTimer_->start(handshakeTimeoutMs_);
    tls_ = std::make_shared<TlsSession>(host_, ExtraAuthorities());
    tls_->Start();
    SendTlsOutgoing(*tls_);
    if (tls_->Current() == TlsSession::State::Failed)
        Refuse(tls_->Error() + ".");
}

void QtSocket::SendTlsOutgoing(TlsSession& session)
{
    if (session.Outgoing().empty())
        return;
    SendRaw(session.Outgoing());
    session.Outgoing().clear();
}

void QtSocket::ReceiveTls(char* buffer, std::size_t count)
{
    const std::shared_ptr<TlsSession> session = tls_;
    if (!session || refused_)
        return;
    session->Receive(std::string_view(buffer, count));
    SendTlsOutgoing(*session);
    if (session->Current() == TlsSession::State::Failed) {
        Refuse(session->Error() + ".");
        return;
    }
    if (session->Current() == TlsSession::State::Handshaking)
        return;
    if (session->Current() == TlsSession::State::Handshaken) {
        JudgeServer(*session);
        if (session->Current() != TlsSession::State::Accepted)
            return;
    }
    // The raw bytes are inside the session now, so the same buffer takes what they decrypt to. A new
    // attempt made while a handler runs ends this one.
    while (tls_ == session && connected_) {
        const std::size_t n = session->Read(buffer, ReadChunkBytes);
        SendTlsOutgoing(*session);
        if (n == 0)
            break;
        listener_.OnSocketData(std::string_view(buffer, n));
    }
    // A broken record ends the connection, as the server closing it would, once the player has read why:
    // what it would have carried cannot be known.
    if (tls_ == session && session->Current() == TlsSession::State::Failed) {
        refused_ = true;
        QTimer::singleShot(0, socket_.get(), [this, session] {
            if (tls_ != session)
                return;
            const bool wasConnected = connected_;
            connected_ = false; // the abort's own close notification is this one
            socket_->abort();
            listener_.OnSocketError(SocketErrorKind::Other, session->Error() + ".");
            // Unless the player has connected again meanwhile.
            if (wasConnected && tls_ == session)
                listener_.OnSocketClosed();
        });
    }
}

void QtSocket::JudgeServer(TlsSession& session)
{
    if (session.Problems().empty()) {
        AcceptServer();
        return;
    }
    // The authorities did not vouch for this certificate and host name.
    const QSslCertificate certificate(QByteArray::fromStdString(session.PeerCertificate()), QSsl::Der);
    QList<QSslError> errors;
    for (const CertificateProblem& p : session.Problems())
        errors.append(QSslError(QtErrorOf(p.code), certificate));
    if (certificate.isNull()) {
        Refuse(Describe(errors));
        return;
    }
    const std::string fingerprint = certificate.digest(QCryptographicHash::Sha256).toHex().toStdString();
    if (!pin_.empty()) {
        if (fingerprint == pin_)
            AcceptServer();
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
    QTimer::singleShot(0, socket_.get(), [this, fingerprint, attempt = attempt_] {
        if (attempt == attempt_)
            AskThePlayer(fingerprint);
    });
}

void QtSocket::AcceptServer()
{
    handshakeTimer_->stop();
    tls_->Accept();
    connected_ = true;
    if (!unsentBeforeAccepted_.empty()) {
        const std::string unsent = std::move(unsentBeforeAccepted_);
        unsentBeforeAccepted_.clear();
        Write(unsent);
    }
    listener_.OnSocketConnected();
}

void QtSocket::AskThePlayer(const std::string& fingerprint)
{
    socket_->abort();
    tls_.reset();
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
    QTimer::singleShot(0, socket_.get(), [this, message, attempt = attempt_] {
        if (attempt != attempt_)
            return;
        socket_->abort();
        tls_.reset();
        listener_.OnSocketError(SocketErrorKind::Other, message);
    });
}

void QtSocket::Write(std::string_view bytes)
{
    if (!secure_) {
        SendRaw(bytes);
        return;
    }
    // Nothing of the game's leaves before the server has been accepted.
    if (!tls_ || tls_->Current() != TlsSession::State::Accepted) {
        unsentBeforeAccepted_.append(bytes);
        return;
    }
    if (tls_->Send(bytes))
        SendTlsOutgoing(*tls_);
}

void QtSocket::SendRaw(std::string_view bytes)
{
    // With nothing of ours still queued, the bytes go to the system at once. Qt would queue them, arm
    // its write notification and send them on the event loop's next pass: for an answer the server
    // waits for (each map cell's "RNT") that is a second pass and three more system calls each time.
    // Whatever the system does not take now (a full send buffer, an error) goes to Qt after them, which
    // keeps the order and leaves waiting for room and reporting errors to Qt as before.
    if (socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesToWrite() == 0) {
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
}

std::string QtSocket::Encryption() const
{
    if (!tls_ || tls_->Current() != TlsSession::State::Accepted)
        return {};
    return tls_->Protocol();
}

void QtSocket::ReadArrivals()
{
    // Qt announces an arrival once and then holds its read notification back until a read. An
    // announcement that comes while a handler of ours runs a nested event loop (a modal message box) is
    // noted here and read once the handler has returned, in order after what it is handling. One read of
    // at most one buffer per announcement: whatever else has come wakes the event loop again, so a server
    // that sends without pause cannot keep the window from being drawn, and the rest waits in the
    // system's buffer, which makes the server wait in turn.
    if (reading_) {
        notifiedWhileReading_ = true;
        return;
    }
    if (!readBuffer_)
        readBuffer_ = std::make_unique_for_overwrite<char[]>(ReadChunkBytes);
    reading_ = true;
    do {
        notifiedWhileReading_ = false;
        const qint64 count = socket_->read(readBuffer_.get(), ReadChunkBytes);
        if (count < 0) {
            reading_ = false;
            EndConnection();
            return;
        }
        if (count > 0 && secure_)
            ReceiveTls(readBuffer_.get(), static_cast<std::size_t>(count));
        else if (count > 0)
            listener_.OnSocketData(std::string_view(readBuffer_.get(), static_cast<std::size_t>(count)));
        // A handler that connected again, or an attempt refused meanwhile, is done with these.
    } while (notifiedWhileReading_ && !refused_ && socket_->state() == QAbstractSocket::ConnectedState);
    reading_ = false;
}

void QtSocket::EndConnection()
{
    // Unbuffered, Qt lets the connection go without its signals when a read finds it closed or broken;
    // the notifications its own path would give are given here, the peer closing an established
    // connection being no error.
    const QAbstractSocket::SocketError error = socket_->error();
    const std::string description = socket_->errorString().toStdString();
    socket_->abort();
    if (refused_)
        return;
    if (!connected_) {
        // Closed during the TLS handshake.
        handshakeTimer_->stop();
        listener_.OnSocketError(KindOf(error), description);
        return;
    }
    if (error != QAbstractSocket::RemoteHostClosedError)
        listener_.OnSocketError(KindOf(error), description);
    // The error's handler may have connected again.
    if (!connected_)
        return;
    connected_ = false;
    listener_.OnSocketClosed();
}

} // namespace veyra
