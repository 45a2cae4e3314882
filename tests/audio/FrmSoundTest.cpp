/*
 * Tests the sound dialog frmSound against a fixture holding Settings, an Audio whose player is a
 * FakeMidiPlayer, and an ini path in a temporary folder. A test opens the dialog with OpenDialog,
 * finds controls by object name through Control, and reads the MIDI commands sent since its last
 * look with Given. CloseDialog flushes deferred deletes, so a dialog deleted on close is gone and
 * the QPointer is null before the next step. The close tests read the saved file back with
 * GetSetting, expecting the values saved when the dialog closed.
 */
#include "AudioTestSupport.h"

#include "audio/Music.h"
#include "shell/Ini.h"
#include "shell/Settings.h"
#include "ui/frmSound.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace veyra {
namespace {

using namespace veyra::test;

class AudioDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder ends with a separator, so piece paths come out as "/game/Sounds/Mus5.mid".
        settings.SoundFolder = "/game/Sounds/";
        // The name and the port are set so the closing test can check that saving keeps them.
        settings.LoginName = "Ann";
        settings.ServerPort = 7777;
        auto fake = std::make_unique<FakeMidiPlayer>();
        // The raw pointer is taken before ownership moves into audio, which keeps the player alive
        // for the whole test.
        player = fake.get();
        audio.Player = std::move(fake);
        // The ini file lives in the temporary folder and goes with it.
        path = (dir.Path() / "Veyra.ini").string();
    }

    void TearDown() override { CloseDialog(); }

    frmSound* OpenDialog()
    {
        // Only one dialog is open at a time; reopening is how tests check that the dialog loads
        // its state again.
        CloseDialog();
        dialog = new frmSound(audio, settings, path);
        dialog->show();
        return dialog;
    }

    void CloseDialog()
    {
        if (dialog)
            dialog->close();
        // Deferred deletions otherwise wait for an event loop; flushing them here deletes a dialog
        // that removed itself on close now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T>
    T* Control(const char* name)
    {
        T* control = dialog->findChild<T*>(QString::fromLatin1(name));
        // A missing name is reported with that name and null is returned, so callers that
        // dereference the result must check it first, as the loop below does with ASSERT_NE.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    std::vector<std::string> Given()
    {
        std::vector<std::string> out;
        // Swapping empties the fake's list, so each call returns only the commands given since the
        // previous call.
        out.swap(player->commands);
        return out;
    }

    // Declared first so it is destroyed last, after everything that uses the path.
    TempDir dir;
    std::string path;
    Settings settings;
    Audio audio;
    // Non-owning: audio.Player owns the fake.
    FakeMidiPlayer* player = nullptr;
    // QPointer becomes null when the dialog is deleted, which CloseDialog and the closing test
    // rely on.
    QPointer<frmSound> dialog;
};

TEST_F(AudioDialog, ControlsSitWhereTheyBelong)
{
    OpenDialog();
    EXPECT_EQ(dialog->windowTitle(), "Sound");
    EXPECT_EQ(dialog->size(), QSize(277, 118));
    const struct {
        const char* name;
        QRect rect;
        QString text;
    } expected[] = {
        {"frmFrame", {5, 4, 266, 108}, "Volume Control"},
        {"lblLabel", {9, 19, 41, 17}, "MIDI"},
        {"hsbVolume", {56, 21, 200, 15}, {}},
    };
    for (const auto& e : expected) {
        QWidget* w = Control<QWidget>(e.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), e.rect) << e.name;
        QString text;
        // The text is read according to the widget's type; the scroll bar matches none of them, so
        // its text stays empty as expected.
        if (auto* box = qobject_cast<QGroupBox*>(w))
            text = box->title();
        else if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        EXPECT_EQ(text, e.text) << e.name;
    }
    // The label must sit inside the group box, not merely overlap it.
    EXPECT_EQ(Control<QLabel>("lblLabel")->parentWidget(), Control<QGroupBox>("frmFrame"));

    // The check boxes keep their row and order but are wide enough to show their whole text.
    auto* wave = Control<QCheckBox>("WaveOffChk");
    auto* midi = Control<QCheckBox>("MIDIOffChk");
    EXPECT_EQ(wave->text(), "Waves Off");
    EXPECT_EQ(midi->text(), "MIDIs Off");
    EXPECT_EQ(wave->geometry().topLeft(), QPoint(12, 84));
    EXPECT_EQ(midi->y(), 84);
    EXPECT_GE(midi->x(), 100);
    for (QCheckBox* box : {wave, midi}) {
        EXPECT_EQ(box->height(), 17);
        // At least the old width of 73, and at least the size hint, so the whole text fits.
        EXPECT_GE(box->width(), std::max(73, box->sizeHint().width()));
    }
    // QRect::right() is the last pixel, left plus width minus one, so the MIDI box starts clear of
    // the wave box.
    EXPECT_GT(midi->x(), wave->geometry().right());
    EXPECT_LE(midi->geometry().right(), dialog->width() - 5);
    EXPECT_EQ(Control<QScrollBar>("hsbVolume")->maximum(), 32767);
}

