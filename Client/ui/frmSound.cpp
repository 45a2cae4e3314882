#include "ui/frmSound.h"

#include "audio/Music.h"
#include "audio/Sound.h"
#include "shell/Ini.h"
#include "shell/Numbers.h"
#include "shell/Settings.h"
#include "ui/WindowKit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace veyra {
namespace {

using namespace kit;

constexpr Window SoundWindowLayout{.name = "frmSound", .title = "Sound", .size = {277, 118}, .font = {12}, .black = true};

constexpr Control SoundControls[] = {
    {.name = "frmFrame", .kind = Kind::GroupBox, .rect = {5, 4, 266, 108}, .caption = "Volume Control", .font = {9.75}},
    {.name = "lblLabel", .kind = Kind::Label, .rect = {9, 19, 41, 17}, .caption = "MIDI", .font = {12}, .settings = Right,
     .parent = "frmFrame"},
    {.name = "hsbVolume", .kind = Kind::ScrollBar, .rect = {56, 21, 200, 15}, .parent = "frmFrame"},
    {.name = "lblEffects", .kind = Kind::Label, .rect = {2, 45, 48, 17}, .caption = "Waves", .font = {12}, .settings = Right,
     .parent = "frmFrame"},
    {.name = "hsbEffects", .kind = Kind::ScrollBar, .rect = {56, 47, 200, 15}, .toolTip = "Loudness of the sound effects",
     .parent = "frmFrame"},
    {.name = "WaveOffChk", .kind = Kind::CheckBox, .rect = {12, 84, 73, 17}, .caption = "Waves Off"},
    {.name = "MIDIOffChk", .kind = Kind::CheckBox, .rect = {100, 84, 73, 17}, .caption = "MIDIs Off"},
};

} // namespace

frmSound::frmSound(Audio& audio, Settings& settings, std::string settingsPath, QWidget* parent)
    : QWidget(parent, Qt::Dialog), audio_(audio), settings_(settings), settingsPath_(std::move(settingsPath))
{
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, SoundWindowLayout);
    const Controls controls = Build(*this, SoundControls);
    frmFrame = controls.Get<QGroupBox>("frmFrame");
    lblLabel = controls.Get<QLabel>("lblLabel");
    hsbVolume = controls.Get<QScrollBar>("hsbVolume");
    lblEffects = controls.Get<QLabel>("lblEffects");
    hsbEffects = controls.Get<QScrollBar>("hsbEffects");
    hsbEffects->setRange(0, 100);
    hsbEffects->setPageStep(10);
    hsbEffects->setValue(settings_.comforts.EffectsVolume);
    hsbEffects->setPalette(QGuiApplication::palette());
    WaveOffChk = controls.Get<QCheckBox>("WaveOffChk");
    MIDIOffChk = controls.Get<QCheckBox>("MIDIOffChk");
    hsbVolume->setRange(0, 32767);
    // Steps of about 1 % and 10 % make the arrows and the trough usable over the long range.
    hsbVolume->setSingleStep(328);
    hsbVolume->setPageStep(3277);
    // The bar keeps the system's own colours, as a scroll bar would on this black dialog.
    hsbVolume->setPalette(QGuiApplication::palette());

    // 12 pt text with its tick box does not fit the classic 73 pixels, and "Waves" without "Off" says
    // the opposite of what a tick means: each box is as wide as its text needs, and the second moves
    // right only as far as the first requires.
    const int waveWidth = std::max(73, WaveOffChk->sizeHint().width());
    WaveOffChk->resize(waveWidth, 17);
    MIDIOffChk->setGeometry(std::max(100, 12 + waveWidth + 12), 84, std::max(73, MIDIOffChk->sizeHint().width()), 17);

    // Load: the boxes show the flags; the bar shows the last volume set here, or is disabled with music
    // off.
    WaveOffChk->setChecked(settings_.NoSound == 1);
    MIDIOffChk->setChecked(settings_.NoMusic == 1);
    if (settings_.NoMusic == 1)
        hsbVolume->setEnabled(false);
    else
        ShowVolume();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }

    connect(WaveOffChk, &QCheckBox::clicked, this, [this] { WaveOffChkClick(); });
    connect(MIDIOffChk, &QCheckBox::clicked, this, [this] { MIDIOffChkClick(); });
    // Every move of the bar by the player sets the volume: dragging, the arrows, the trough and the
    // keys alike. Positions set by the dialog itself are shown with the signal blocked.
    connect(hsbVolume, &QScrollBar::valueChanged, this, [this](int position) { SetMidiVolume(audio_, position); });
    connect(hsbEffects, &QScrollBar::valueChanged, this, [this](int percent) {
        settings_.comforts.EffectsVolume = percent;
        SetEffectsVolume(audio_, percent);
        effectsMoved_ = true;
    });
}

void frmSound::ShowVolume()
{
    const QSignalBlocker blocker(hsbVolume);
    hsbVolume->setValue(VolumeWordToBar(audio_.MidiVolume));
}

void frmSound::WaveOffChkClick() { settings_.NoSound = WaveOffChk->isChecked() ? 1 : 0; }

void frmSound::MIDIOffChkClick()
{
    if (MIDIOffChk->isChecked()) {
        settings_.NoMusic = 1;
        hsbVolume->setEnabled(false);
        StopMusic(audio_);
    } else {
        settings_.NoMusic = 0;
        hsbVolume->setEnabled(true);
        ShowVolume();
        ResumeMusic(audio_, settings_);
    }
}

void frmSound::closeEvent(QCloseEvent* event)
{
    SaveSettings(settings_, settingsPath_);
    if (effectsMoved_)
        WriteSetting(settingsPath_, "OPTIONS", "EffectsVolume", SettingNumber(settings_.comforts.EffectsVolume));
    event->accept();
}

} // namespace veyra
