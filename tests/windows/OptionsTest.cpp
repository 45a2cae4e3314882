// The Options dialog: every comfort shown as stored, keys bound, refused and in conflict, the presets,
// and OK storing and applying everything while Cancel forgets it.
#include "shell/Ini.h"
#include "shell/Settings.h"
#include "audio/Audio.h"
#include "ui/QuietWhenAway.h"
#include "ui/frmOptions.h"
#include "ui/frmSound.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace veyra {
namespace {

// Each test gets a fresh temporary folder holding a Veyra.ini with only [INIT] Name=Ann. The
// dialog reads and writes that file, and the count of applies is raised by its callback.
class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("Veyra.ini")).toStdString();
        ASSERT_TRUE(WriteFileAtomically(path, "[INIT]\r\nName=Ann\r\n"));
    }
    void TearDown() override
    {
        // dialog is a QPointer, so it is null once the dialog has deleted itself. Only a dialog
        // still alive is closed.
        if (dialog)
            dialog->close();
        // Runs pending deferred deletions, so a closed dialog is destroyed before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frmOptions& Open()
    {
        // Created without a parent. The callback counts how often OK applies the comforts.
        dialog = new frmOptions(settings, path, [this] { ++applied; });
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return *dialog;
    }
    // Selects the action's row and presses the key in the key box, as the player would.
    void Bind(KeyAction action, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Table rows follow the order of KeyAction, so an action's integer value is its row.
        dialog->KeyTable->selectRow(static_cast<int>(action));
        dialog->KeyBox->setFocus();
        QTest::keyClick(dialog->KeyBox, key, modifiers);
    }
    // Column 1 holds the key's text, and column 0 holds the action's name.
    QString KeyCell(KeyAction action) const { return dialog->KeyTable->item(static_cast<int>(action), 1)->text(); }

    QTemporaryDir folder;
    std::string path;
    Settings settings;
    QPointer<frmOptions> dialog;
    int applied = 0;
};

TEST_F(OptionsDialog, ShowsTheStoredComforts)
{
    settings.comforts.Scale = 200;
    settings.comforts.ChatLog = true;
    settings.comforts.EffectsVolume = 45;
    settings.comforts.Keys[static_cast<std::size_t>(KeyAction::WalkNorth)] = "Up";
    frmOptions& d = Open();
    // 200 is stored and shown as "200 %", one of six choices.
    EXPECT_EQ(d.ScaleBox->currentText(), "200 %");
    EXPECT_EQ(d.ScaleBox->count(), 6);
    EXPECT_FALSE(d.TimestampsChk->isChecked());
    EXPECT_TRUE(d.ChatLogChk->isChecked());
    EXPECT_EQ(d.EffectsBar->value(), 45);
    EXPECT_EQ(d.EffectsLbl->text(), "45 %");
    EXPECT_FALSE(d.QuietChk->isChecked());
    ASSERT_EQ(d.KeyTable->rowCount(), 19);
    EXPECT_EQ(d.KeyTable->item(0, 0)->text(), "Walk north");
    EXPECT_EQ(KeyCell(KeyAction::WalkNorth), "Up");
    // Attack and Screenshot were never set, so they show their default keys.
    EXPECT_EQ(KeyCell(KeyAction::Attack), "Alt");
    EXPECT_EQ(KeyCell(KeyAction::Screenshot), "F12");
}

