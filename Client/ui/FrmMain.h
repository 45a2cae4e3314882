#pragma once
// The main window of the game in play: the map view, the chat box and its input line, the four side
// panels (inventory, equipment, psionics, statistics) of which one shows at a time, the vitals box, the
// map-name banner and the menu. The panels' contents are built into their areas by the panel classes.
#include "net/Connection.h"

#include <QMainWindow>
#include <QPlainTextEdit>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QDateTime;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTextEdit;
class QTimer;

namespace veyra {

class KeyBindings;
class MapView;

// Adds the text as a new line at the end of the box in that colour and weight, as plain text, and keeps
// the newest line in view.
void AppendChatLine(QTextEdit* box, const std::string& text, std::uint8_t red, std::uint8_t green,
                    std::uint8_t blue, bool bold);

// The chat input: a box of several lines with a vertical scroll bar, so that a long line wraps and stays
// readable. Enter sends rather than breaking the line (see FrmMain), Tab moves on. It answers the calls
// of a one-line box, so that the window, its input rules and the tests read it as one line of text.
class ChatInputBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ChatInputBox(QWidget* parent = nullptr);
    QString text() const { return toPlainText(); }
    // As in a one-line box, the cursor ends after the new text.
    void setText(const QString& text);
    void insert(const QString& text) { insertPlainText(text); }
    int cursorPosition() const { return textCursor().position(); }
    void setCursorPosition(int position);
};

// The chat input line accepts Backspace and the codes 32 to 125: no control characters, no "~" (the
// field separator of server messages) and nothing beyond 7-bit text.
bool IsAllowedChatChar(int code);

// Lines the chat box keeps; older lines give way so that a long session stays responsive.
inline constexpr int ChatBoxMaxLines = 10000;

// The windows that keep the keyboard while they are open, in the order they are given the focus back.
enum class FrontDialog { FrmObj, frmAbout, frmMOTD, frmSound, frmArena, frmMerchant, frmOptions };
inline constexpr int FrontDialogCount = 7;

// The chat box's extras, both off unless the player turns them on.
struct ChatExtras {
    bool timestamps = false; // "[HH:MM] " before each new line
    bool log = false;        // every line, with date and time, into Logs/chat-YYYY-MM-DD.txt
};

// The file name of a screenshot taken at that moment: "Veyra-YYYYMMDD-HHMMSS.png", or with "-2", "-3", ...
// before ".png" when the folder already holds that name.
QString ScreenshotName(const QString& folder, const QDateTime& at);

struct FrmMainContext {
    Connection* connection = nullptr;
    // The frame rate the renderer counted last; answers "\FPS".
    std::function<int()> framesPerSecond;
};

class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMain(const FrmMainContext& context, QWidget* parent = nullptr);

    // The four panel switches: exactly one panel shows afterwards.
    void ShowInventoryPanel();
    void ShowEquipmentPanel();
    void ShowPsionicsPanel();
    void ShowStatisticsPanel();

    // What the other windows and panels hook in; empty hooks do nothing.
    std::function<void()> onEquipmentPanelShown;  // RefreshEquipmentLists
    std::function<void()> onStatisticsPanelShown; // send "RQS" and ShowCharacterStats
    std::function<void()> onMotdMenu;
    std::function<void()> onSoundMenu;
    std::function<void()> onOptionsMenu;
    std::function<void()> onAboutMenu;
    // The close request: returns whether the window may close now.
    std::function<bool()> onCloseRequest;
    // A window that keeps the keyboard while it is open; the getter gives nullptr while it is not.
    void SetFrontDialog(FrontDialog which, std::function<QWidget*()> window);

    // The Enter rule of the chat input line, run on the key release of Enter.
    void SendChatInput();
    const std::string& ChatInputText() const { return chatInputText_; }

    void SetMapName(const std::string& name);

    // A new line of the chat box, with the player's timestamp and log.
    void AddChatLine(const std::string& text, std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool bold);
    ChatExtras chatExtras;
    // Where Screenshots/ and Logs/ are made; ends with '/'. Empty: the working folder.
    std::string writeFolder;

    // Saves the window as a PNG file under Screenshots/ and names it in the chat box; the path, or the
    // empty text when it could not be written (the chat box says so).
    QString TakeScreenshot();

    // The Stats, Who's Online and Screenshot menu entries answer the player's keys.
    void SetKeyBindings(const KeyBindings& keys);

    // Moves the window there when that place is still on a screen; returns whether it did.
    bool RestorePlace(QPoint topLeft);
    // Where the window is, or was when it was hidden (its frame's top-left corner); nothing before it was
    // first shown.
    std::optional<QPoint> LastPlace() const { return shown_ ? std::optional(pos()) : std::nullopt; }

    // Regions of the client area (793 x 551).
    QWidget* ClientArea = nullptr;
    QFrame* MapLblPic = nullptr;
    QLabel* MapLbl = nullptr;
    QFrame* InvPic = nullptr;
    QFrame* EquipPic = nullptr;
    QFrame* PSIPic = nullptr;
    QFrame* StatsPic = nullptr;
    QFrame* MainStatsPic = nullptr;
    QWidget* MainViewShp = nullptr;
    MapView* MainView = nullptr;
    QLabel* MainViewLbl = nullptr;
    QTextEdit* RecTxt = nullptr;
    ChatInputBox* sndtxt = nullptr;
    QTimer* MainTimer = nullptr;
    QTimer* HexEngineTimer = nullptr;

    // Panel buttons: "I", "S", "E", "P" of each panel.
    QPushButton* Command10 = nullptr; // InvPic
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command17 = nullptr;
    QPushButton* Command12 = nullptr; // StatsPic
    QPushButton* Command11 = nullptr;
    QPushButton* Command13 = nullptr;
    QPushButton* Command18 = nullptr;
    QPushButton* Command15 = nullptr; // EquipPic
    QPushButton* Command16 = nullptr;
    QPushButton* Command14 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command21 = nullptr; // PSIPic
    QPushButton* Command22 = nullptr;
    QPushButton* Command20 = nullptr;
    QPushButton* Command19 = nullptr;

    // The psionics panel: shown and hidden only; nothing fills or reads it.
    QLabel* PSILbl = nullptr;
    QListWidget* PSILst = nullptr;
    QPushButton* Command23 = nullptr;
    QPushButton* Command26 = nullptr;
    std::array<QComboBox*, 4> QuickPSI{};

    QMenu* ViewMnu = nullptr;
    QAction* StatMnu = nullptr;
    QAction* WhoMnu = nullptr;
    QAction* MOTDMnu = nullptr;
    QMenu* OptionsMnu = nullptr;
    QAction* SoundMnu = nullptr;
    QAction* OptionsDlgMnu = nullptr;
    QAction* ScreenshotMnu = nullptr;
    QAction* AboutMnu = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void MakeMenu();
    void SetPanelVisibility(const QFrame* shown);
    void KeepDialogsInFront();
    void Send(const std::string& message);

    FrmMainContext context_;
    std::string chatInputText_;
    // Enter was pressed in the chat line and not yet let go: only that release sends the line, not one
    // whose press closed a dialog or a message box.
    bool enterPressedInChat_ = false;
    std::array<std::function<QWidget*()>, FrontDialogCount> frontDialogs_{};
    bool shown_ = false;
};

} // namespace veyra
