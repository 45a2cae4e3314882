#pragma once
// The connect dialog: name, password, port and (after Ctrl+I) the host and the choice of encryption,
// with Connect, New Character and Cancel.
#include "net/Protocol.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veyra {

class PasswordStore;

// The host the hidden host box holds until the player changes it.
inline constexpr const char* LoopbackHostName = "localhost";

// What the dialog needs from the rest of the client; everything outlives the dialog.
struct ConnectDialogContext {
    ProtocolContext* protocol = nullptr;
    PasswordStore* passwords = nullptr; // nullptr: no secret store, the password stays in the file
    std::string settingsPath;           // the player's "Veyra.ini"
    // New Character: the dialog hides and the creation window comes.
    std::function<void()> showNewChar;
};

class frmCon : public QWidget {
    Q_OBJECT
public:
    explicit frmCon(const ConnectDialogContext& context, QWidget* parent = nullptr);

    void Command1_Click(); // Connect
    void Command2_Click(); // Cancel
    void Command3_Click(); // New Character

    // A failed attempt the player may retry: the arrow pointer comes back and Connect works again.
    void ResetPointer();
    // The remembered password arrived from the secret store: shown unless the player typed one.
    void ShowRememberedPassword();
    bool IsBusy() const { return busy_; }
    bool IsUnloaded() const { return unloaded_; }

    QLabel* Label3 = nullptr;
    QLineEdit* Nametxt = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Passwordtxt = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Porttxt = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* ServerIPtxt = nullptr;
    QCheckBox* Securechk = nullptr; // in the host area: encrypt the connection
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillFromSettings();
    void ReadFields();
    bool Validate();
    void Save();

    ConnectDialogContext context_;
    bool busy_ = false;
    bool inHandler_ = false;
    bool unloaded_ = false;
};

// The dialog as the rest of the client sees it: shown at start-up, hidden while the creation window is
// open, unloaded once connected.
class ConnectWindow {
public:
    explicit ConnectWindow(ConnectDialogContext context) : context_(std::move(context)) {}

    void Show();
    void Unload();
    void ResetPointer();
    void ShowRememberedPassword();
    frmCon* Form() const { return form_.isNull() || form_->IsUnloaded() ? nullptr : form_.data(); }

private:
    ConnectDialogContext context_;
    QPointer<frmCon> form_;
};

} // namespace veyra
