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
#include "shell/Folders.h"
#include "shell/Ini.h"
#include "shell/Numbers.h"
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
#include "ui/KeyBindings.h"
#include "ui/MapView.h"
#include "ui/QuietWhenAway.h"
#include "ui/frmOptions.h"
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

namespace {

// 1. Shared state: the folders and the running flag. The data is read beside the program, or where it was
// installed; the player's folder starts with the default settings. The folders come first, before the
// application object, which reads the player's interface scale from the settings file they hold.
void ChooseFolders(Client& client)
{
    const ClientFolders folders = FindClientFolders(ApplicationFolder());
    PrepareWriteFolder(folders);
    client.AppFolder = folders.Read;
    client.WriteFolder = folders.Write;
}

// Every window shows the game's icon, which lies with the data.
void StartSharedState(Client& client)
{
    client.ClientRunning = true;
    QApplication::setWindowIcon(QIcon(QString::fromStdString(client.AppFolder + "Veyra.png")));
}

// The player's interface scale, which Qt takes from its environment when the application object is
// made; so a new choice shows at the next start. Automatic leaves the desktop's own scale.
void UseInterfaceScale(const std::string& iniPath)
{
    const int scale = ReadInterfaceScale(iniPath);
    if (scale == 0)
        return;
    // The scale chosen is the whole scale: the desktop's own factor is not applied on top of it.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale / 100.0));
}

// 3. The splash, painted at once.
QPointer<frmSplash> ShowSplash()
{
    QPointer<frmSplash> splash = new frmSplash(VersionMajor, VersionMinor, VersionRevision);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();
    return splash;
}

// 4, 5. Settings and the sound index.
void ReadSettings(Client& client, const std::string& iniPath)
{
    ReadStartupSettings(client.settings, iniPath);
    ReadSoundIndex(client.settings, client.AppFolder, client.AppFolder + "Sound.dat");
    // The effects' volume is the device's from the moment it opens.
    client.audio.EffectsVolume = client.settings.comforts.EffectsVolume;
}

ProtocolContext MakeProtocolContext(Client& client, ClientUi& ui)
{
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
    protocol.appFolder = client.WriteFolder;
    protocol.version = {VersionMajor, VersionMinor, VersionRevision};
    protocol.startProgram = StartProgramDetached;
    return protocol;
}

// 6. Everything the main loop drives: the connection's session, the main window (created hidden) with its
// menus, the dialogs, the player's panels and the trade windows. Members are built in this order and
// wired by the constructor; the wave device opens with them.
class ClientWindows {
public:
    ClientWindows(Client& client, const std::string& iniPath, QPointer<frmSplash> splash)
        : splash_(splash), client_(client), iniPath_(iniPath), protocol_(MakeProtocolContext(client, ui_)), session_(protocol_),
          trust_(client.settings, iniPath), socket_(session_, &trust_),
          mainWindow_(new FrmMain(FrmMainContext{&client.connection, [&client] {
              return static_cast<int>(client.world->FramesPerSecond);
          }})),
          motd_(client.protocol.MOTDText, mainWindow_),
          newChar_(NewCharContext{&protocol_, client.world.get(), client.graphics.get(), [this] { connect_.Show(); }}),
          connect_(ConnectDialogContext{&protocol_, &passwords_, iniPath, [this] { newChar_.Show(); }}),
          // The movement keys' presses and releases fill the table that the loop polls once per frame.
          playerPanels_(*mainWindow_,
                        PlayerUiContext{&client.connection, &client.player, client.world.get(), client.graphics.get()},
                        [&client](int keyCode, bool down) { SetMoveKeyHeld(client.moveKeys, keyCode, down); },
                        [&client](std::optional<QPoint> pointer) {
                            client.moveKeys.PointerHeld = pointer.has_value();
                            client.moveKeys.PointerX = pointer.value_or(QPoint()).x();
                            client.moveKeys.PointerY = pointer.value_or(QPoint()).y();
                        }),
          // The merchant and arena windows, loaded when the server first opens or fills them.
          merchant_(client.connection, client.player.Inventory, mainWindow_), arena_(protocol_, mainWindow_),
          quiet_(client.audio, client.settings.comforts)
    {
        client.connection.Socket = &socket_;
        WireLoopHost();
        WireMenus();
        WireRememberedPassword();
        WireTrade();
        WireComforts();
        ui_.main = mainWindow_;
        ui_.connect = &connect_;
        ui_.newChar = &newChar_;
        ui_.motd = &motd_;
        ui_.player = &playerPanels_;
        ui_.merchant = &merchant_;
        ui_.arena = &arena_;
        OpenWaveDevice(client.audio);
        quiet_.Update();
    }

    ClientWindows(const ClientWindows&) = delete;
    ClientWindows& operator=(const ClientWindows&) = delete;

