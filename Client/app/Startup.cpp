#include "app/Startup.h"

#include "app/Client.h"
#include "app/FirstPaint.h"
#include "app/MainLoop.h"
#include "app/QtLoopHost.h"
#include "app/WorldHooks.h"
#include "audio/Music.h"
#include "audio/SdlAudio.h"
#include "audio/Sound.h"
#include "net/Commands.h"
#include "net/QtPlatform.h"
#include "net/QtSocket.h"
#include "net/Session.h"
#include "shell/Ini.h"
#include "ui/FrmMain.h"
#include "ui/PasswordStore.h"
#include "ui/TrustQuestion.h"
#include "ui/WidgetUi.h"
#include "ui/frmAbout.h"
#include "ui/frmArena.h"
#include "ui/frmCon.h"
#include "ui/frmMOTD.h"
#include "ui/frmMerchant.h"
#include "ui/frmNewChar.h"
#include "ui/frmSound.h"
#include "ui/frmSplash.h"
#include "ui/FrmMainKeys.h"
#include "ui/MapView.h"
#include "ui/PlayerPanels.h"
#include "world/Scene.h"

#include <QApplication>
#include <QIcon>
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
    // Every window shows the game's icon, which the demo data writes into the folder.
    QApplication::setWindowIcon(QIcon(QString::fromStdString(client.AppFolder + "Veyra.png")));

    // 2. Screen check; start-up continues either way.
    CheckScreen();

    // 3. Splash, painted at once.
    QPointer<frmSplash> splash = new frmSplash(VersionMajor, VersionMinor, VersionRevision);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    // 4, 5. Settings and the sound index.
    const std::string iniPath = client.AppFolder + "Veyra.ini";
    ReadStartupSettings(client.settings, iniPath);
    ReadSoundIndex(client.settings, client.AppFolder, client.AppFolder + "Sound.dat");
    // The password is remembered in the desktop's secret store; asked for once the dialog exists (below).
    KeychainPasswordStore passwords;

    // 6. The main window is created hidden here; the wave device opens with it.
    QtLoopHost host;
    WidgetUi ui;
    ProtocolContext protocol;
    protocol.connection = &client.connection;
    protocol.protocol = &client.protocol;
    protocol.settings = &client.settings;
    protocol.ui = &ui;
    protocol.world = client.world.get();
    protocol.player = &client.player;
    protocol.audio = &client.audio;
    protocol.clientRunning = &client.ClientRunning;
    protocol.inGame = &client.InGame;
    protocol.appFolder = client.AppFolder;
    protocol.version = {VersionMajor, VersionMinor, VersionRevision};
    protocol.startProgram = StartProgramDetached;
    ProtocolSession session(protocol);
    SettingsTrust trust(client.settings, iniPath);
    QtSocket socket(session, &trust);
    client.connection.Socket = &socket;

    QPointer<FrmMain> mainWindow = new FrmMain(
        FrmMainContext{&client.connection, [&client] { return static_cast<int>(client.world->FramesPerSecond); }});
    host.mainWindow = mainWindow.data();
    QObject::connect(mainWindow->HexEngineTimer, &QTimer::timeout, [&client] { CountFramesPerSecond(*client.world); });
    // Frees the slots of finished sounds (without it, sounds stop after the eighth) and plays the
    // place's ambient sounds.
    QObject::connect(mainWindow->MainTimer, &QTimer::timeout, [&client] { AmbientTick(client.audio, client.settings); });
    host.renderFrame = [&client, &mainWindow] {
        RenderFrame(*client.world, *client.graphics);
        if (mainWindow)
            mainWindow->MainView->Present(client.graphics->View);
    };
    host.pollMoveKeys = [&client] { PollMoveKeysAndSend(client); };
    host.sendPositionRequest = [&client] { SendData(client.connection, PositionRequestCommand()); };
    mainWindow->onCloseRequest = [&client] { return MainWindowCloseRequest(client); };
    MotdWindow motd(client.protocol.MOTDText, mainWindow);
    QPointer<frmAbout> about;
    QPointer<frmSound> sound;
    mainWindow->onMotdMenu = [&motd] { motd.Show(); };
    mainWindow->onAboutMenu = [&about, &mainWindow] { ShowAbout(about, mainWindow); };
    mainWindow->onSoundMenu = [&] {
        if (sound.isNull())
            sound = new frmSound(client.audio, client.settings, iniPath, mainWindow);
        sound->show();
        sound->raise();
    };
    mainWindow->SetFrontDialog(FrontDialog::frmAbout, [&about] { return about.data(); });
    mainWindow->SetFrontDialog(FrontDialog::frmMOTD, [&motd] { return motd.Form(); });
    mainWindow->SetFrontDialog(FrontDialog::frmSound, [&sound] { return sound.data(); });

    ConnectWindow* connectWindow = nullptr;
    NewCharWindow newChar(NewCharContext{&protocol, client.world.get(), client.graphics.get(), [&connectWindow] {
                                             if (connectWindow != nullptr)
                                                 connectWindow->Show();
                                         }});
    ConnectWindow connectDialog(ConnectDialogContext{&protocol, &passwords, iniPath, [&newChar] { newChar.Show(); }});
    connectWindow = &connectDialog;
    // A password left in the settings file moves to the store and leaves the file once the store holds
    // it; otherwise the store's password fills the dialog's box when it arrives. Nothing waits for it.
    LoadRememberedPassword(client.settings, passwords, iniPath,
                           [&connectDialog] { connectDialog.ShowRememberedPassword(); });
    ui.main = mainWindow;
    ui.connect = &connectDialog;
    ui.newChar = &newChar;
    ui.motd = &motd;

    // The player's panels and the main window's keyboard and mouse. The movement keys' presses and
    // releases fill the table that the loop polls once per drawn frame.
    PlayerPanels playerPanels(
        *mainWindow, PlayerUiContext{&client.connection, &client.player, client.world.get(), client.graphics.get()},
        [&client](int keyCode, bool down) { SetMoveKeyHeld(client.moveKeys, keyCode, down); });
    host.drawObjectPreview = [&playerPanels] { playerPanels.DrawObjectPreview(); };
    ui.player = &playerPanels;

    // The merchant and arena windows, loaded when the server first opens or fills them.
    MerchantWindow merchant(client.connection, client.player.Inventory, mainWindow);
    ArenaWindow arena(protocol, mainWindow);
    ui.merchant = &merchant;
    ui.arena = &arena;
    mainWindow->SetFrontDialog(FrontDialog::frmArena, [&arena]() -> QWidget* { return arena.Form(); });
    mainWindow->SetFrontDialog(FrontDialog::frmMerchant, [&merchant]() -> QWidget* { return merchant.Form(); });
    playerPanels.inventory->WriteSellEntry = [&merchant](int slot, const std::string& label) {
        merchant.UpdateSellEntry(slot, label);
    };

    OpenWaveDevice(client.audio);

    // 7. First music (mode 1, pieces 1, 1, 1) unless music is off. The player reads its sound font on a
    // thread of its own, so this returns at once; the piece starts when the font is in. The MIDI player
    // reports its state once a second; the end of a piece chooses the next one.
    StartMusic(client.audio, client.settings);
    QTimer musicStatus;
    QObject::connect(&musicStatus, &QTimer::timeout, [&client] { MusicStatusTick(client.audio, client.settings); });
    musicStatus.start(1000);

    // 8. Graphics: the Grh index, whose failure shows why and goes straight to shutdown. The sheets are
    // loaded once the connect dialog is on the screen (below).
    const GraphicsStart graphicsStart = OpenGraphics(*client.world, *client.graphics, client.AppFolder);
    if (!graphicsStart.Ok)
        ShowPlainMessageBox(nullptr, graphicsStart.Message);
    const bool graphicsStarted = graphicsStart.Ok;

    if (graphicsStarted) {
        // 9, 10. Map index and the maps folder (one level).
        ReadMapIndex(client.settings, client.AppFolder, client.AppFolder + "Map.dat");
        if (!FileExists(client.settings.MapsFolder, true))
            ::mkdir(client.settings.MapsFolder.c_str(), 0755);

        // 11. Splash away.  12. Connect dialog.
        delete splash;
        connectDialog.Show();

        // Reading the bitmap sheets takes longer than the rest of start-up together, and the dialog does
        // not need them, so they wait until it is painted. The player's input is not delivered in
        // between: nothing can draw early.
        WaitForFirstPaint(connectDialog.Form(), std::chrono::seconds(2));
        LoadGraphicsSheets(*client.world, *client.graphics, client.AppFolder);

        // 13. The loop.
        RunMainLoop(client, host);
    }

    // Shutdown: graphics, sound, then every window in order; a window already gone is skipped.
    ReleaseGraphics(*client.graphics);
    CloseWaveDevice(client.audio);
    connectDialog.Unload();
    if (about)
        about->close();
    newChar.Unload();
    delete splash;
    motd.Unload();
    if (sound)
        sound->close();
    arena.Unload();
    merchant.Unload();
    // Closing would only ask again: ClientRunning is false by now, so the close goes ahead.
    delete mainWindow.data();
    client.connection.Socket = nullptr;
    return 0;
}

} // namespace veyra
