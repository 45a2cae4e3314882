#include "app/Startup.h"

#include "app/Client.h"
#include "app/MainLoop.h"
#include "app/QtLoopHost.h"
#include "audio/Music.h"
#include "audio/SdlAudio.h"
#include "shell/Ini.h"
#include "ui/frmSplash.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

namespace veyra {
namespace {

const QString ProgramTitle = QStringLiteral("Veyra");

void CheckScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->size() * screen->devicePixelRatio();
    if (ScreenIsLargeEnough(size.width(), size.height(), screen->depth()))
        return;
    QMessageBox::StandardButton answer;
    do {
        answer = QMessageBox::warning(nullptr, ProgramTitle,
                                      QStringLiteral("WARNING: Veyra should only run in a 800 by 600 or higher "
                                                     "screen resolution and in a 16bit or higher color mode."),
                                      QMessageBox::Ok);
    } while (answer != QMessageBox::Ok);
}

// Stands in for the connect dialog until the real one is wired in: closing it ends the client.
class ConnectPlaceholder : public QWidget {
public:
    explicit ConnectPlaceholder(Client& client) : client_(client)
    {
        setWindowTitle(QStringLiteral("Connect to Veyra"));
        setFixedSize(281, 282);
        setStyleSheet(QStringLiteral("background: black;"));
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        client_.ClientRunning = false;
        QWidget::closeEvent(event);
    }

private:
    Client& client_;
};

} // namespace

bool ScreenIsLargeEnough(int width, int height, int depth)
{
    return width >= 800 && height >= 600 && depth >= 16;
}

int RunClient(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramTitle);
    QApplication::setQuitOnLastWindowClosed(false); // the main loop decides when the client ends

    // 1. Shared state.
    Client client;
    client.AppFolder = ApplicationFolder();
    client.ClientRunning = true;

    // 2. Screen check; start-up continues either way.
    CheckScreen();

    // 3. Splash, painted at once.
    QPointer<frmSplash> splash = new frmSplash(VersionMajor, VersionMinor, VersionRevision);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    // 4, 5. Settings and the sound index.
    const std::string iniPath = client.AppFolder + "Veyra.ini";
    if (FileExists(iniPath, false))
        ReadSettings(client.settings, iniPath);
    else
        client.settings.ServerPort = 7777;
    ReadSoundIndex(client.settings, client.AppFolder, client.AppFolder + "Sound.dat");

    // 6. The main window is created hidden here; the wave device opens with it.
    QtLoopHost host;

    OpenWaveDevice(client.audio);

    // 7. First music (mode 1, pieces 1, 1, 1) unless music is off. The MIDI player reports its state
    // once a second; the end of a piece chooses the next one.
    StartMusic(client.audio, client.settings);
    QTimer musicStatus;
    QObject::connect(&musicStatus, &QTimer::timeout, [&client] { MusicStatusTick(client.audio, client.settings); });
    musicStatus.start(1000);

    // 8. Graphics: a failure goes straight to shutdown.
    const bool graphicsStarted = true;

    QPointer<QWidget> connectDialog;
    if (graphicsStarted) {
        // 9, 10. Map index and the maps folder (one level).
        ReadMapIndex(client.settings, client.AppFolder, client.AppFolder + "Map.dat");
        if (!FileExists(client.settings.MapsFolder, true))
            ::mkdir(client.settings.MapsFolder.c_str(), 0755);

        // 11. Splash away.  12. Connect dialog.  13. The loop.
        delete splash;
        connectDialog = new ConnectPlaceholder(client);
        connectDialog->setAttribute(Qt::WA_DeleteOnClose);
        connectDialog->show();
        RunMainLoop(client, host);
    }

    // Shutdown: graphics, sound, then every window in order; a window already gone is skipped.
    CloseWaveDevice(client.audio);
    for (QPointer<QWidget>* window : {&connectDialog})
        delete window->data();
    delete splash;
    delete host.mainWindow.data();
    return 0;
}

} // namespace veyra