    // Shutdown of the windows, in order; a window already gone (the splash, normally) is skipped.
    ~ClientWindows()
    {
        connect_.Unload();
        if (about_)
            about_->close();
        newChar_.Unload();
        delete splash_.data();
        motd_.Unload();
        if (sound_)
            sound_->close();
        if (options_)
            options_->close();
        SaveWindowPlace();
        arena_.Unload();
        merchant_.Unload();
        // Closing would only ask again: ClientRunning is false by now, so the close goes ahead.
        delete mainWindow_.data();
        client_.connection.Socket = nullptr;
    }

    // At the client's end, while the windows can still paint (the wait lets paints through): the secret
    // store's jobs still under way get their time to answer.
    void FinishPasswordJobs() { passwords_.Finish(); }

    // 12. The connect dialog; the loop's player input waits until it is painted.
    ConnectWindow& ConnectDialog() { return connect_; }
    QtLoopHost& Host() { return host_; }

    // 11. The splash goes.
    void CloseSplash() { delete splash_.data(); }

private:
    // The frame, the movement keys and the position request; the frame counter and the sound slots.
    void WireLoopHost()
    {
        Client& client = client_;
        host_.mainWindow = mainWindow_.data();
        QObject::connect(mainWindow_->HexEngineTimer, &QTimer::timeout,
                         [&client] { CountFramesPerSecond(*client.world); });
        // Frees the slots of finished sounds (without it, sounds stop after the eighth) and plays the
        // place's ambient sounds.
        QObject::connect(mainWindow_->MainTimer, &QTimer::timeout,
                         [&client] { AmbientTick(client.audio, client.settings); });
        host_.renderFrame = [this] {
            RenderFrame(*client_.world, *client_.graphics);
            if (mainWindow_)
                mainWindow_->MainView->Present(client_.graphics->BackBuffer, client_.graphics->ViewX,
                                                client_.graphics->ViewY);
        };
        host_.pollMoveKeys = [&client] { PollMoveKeysAndSend(client); };
        host_.sendPositionRequest = [&client] { SendData(client.connection, PositionRequestCommand()); };
        host_.drawObjectPreview = [this] { playerPanels_.DrawObjectPreview(); };
        mainWindow_->onCloseRequest = [&client] { return MainWindowCloseRequest(client); };
    }

    // The View and Options menus, and which dialog stands in front of the main window.
    void WireMenus()
    {
        mainWindow_->onMotdMenu = [this] { motd_.Show(); };
        mainWindow_->onAboutMenu = [this] { ShowAbout(about_, mainWindow_); };
        mainWindow_->onSoundMenu = [this] {
            if (sound_.isNull())
                sound_ = new frmSound(client_.audio, client_.settings, iniPath_, mainWindow_);
            sound_->show();
            sound_->raise();
        };
        mainWindow_->SetFrontDialog(FrontDialog::frmAbout, [this] { return about_.data(); });
        mainWindow_->SetFrontDialog(FrontDialog::frmMOTD, [this] { return motd_.Form(); });
        mainWindow_->SetFrontDialog(FrontDialog::frmSound, [this] { return sound_.data(); });
        mainWindow_->onOptionsMenu = [this] {
            if (options_.isNull())
                options_ = new frmOptions(client_.settings, iniPath_, [this] { ApplyComforts(); }, mainWindow_);
            options_->show();
            options_->raise();
        };
        mainWindow_->SetFrontDialog(FrontDialog::frmOptions, [this] { return options_.data(); });
        mainWindow_->SetFrontDialog(FrontDialog::frmArena, [this]() -> QWidget* { return arena_.Form(); });
        mainWindow_->SetFrontDialog(FrontDialog::frmMerchant, [this]() -> QWidget* { return merchant_.Form(); });
    }

    // A password left in the settings file moves to the store and leaves the file once the store holds
    // it; otherwise the store's password fills the dialog's box when it arrives. Nothing waits for it.
    void WireRememberedPassword()
    {
        LoadRememberedPassword(client_.settings, passwords_, iniPath_, [this] { connect_.ShowRememberedPassword(); });
    }

    void WireTrade()
    {
        playerPanels_.inventory->WriteSellEntry = [this](int slot, const std::string& label) {
            merchant_.UpdateSellEntry(slot, label);
        };
    }

    // The player's comforts: keys, chat extras, the effects' volume and quiet when away; the main window
    // opens where it was left.
    void WireComforts()
    {
        mainWindow_->writeFolder = client_.WriteFolder;
        const Comforts& comforts = client_.settings.comforts;
        if (comforts.WindowX && comforts.WindowY)
            mainWindow_->RestorePlace(QPoint(*comforts.WindowX, *comforts.WindowY));
        ApplyComforts();
    }

