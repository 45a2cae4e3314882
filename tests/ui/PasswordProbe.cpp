// One start of the client as far as the password goes, for the secret-store test: the settings file is
// read, the connect dialog comes up with the real secret store behind it, and the dialog shows what
// start-up gave it. With a new password given, the player then types it and presses Connect; with
// --forget-and-cancel, the player empties the box and presses Cancel, and the probe ends as the client does.
//
//   password_probe SETTINGS_FILE SERVICE [NEW_PASSWORD | --forget-and-cancel]
//
// Prints "box=" (the password box once the store has answered) and, last, "file=" (the Password line of
// the settings file once every store job has answered). Exits 2 when the store does not answer.
#include "shell/Ini.h"
#include "shell/Settings.h"
#include "ui/PasswordStore.h"
#include "ui/frmCon.h"

#include "LoginState.h"
#include "QtPump.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <string_view>

namespace {

// Counts the store's answers, so that the probe knows when start-up's and Connect's jobs are over.
class CountingStore : public veyra::PasswordStore {
public:
    explicit CountingStore(const std::string& service) : store_(service) {}
    int answers = 0;
    void Load(std::function<void(std::optional<std::string>)> done) override
    {
        store_.Load([this, done = std::move(done)](std::optional<std::string> password) {
            done(std::move(password));
            ++answers;
        });
    }
    void Save(const std::string& password, std::function<void(bool)> done) override
    {
        store_.Save(password, [this, done = std::move(done)](bool held) {
            done(held);
            ++answers;
        });
    }

    void Finish() { store_.Finish(); }

private:
    veyra::KeychainPasswordStore store_;
};

} // namespace

int main(int argc, char** argv)
{
    using namespace veyra;
    QApplication app(argc, argv);
    if (argc < 3)
        return 1;
    const std::string ini = argv[1];

    test::LoginState state; // no socket: Connect asks nobody
    state.WireContext(nullptr);
    Settings& settings = state.settings;
    ReadStartupSettings(settings, ini);
    settings.ServerHost = LoopbackHostName;

    CountingStore store(argv[2]);
    ConnectWindow dialog(ConnectDialogContext{&state.context, &store, ini, {}});
    dialog.Show();
    LoadRememberedPassword(settings, store, ini, [&dialog] { dialog.ShowRememberedPassword(); });
    if (!test::PumpUntil([&] { return store.answers == 1; }, 20000))
        return 2;
    std::printf("box=%s\n", dialog.Form()->Passwordtxt->text().toStdString().c_str());

    if (argc > 3 && std::string_view(argv[3]) == "--forget-and-cancel") {
        // The player empties the box and presses Cancel: the client ends at once, as it does then.
        frmCon& form = *dialog.Form();
        form.Passwordtxt->clear();
        QTest::mouseClick(form.Command2, Qt::LeftButton);
        store.Finish();
        std::printf("file=%s\n", GetSetting(ini, "INIT", "Password").c_str());
        return 0;
    }
    if (argc > 3) {
        frmCon& form = *dialog.Form();
        form.activateWindow();
        form.Nametxt->setText(QStringLiteral("Zed"));
        form.Passwordtxt->setFocus();
        QTest::keyClick(form.Passwordtxt, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.Passwordtxt, QString::fromLatin1(argv[3]));
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        if (!test::PumpUntil([&] { return store.answers == 2; }, 20000))
            return 2;
    }
    std::printf("file=%s\n", GetSetting(ini, "INIT", "Password").c_str());
    return 0;
}