TEST_F(AudioDialog, LoadShowsTheFlagsAndTheLastVolumeWithoutSendingIt)
{
    settings.NoSound = 1;
    settings.NoMusic = 1;
    // This is the word VolumeWordFromBar(16000) gives, so the bar is expected to show 16000.
    audio.MidiVolume = 0x7D007D00u;
    OpenDialog();
    EXPECT_TRUE(Control<QCheckBox>("WaveOffChk")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("MIDIOffChk")->isChecked());
    // With music off the volume bar is disabled.
    EXPECT_FALSE(Control<QScrollBar>("hsbVolume")->isEnabled());

    settings.NoSound = 0;
    settings.NoMusic = 0;
    OpenDialog();
    EXPECT_FALSE(Control<QCheckBox>("WaveOffChk")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("MIDIOffChk")->isChecked());
    EXPECT_TRUE(Control<QScrollBar>("hsbVolume")->isEnabled());
    EXPECT_EQ(Control<QScrollBar>("hsbVolume")->value(), 16000);
    // Loading moves the bar without sending a Volume command.
    EXPECT_TRUE(Given().empty());
}

TEST_F(AudioDialog, TheBarSetsTheVolumeAndReopeningShowsIt)
{
    OpenDialog();
    auto* bar = Control<QScrollBar>("hsbVolume");
    // The music starts at full volume and the bar shows it there: one arrow click is a small step down.
    EXPECT_EQ(bar->value(), 32767);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // A single step of 328 below the top lands on 32439, whose word is the first command expected
    // below, FD6EFD6E.
    EXPECT_EQ(audio.MidiVolume, VolumeWordFromBar(32767 - 328));

    bar->setValue(32767);
    EXPECT_EQ(audio.MidiVolume, 0xFFFEFFFEu);
    bar->setValue(16000);
    EXPECT_EQ(audio.MidiVolume, 0x7D007D00u);
    // Each change of the bar sends exactly one Volume command, in order.
    EXPECT_EQ(Given(), (std::vector<std::string>{"Volume FD6EFD6E", "Volume FFFEFFFE", "Volume 7D007D00"}));

    // The arrows and the trough move the volume too.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(VolumeWordToBar(audio.MidiVolume), bar->value());
    EXPECT_LT(bar->value(), 16000);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(VolumeWordToBar(audio.MidiVolume), bar->value());
    EXPECT_GT(bar->value(), 16000);
    // Each of the two actions sent one command.
    EXPECT_EQ(Given().size(), 2u);

    bar->setValue(16000);
    CloseDialog();
    OpenDialog();
    EXPECT_EQ(Control<QScrollBar>("hsbVolume")->value(), 16000);
}

