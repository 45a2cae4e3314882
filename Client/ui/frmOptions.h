#pragma once
// The Options dialog: every comfort of the player in one place. The keys of the main window's actions
// (with the full keyboard's and the laptop's presets; a key that types is refused and a key bound twice
// is shown), the interface scale, the chat's timestamps and log, the effects' volume and quiet while the
// game is in the background. OK stores them in the settings file and applies them; Cancel forgets them.
#include "shell/Settings.h"
#include "ui/KeyBindings.h"

#include <QKeyCombination>
#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTableWidget;

namespace veyra {

// A box that takes the next key pressed in it as a key to bind: a key with its modifiers, or the Alt key
// alone when it is let go without another key.
class KeyCaptureBox : public QWidget {
    Q_OBJECT
public:
    explicit KeyCaptureBox(QWidget* parent = nullptr);
    std::function<void(QKeyCombination key)> onKey;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override; // Tab and Shift+Tab are keys to bind here too

private:
    bool altAlone_ = false;
};

class frmOptions : public QWidget {
    Q_OBJECT
public:
    // settings belongs to the client and outlives the dialog; settingsPath is the player's "Veyra.ini".
    // onApplied runs after OK has stored the new comforts in settings.comforts and the file.
    frmOptions(Settings& settings, std::string settingsPath, std::function<void()> onApplied,
               QWidget* parent = nullptr);

    // The bindings as the dialog shows them now.
    const KeyBindings& Keys() const { return keys_; }
    // The key pressed for the selected action: bound, or refused with the reason shown.
    void SetKeyOfSelected(QKeyCombination key);
    void UsePreset(KeyPreset preset);
    void Accept();

    QTableWidget* KeyTable = nullptr;
    KeyCaptureBox* KeyBox = nullptr;
    QLabel* KeyNote = nullptr;
    QPushButton* FullKeyboardCmd = nullptr;
    QPushButton* LaptopCmd = nullptr;
    QComboBox* ScaleBox = nullptr;
    QCheckBox* TimestampsChk = nullptr;
    QCheckBox* ChatLogChk = nullptr;
    QScrollBar* EffectsBar = nullptr;
    QLabel* EffectsLbl = nullptr;
    QCheckBox* QuietChk = nullptr;
    QPushButton* OkCmd = nullptr;
    QPushButton* CancelCmd = nullptr;

private:
    void ShowKeys();

    Settings& settings_;
    std::string settingsPath_;
    std::function<void()> onApplied_;
    KeyBindings keys_;
    QString refusal_;
    // The sound dialog sets the same volume: only a value the player chose here is stored on OK.
    bool effectsMoved_ = false;
};

} // namespace veyra
