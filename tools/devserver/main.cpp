// veyra-devserver: the demo game server for playing and testing the client on this machine.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>

#include "devserver/Certificate.h"
#include "devserver/DataFolder.h"
#include "devserver/Database.h"
#include "devserver/Game.h"
#include "devserver/Server.h"
#include "devserver/WorldData.h"

namespace {

// The signal handler only stores into this flag; the 100 ms timer in main reads it and ends the
// event loop from ordinary code, so no Qt call is made inside a signal handler.
std::atomic<bool> stopRequested{false};

// Installed for SIGINT and SIGTERM below; it only sets the flag, and the real shutdown happens in
// main after app.exec() returns.
void RequestStop(int)
{
    stopRequested = true;
}

// Every log line goes to stderr with the program's prefix, and std::endl flushes it so each line
// shows at once; this one function is handed as the log callback to the world loader, the
// database, the game and the server.
void LogLine(const std::string& text)
{
    std::cerr << "veyra-devserver: " << text << std::endl;
}

// The server side of TLS from the PEM pair: the certificate chain as given, the key of whichever kind it is.
std::optional<QSslConfiguration> TlsConfiguration(const veyra::devserver::CertificateAndKey& pair)
{
    // PEM text may hold several certificates; they are kept in the order given as the local chain,
    // so the server's own certificate has to be the first one in the file.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(QByteArray::fromStdString(pair.certificate));
    QSslKey key;
    // The PEM pair does not say which algorithm the key uses, so EC, RSA and DSA are tried in that
    // order and the first non-null key is kept; if none parses, key stays null.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        key = QSslKey(QByteArray::fromStdString(pair.key), algorithm);
        if (!key.isNull())
            break;
    }
    // A certificate that yields no entries or a key that no algorithm accepts gives nullopt, which
    // main reports as Qt being unable to use the pair.
    if (chain.isEmpty() || key.isNull())
        return std::nullopt;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients prove who they are by their login
    return config;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("veyra-devserver");

