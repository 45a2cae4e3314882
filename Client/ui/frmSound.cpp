#include "ui/frmSound.h"

#include "audio/Music.h"
#include "shell/Settings.h"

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

QFont ArialFont(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    return font;
}

} // namespace

frmSound::frmSound(Audio& audio, Settings& settings, std::string settingsPath, QWidget* parent)
    : QWidget(parent, Qt::Dialog), audio_(audio), settings_(settings), settingsPath_(std::move(settingsPath))
{
    setObjectName(QStringLiteral("frmSound"));
    setWindowTitle(QStringLiteral("Sound"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(277, 118);
    setFont(ArialFont(12));
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);

    frmFrame = new QGroupBox(QStringLiteral("Volume Control"), this);
    frmFrame->setObjectName(QStringLiteral("frmFrame"));
    frmFrame->setGeometry(5, 4, 266, 108);
    frmFrame->setFont(ArialFont(9.75));

    lblLabel = new QLabel(QStringLiteral("MIDI"), frmFrame);
    lblLabel->setObjectName(QStringLiteral("lblLabel"));
    lblLabel->setGeometry(9, 19, 41, 17);
    lblLabel->setFont(ArialFont(12));
    lblLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    hsbVolume = new QScrollBar(Qt::Horizontal, frmFrame);
    hsbVolume->setObjectName(QStringLiteral("hsbVolume"));
    hsbVolume->setGeometry(56, 21, 200, 15);
    hsbVolume->setRange(0, 32767);
    // Steps of about 1 % and 10 % make the arrows and the trough usable over the long range.
    hsbVolume->setSingleStep(328);
    hsbVolume->setPageStep(3277);
    // The bar keeps the system's own colours, as a scroll bar would on this black dialog.
    hsbVolume->setPalette(QGuiApplication::palette());

    WaveOffChk = new QCheckBox(QStringLiteral("Waves Off"), this);
    WaveOffChk->setObjectName(QStringLiteral("WaveOffChk"));
    MIDIOffChk = new QCheckBox(QStringLiteral("MIDIs Off"), this);
    MIDIOffChk->setObjectName(QStringLiteral("MIDIOffChk"));
    // 12 pt text with its tick box does not fit the classic 73 pixels, and "Waves" without "Off" says
    // the opposite of what a tick means: each box is as wide as its text needs, and the second moves
    // right only as far as the first requires.
    const int waveWidth = std::max(73, WaveOffChk->sizeHint().width());
    WaveOffChk->setGeometry(12, 84, waveWidth, 17);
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
    event->accept();
}

} // namespace veyra
