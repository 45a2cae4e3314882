#pragma once
// The sound settings dialog: wave sounds and music off or on, the music volume and the effects' volume.
// Not modal; closing it saves the settings file.
#include <QWidget>

#include <string>

class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QScrollBar;

namespace veyra {

struct Audio;
struct Settings;

class frmSound : public QWidget {
public:
    // audio and settings belong to the client and must outlive the dialog; settingsPath is the player's
    // "Veyra.ini".
    frmSound(Audio& audio, Settings& settings, std::string settingsPath, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void WaveOffChkClick();
    void MIDIOffChkClick();
    void ShowVolume();

    Audio& audio_;
    Settings& settings_;
    std::string settingsPath_;
    bool effectsMoved_ = false;

    QGroupBox* frmFrame;
    QLabel* lblLabel;
    QScrollBar* hsbVolume;
    QLabel* lblEffects;
    QScrollBar* hsbEffects;
    QCheckBox* WaveOffChk;
    QCheckBox* MIDIOffChk;
};

} // namespace veyra