TEST_F(AudioDialog, MidisOffStopsTheMusicAndOnRestartsTheCurrentPiece)
{
    // Mode 1 with pieces 5, 6 and 7 starts piece 5; the Given() after opening discards those
    // commands.
    SetMusic(audio, settings, 1, 5, 6, 7);
    audio.MidiVolume = VolumeWordFromBar(1234);
    OpenDialog();
    Given();
    auto* box = Control<QCheckBox>("MIDIOffChk");
    auto* bar = Control<QScrollBar>("hsbVolume");

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(settings.NoMusic, 1);
    EXPECT_FALSE(bar->isEnabled());
    // Switching music off stops the piece and then closes it.
    EXPECT_EQ(Given(), (std::vector<std::string>{"Stop", "Close"}));

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(settings.NoMusic, 0);
    EXPECT_TRUE(bar->isEnabled());
    // The bar shows the volume kept in audio, since 1234 survives the round trip from word to bar.
    EXPECT_EQ(bar->value(), 1234);
    // Switching music back on replays the selected piece, 5.
    EXPECT_EQ(Given(), PlayCommands("/game/Sounds/Mus5.mid"));
}

TEST_F(AudioDialog, MidisOnWithoutASelectionStartsTheStartUpSelection)
{
    settings.NoMusic = 1;
    OpenDialog();
    QTest::mouseClick(Control<QCheckBox>("MIDIOffChk"), Qt::LeftButton);
    // With no selection yet, switching music on plays Mus1.
    EXPECT_EQ(Given(), PlayCommands("/game/Sounds/Mus1.mid"));
}

TEST_F(AudioDialog, WavesOffOnlySetsTheFlag)
{
    OpenDialog();
    auto* box = Control<QCheckBox>("WaveOffChk");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(settings.NoSound, 1);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(settings.NoSound, 0);
    EXPECT_EQ(settings.NoMusic, 0);
    // The wave box never touches the MIDI player.
    EXPECT_TRUE(Given().empty());
}

TEST_F(AudioDialog, ClosingSavesTheSettingsEvenUnchanged)
{
    settings.NoMusic = 1;
    OpenDialog();
    CloseDialog();
    // Closing writes the INIT values even when nothing changed.
    EXPECT_EQ(GetSetting(path, "INIT", "NoMusic"), "1");
    EXPECT_EQ(GetSetting(path, "INIT", "NoSound"), "0");
    EXPECT_EQ(GetSetting(path, "INIT", "Name"), "Ann");
    EXPECT_EQ(GetSetting(path, "INIT", "Port"), "7777");

    OpenDialog();
    QTest::mouseClick(Control<QCheckBox>("WaveOffChk"), Qt::LeftButton);
    EXPECT_EQ(GetSetting(path, "INIT", "NoSound"), "0"); // saved on close, not on click
    CloseDialog();
    EXPECT_EQ(GetSetting(path, "INIT", "NoSound"), "1");
    EXPECT_FALSE(dialog); // closed dialogs are discarded
}

// The effects' bar sits beside the music's, shows the player's volume, sets every wave's volume as it
// moves and is written to the file on closing only once it was moved.
TEST_F(AudioDialog, TheEffectsBarSetsTheWavesVolume)
{
    auto fake = std::make_unique<FakeWaveDevice>();
    FakeWaveDevice* device = fake.get();
    audio.Device = std::move(fake);
    // The bar starts from the settings' 70, and closing without moving it leaves the OPTIONS key
    // empty.
    settings.comforts.EffectsVolume = 70;
    OpenDialog();
    CloseDialog();
    EXPECT_EQ(GetSetting(path, "OPTIONS", "EffectsVolume"), "");

    OpenDialog();
    auto* bar = Control<QScrollBar>("hsbEffects");
    EXPECT_EQ(bar->value(), 70);
    EXPECT_EQ(Control<QLabel>("lblEffects")->text(), "Waves");
    EXPECT_EQ(bar->geometry().top(), 47);
    QTest::keyClick(bar, Qt::Key_PageDown); // a page of ten further
    EXPECT_EQ(audio.EffectsVolume, 80);
    EXPECT_EQ(settings.comforts.EffectsVolume, 80);
    // The device receives exactly one volume, the new value.
    EXPECT_EQ(device->volumes, (std::vector<int>{80}));
    EXPECT_TRUE(Given().empty()) << "the music's volume is left alone";
    CloseDialog();
    EXPECT_EQ(GetSetting(path, "OPTIONS", "EffectsVolume"), "80");
}

} // namespace
} // namespace veyra