TEST_F(OptionsDialog, ARefusedKeySaysWhyAndAConflictKeepsOkFromStoring)
{
    Open();
    Bind(KeyAction::WalkNorth, Qt::Key_W);
    // The refused W leaves the previous key, "Home", in place. The note says why.
    EXPECT_EQ(KeyCell(KeyAction::WalkNorth), "Home");
    EXPECT_TRUE(dialog->KeyNote->text().contains(QStringLiteral("chat line"))) << dialog->KeyNote->text().toStdString();

    Bind(KeyAction::WalkNorth, Qt::Key_Up);
    EXPECT_EQ(KeyCell(KeyAction::WalkNorth), "Up");
    EXPECT_EQ(dialog->KeyNote->text(), QString());

    // The Alt key alone is a key of its own, let go without another.
    Bind(KeyAction::Sit, Qt::Key_Alt);
    // Alt is Attack's default, so binding it to Sit marks both cells with the other action.
    EXPECT_TRUE(KeyCell(KeyAction::Sit).startsWith(QStringLiteral("Alt  (also Attack)")))
        << KeyCell(KeyAction::Sit).toStdString();
    EXPECT_TRUE(KeyCell(KeyAction::Attack).contains(QStringLiteral("also Sit")));
    EXPECT_TRUE(dialog->KeyNote->text().contains(QStringLiteral("both"))) << dialog->KeyNote->text().toStdString();
    // While any conflict remains, OK is disabled, and calling Accept directly neither applies nor
    // writes.
    EXPECT_FALSE(dialog->OkCmd->isEnabled());
    dialog->Accept();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(GetSetting(path, "KEYS", "Sit"), "");

    // A distinct combination clears the conflict and enables OK again.
    Bind(KeyAction::Sit, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(dialog->OkCmd->isEnabled());
    QTest::mouseClick(dialog->OkCmd, Qt::LeftButton);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(GetSetting(path, "KEYS", "WalkNorth"), "Up");
    EXPECT_EQ(GetSetting(path, "KEYS", "Sit"), "Ctrl+Alt+S");
    // OK also writes keys left at their defaults, such as Attack.
    EXPECT_EQ(GetSetting(path, "KEYS", "Attack"), "Alt");
    EXPECT_EQ(settings.comforts.Keys[static_cast<std::size_t>(KeyAction::Sit)], "Ctrl+Alt+S");
}

TEST_F(OptionsDialog, PresetsFillEveryKey)
{
    Open();
    QTest::mouseClick(dialog->LaptopCmd, Qt::LeftButton);
    EXPECT_EQ(KeyCell(KeyAction::WalkNorthEast), "Ctrl+Right");
    EXPECT_EQ(KeyCell(KeyAction::WalkSouth), "Down");
    // The table holds the Laptop preset exactly. FullKeyboard brings back the default bindings.
    EXPECT_EQ(dialog->Keys().Texts(), KeyBindings::Preset(KeyPreset::Laptop).Texts());
    QTest::mouseClick(dialog->FullKeyboardCmd, Qt::LeftButton);
    EXPECT_EQ(dialog->Keys().Texts(), KeyBindings().Texts());
    EXPECT_EQ(KeyCell(KeyAction::WalkNorthWest), "Ins");
}

TEST_F(OptionsDialog, OkStoresEveryComfortAndCancelForgetsThem)
{
    Open();
    dialog->ScaleBox->setCurrentIndex(2); // 125 %
    QTest::mouseClick(dialog->TimestampsChk, Qt::LeftButton);
    QTest::mouseClick(dialog->QuietChk, Qt::LeftButton);
    dialog->EffectsBar->setValue(25);
    // Cancel leaves both the settings object and the file as they were.
    QTest::mouseClick(dialog->CancelCmd, Qt::LeftButton);
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(settings.comforts.ChatTimestamps);
    EXPECT_EQ(GetSetting(path, "OPTIONS", "Scale"), "");

    Open();
    dialog->ScaleBox->setCurrentIndex(2);
    QTest::mouseClick(dialog->TimestampsChk, Qt::LeftButton);
    QTest::mouseClick(dialog->QuietChk, Qt::LeftButton);
    dialog->EffectsBar->setValue(25);
    QTest::mouseClick(dialog->OkCmd, Qt::LeftButton);
    EXPECT_EQ(applied, 1);
    // OK closes the dialog through a deferred deletion, which this flush carries out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog) << "OK closes the dialog";
    Settings back;
    ReadSettings(back, path);
    EXPECT_EQ(back.comforts.Scale, 125);
    EXPECT_TRUE(back.comforts.ChatTimestamps);
    // ChatLog was never touched and stays false.
    EXPECT_FALSE(back.comforts.ChatLog);
    EXPECT_EQ(back.comforts.EffectsVolume, 25);
    EXPECT_TRUE(back.comforts.QuietWhenAway);
    EXPECT_EQ(back.comforts.Keys, KeyBindings().Texts());
    // Writing the options keeps the [INIT] entry already in the file.
    EXPECT_EQ(back.LoginName, "Ann");
    EXPECT_EQ(settings.comforts.EffectsVolume, 25);
}

// Both dialogs can be open at once and set the effects volume: OK here keeps what the sound dialog set
// unless the player moved this bar too, and then this bar's value is what was chosen last.
TEST_F(OptionsDialog, OkKeepsAnEffectsVolumeSetMeanwhileInTheSoundDialog)
{
    Audio audio;
    // Runs once without and once with a change to this dialog's bar. Each pass opens a fresh
    // options dialog.
    for (const bool movedHere : {false, true}) {
        SCOPED_TRACE(movedHere ? "moved here" : "not moved here");
        settings.comforts.EffectsVolume = 100;
        Open();
        // The sound dialog works on the same settings and file. Here it sets effects to 30 and
        // closes before OK is pressed.
        auto* sound = new frmSound(audio, settings, path);
        sound->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sound));
        auto* effects = sound->findChild<QScrollBar*>(QStringLiteral("hsbEffects"));
        ASSERT_NE(effects, nullptr);
        effects->setValue(30);
        sound->close();
        if (movedHere)
            dialog->EffectsBar->setValue(60);
        // A key change gives OK something else to store in the same write.
        Bind(KeyAction::WalkNorthWest, Qt::Key_F7);
        QTest::mouseClick(dialog->OkCmd, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int expected = movedHere ? 60 : 30;
        EXPECT_EQ(settings.comforts.EffectsVolume, expected);
        Settings back;
        ReadSettings(back, path);
        EXPECT_EQ(back.comforts.EffectsVolume, expected);
        EXPECT_EQ(back.comforts.Keys[static_cast<std::size_t>(KeyAction::WalkNorthWest)], "F7");
    }
}