    QCommandLineParser parser;
    parser.setApplicationDescription("The Veyra demo game server. Listens on 127.0.0.1 only.");
    parser.addHelpOption();
    QCommandLineOption portOption("port", "TCP port to listen on (default 7777; 0 picks a free port).", "port", "7777");
    QCommandLineOption dataOption("data",
                                  "Data folder with World.ini and Maps/ (default: the build's game/server folder; "
                                  "installed: the player's copy of the installed world, $XDG_DATA_HOME/veyra/server).",
                                  "folder");
    QCommandLineOption tickOption("tick", "Milliseconds between world updates (default 1000).", "ms", "1000");
    QCommandLineOption updateUrlOption("update-url", "Tell every player after login to run the updater with this address.", "url");
    QCommandLineOption updateNoticeOption("update-notice", "The notice that goes with --update-url.", "text");
    QCommandLineOption tlsOption("tls", "Serve TLS only. Without --tls-cert and --tls-key, a self-signed certificate is "
                                        "made in the data folder on first start. Prints the certificate's fingerprint.");
    QCommandLineOption tlsCertOption("tls-cert", "PEM certificate (the server's first, then its chain) for --tls.", "file");
    QCommandLineOption tlsKeyOption("tls-key", "PEM private key of --tls-cert, without a pass phrase.", "file");
    parser.addOption(tlsOption);
    parser.addOption(tlsCertOption);
    parser.addOption(tlsKeyOption);
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.addOption(tickOption);
    QCommandLineOption idleOption("idle-minutes", "Log out a player idle in the world this long (default 30).",
                                  "minutes", "30");
    QCommandLineOption attemptsOption("login-attempts", "Logins and new characters per address, name and minute (default 5).",
                                      "count", "5");
    parser.addOption(updateUrlOption);
    parser.addOption(updateNoticeOption);
    parser.addOption(idleOption);
    parser.addOption(attemptsOption);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "veyra-devserver: unexpected argument %s\n%s", qPrintable(parser.positionalArguments().first()),
                     qPrintable(parser.helpText()));
        return 2;
    }
    bool portOk = false;
    // toUInt and toInt leave their ok flag false on text that is not a number; the check below
    // then bounds the values: port 0 to 65535 (0 lets the system pick), tick at least 10 ms, idle
    // 1 to 7*24*60 = 10080 minutes, attempts 1 to 100000.
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool tickOk = false;
    const int tick = parser.value(tickOption).toInt(&tickOk);
    bool idleOk = false;
    const int idleMinutes = parser.value(idleOption).toInt(&idleOk);
    bool attemptsOk = false;
    const int attempts = parser.value(attemptsOption).toInt(&attemptsOk);
    if (!portOk || port > 65535 || !tickOk || tick < 10 || !idleOk || idleMinutes < 1 || idleMinutes > 7 * 24 * 60 ||
        !attemptsOk || attempts < 1 || attempts > 100000) {
        std::fprintf(stderr, "veyra-devserver: bad --port, --tick, --idle-minutes or --login-attempts value\n%s",
                     qPrintable(parser.helpText()));
        return 2;
    }
    // A certificate without its key, a key without its certificate, or either of them without
    // --tls is refused; --tls on its own is allowed.
    if (parser.isSet(tlsCertOption) != parser.isSet(tlsKeyOption) ||
        (parser.isSet(tlsCertOption) && !parser.isSet(tlsOption))) {
        std::fprintf(stderr, "veyra-devserver: --tls-cert and --tls-key go together, with --tls\n");
        return 2;
    }
    veyra::devserver::GameOptions options;
    options.updateUrl = parser.value(updateUrlOption).toStdString();
    options.updateNotice = parser.value(updateNoticeOption).toStdString();
    options.idleMinutes = idleMinutes;
    options.loginAttemptsPerMinute = attempts;
    // Both travel in one message whose fields are split at '~'.
    if (veyra::devserver::CleanText(options.updateUrl, 250) != options.updateUrl ||
        veyra::devserver::CleanText(options.updateNotice, 250) != options.updateNotice) {
        // CleanText with a limit of 250 must hand the text back unchanged, so any text it would
        // alter is refused here rather than sent altered.
        std::fprintf(stderr, "veyra-devserver: --update-url and --update-notice take printable text without '~'\n");
        return 2;
    }

    std::string error;
    // When --data is not given the value is empty, and the folder found next to the binary
    // replaces it.
    std::string folder = QDir::cleanPath(parser.value(dataOption)).toStdString();
    if (!parser.isSet(dataOption)) {
        // The build's folder is found relative to the binary, so that a moved build folder still finds its data.
        const std::optional<std::string> found = veyra::devserver::DefaultDataFolder(
            QCoreApplication::applicationDirPath().toStdString(), VEYRA_DEVSERVER_DATA_RELATIVE, error);
        if (!found) {
            LogLine("cannot start: " + error);
            return 1;
        }
        folder = *found;
    }
    auto world = veyra::devserver::LoadWorld(folder, LogLine, error);
    if (!world) {
        LogLine("cannot start: " + error);
        return 1;
    }
    // One server per data folder: two would each keep their own copy of the ground and of who is online.
    QLockFile folderLock(QString::fromStdString(folder + "/Server.lock"));
    // A stale lock time of 0 turns off age-based staleness, so a lock left behind counts as stale
    // only when its owning process is gone; tryLock(0) returns at once instead of waiting.
    folderLock.setStaleLockTime(0);
    if (!folderLock.tryLock(0)) {
        LogLine("cannot start: another server uses " + folder);
        return 1;
    }
    // folderLock lives until main returns, so the folder stays locked through the whole shutdown
    // below.
    veyra::devserver::Database db(LogLine);
    if (!db.Open(folder + "/" + veyra::devserver::DatabaseFileName)) {
        LogLine("cannot start: the database cannot be used");
        return 1;
    }
    // An empty optional means nothing was imported, and then nothing is logged.
    if (const auto imported = db.ImportAccountsText(folder + "/Accounts.txt"))
        LogLine("imported " + std::to_string(*imported) + " accounts from Accounts.txt; the file was renamed, not deleted");
    // Counted before the world is moved into Game, because *world is left moved-from after that
    // line.
    const std::size_t mapCount = world->maps.size();
    veyra::devserver::Game game(std::move(*world), db, veyra::DefaultRandomSource(), LogLine, options);
    veyra::devserver::Server server(game, LogLine);
    server.SetTickInterval(tick);
    if (parser.isSet(tlsOption)) {
        const auto pair = veyra::devserver::LoadServerCertificate(folder, parser.value(tlsCertOption).toStdString(),
                                                                  parser.value(tlsKeyOption).toStdString(), LogLine, error);
        // When the pair cannot be loaded, error holds the reason; when it loads but Qt rejects it,
        // a fixed message is used instead.
        const auto config = pair ? TlsConfiguration(*pair) : std::nullopt;
        if (!config) {
            LogLine("cannot start TLS: " + (pair ? std::string("Qt cannot use the certificate or key") : error));
            return 1;
        }
        server.UseTls(*config);
        LogLine("TLS certificate SHA-256 fingerprint " +
                veyra::devserver::CertificateFingerprint(pair->certificate).value_or("(unknown)"));
    }
    // With port 0 the system chooses one, and server.Port() in the next message reports the port
    // actually bound.
    if (!server.Listen(static_cast<quint16>(port))) {
        LogLine("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + server.ErrorText().toStdString());
        return 1;
    }
    LogLine("listening on 127.0.0.1:" + std::to_string(server.Port()) + (parser.isSet(tlsOption) ? " (TLS)" : "") +
            " with " + std::to_string(mapCount) + " maps and " + std::to_string(db.AccountCount()) + " accounts from " +
            folder);

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    QTimer stopPoll;
    // Runs on the event loop every 100 ms, so a signal ends app.exec() within about that long.
    QObject::connect(&stopPoll, &QTimer::timeout, &app, [&] {
        if (stopRequested)
            app.quit();
    });
    stopPoll.start(100);
    const int code = app.exec();
    // After the loop ends, pending game work is finished first, then the game is shut down, and
    // only then is the server closed.
    game.FinishPendingWork();
    game.Shutdown();
    server.Close(2000);
    LogLine("stopped");
    return code;
}