    void ApplyComforts()
    {
        const Comforts& comforts = client_.settings.comforts;
        const KeyBindings keys = KeyBindings::FromTexts(comforts.Keys);
        playerPanels_.input->SetKeyBindings(keys);
        mainWindow_->SetKeyBindings(keys);
        mainWindow_->chatExtras = ChatExtras{comforts.ChatTimestamps, comforts.ChatLog};
        SetEffectsVolume(client_.audio, comforts.EffectsVolume);
        quiet_.Update();
    }

    void SaveWindowPlace()
    {
        if (!mainWindow_)
            return;
        if (const std::optional<QPoint> place = mainWindow_->LastPlace())
            WriteSettings(iniPath_, "OPTIONS",
                          {{"WindowX", SettingNumber(place->x())}, {"WindowY", SettingNumber(place->y())}},
                          /*ownerOnly=*/true);
    }

    QPointer<frmSplash> splash_;
    Client& client_;
    const std::string iniPath_;
    // The password is remembered in the desktop's secret store.
    KeychainPasswordStore passwords_;
    QtLoopHost host_;
    WidgetUi ui_;
    ProtocolContext protocol_;
    ProtocolSession session_;
    SettingsTrust trust_;
    QtSocket socket_;
    QPointer<FrmMain> mainWindow_;
    MotdWindow motd_;
    QPointer<frmAbout> about_;
    QPointer<frmSound> sound_;
    QPointer<frmOptions> options_;
    NewCharWindow newChar_;
    ConnectWindow connect_;
    PlayerPanels playerPanels_;
    MerchantWindow merchant_;
    ArenaWindow arena_;
    QuietWhenAway quiet_;
};

// 7. First music (mode 1, pieces 1, 1, 1) unless music is off. The player reads its sound font on a
// thread of its own, so this returns at once; the piece starts when the font is in. The MIDI player
// reports its state once a second (on the timer given); the end of a piece chooses the next one.
void StartFirstMusic(Client& client, QTimer& musicStatus)
{
    StartMusic(client.audio, client.settings);
    QObject::connect(&musicStatus, &QTimer::timeout, [&client] { MusicStatusTick(client.audio, client.settings); });
    musicStatus.start(1000);
}

// 8. Graphics: the Grh index, whose failure shows why and goes straight to shutdown. The sheets are
// loaded once the connect dialog is on the screen.
bool OpenGraphicsOrSay(Client& client)
{
    const GraphicsStart start = OpenGraphics(*client.world, *client.graphics, client.AppFolder);
    if (!start.Ok)
        ShowPlainMessageBox(nullptr, start.Message);
    return start.Ok;
}

// 9, 10. The map index and the maps folder (one level). Both are the player's: LastMap is rewritten and
// downloads are stored there; maps that came with the data are read when the player has no copy.
void OpenMapsFolder(Client& client)
{
    ReadMapIndex(client.settings, client.WriteFolder, client.WriteFolder + "Map.dat", client.AppFolder);
    if (!FileExists(client.settings.MapsFolder, true))
        ::mkdir(client.settings.MapsFolder.c_str(), 0755);
}

// 11, 12. The splash goes and the connect dialog comes. Reading the bitmap sheets takes longer than the
// rest of start-up together, and the dialog does not need them, so they wait until it is painted. The
// player's input is not delivered in between: nothing can draw early.
void ShowConnectDialogThenLoadSheets(Client& client, ClientWindows& windows)
{
    windows.CloseSplash();
    windows.ConnectDialog().Show();
    WaitForFirstPaint(windows.ConnectDialog().Form(), std::chrono::seconds(2));
    LoadGraphicsSheets(*client.world, *client.graphics, client.AppFolder);
}

} // namespace

int RunClient(int argc, char** argv)
{
    Client client;
    ChooseFolders(client);
    const std::string iniPath = client.WriteFolder + "Veyra.ini";
    UseInterfaceScale(iniPath);

    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramTitle);
    // Desktops match the windows to the menu entry (and its icon) by the entry's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.veyra.Veyra"));
    QApplication::setQuitOnLastWindowClosed(false); // the main loop decides when the client ends

    StartSharedState(client);
    CheckScreen(); // start-up continues either way
    QPointer<frmSplash> splash = ShowSplash();
    ReadSettings(client, iniPath);
    bool started = false;
    {
        ClientWindows windows(client, iniPath, splash);
        QTimer musicStatus;
        StartFirstMusic(client, musicStatus);
        started = OpenGraphicsOrSay(client);
        if (started) {
            OpenMapsFolder(client);
            ShowConnectDialogThenLoadSheets(client, windows);
            RunMainLoop(client, windows.Host()); // 13
        }
        // Shutdown: the password's last change, graphics and sound, then the windows as they go out of
        // scope. No event is handled after the graphics are released: the map view shows their pixels.
        windows.FinishPasswordJobs();
        ReleaseGraphics(*client.graphics);
        CloseWaveDevice(client.audio);
    }
    // A client whose graphics could not start did not run, and whoever started it learns so.
    return started ? 0 : 1;
}

} // namespace veyra