// No control leaves its frame or covers another, and every caption fits its control.
TEST_F(OptionsDialog, ControlsFitTheirFramesAndCaptions)
{
    Open();
    const QList<QWidget*> all = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QWidget*> controls(all.begin(), all.end());
    for (QWidget* frame : all)
        for (QWidget* inner : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!inner->objectName().isEmpty() && !inner->objectName().startsWith(QLatin1String("qt_")))
                controls.push_back(inner);
    for (QWidget* w : controls) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const std::string name = w->objectName().toStdString();
        EXPECT_TRUE(QRect(QPoint(0, 0), w->parentWidget()->size()).contains(w->geometry())) << name;
        // Overlap is checked only between named siblings of the same parent.
        for (QWidget* other : controls)
            if (other != w && other->parentWidget() == w->parentWidget() && !other->objectName().isEmpty() &&
                !other->objectName().startsWith(QLatin1String("qt_")))
                EXPECT_FALSE(w->geometry().intersects(other->geometry())) << name << " and " << other->objectName().toStdString();
        // Word-wrapping labels are exempt from the width check. Buttons and single-line labels
        // must fit their size hint.
        const bool wraps = qobject_cast<QLabel*>(w) != nullptr && qobject_cast<QLabel*>(w)->wordWrap();
        if ((qobject_cast<QLabel*>(w) != nullptr && !wraps) || qobject_cast<QAbstractButton*>(w) != nullptr)
            EXPECT_LE(w->sizeHint().width(), w->width()) << name;
    }
}

// Quiet when away follows whether a window of the client has the keyboard, and only while it is chosen;
// passing the keyboard from one window of the client to another is no absence.
TEST(QuietWhenAwayTest, SilencesWhileNoWindowHasTheKeyboard)
{
    Audio audio;
    Comforts comforts;
    QuietWhenAway quiet(audio, comforts);
    QWidget window;
    // Shows and activates the window, returning whether it became the active window.
    const auto activate = [&] {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    };
    ASSERT_TRUE(activate());

    window.close(); // away, but the option is off
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
    // Waiting twice AwayAfterMs lets any delayed silencing happen if it were going to.
    QTest::qWait(2 * QuietWhenAway::AwayAfterMs);
    EXPECT_FALSE(audio.Quiet);

    comforts.QuietWhenAway = true;
    // Update acts at once when the player is away.
    quiet.Update(); // the player turned it on while away
    EXPECT_TRUE(audio.Quiet);
    ASSERT_TRUE(activate());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !audio.Quiet; }, 1000));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Focus passing to another window of the client is not an absence, so the sound stays on.
    QTest::qWait(2 * QuietWhenAway::AwayAfterMs);
    EXPECT_FALSE(audio.Quiet) << "another window of the client has the keyboard";
    other.close();
    window.close();
    // Once both windows are closed, no window has the keyboard, and silence follows within two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return audio.Quiet; }, 2000));

    comforts.QuietWhenAway = false;
    // Turning the option off lifts the silence at once.
    quiet.Update();
    EXPECT_FALSE(audio.Quiet);
}

} // namespace
} // namespace veyra
