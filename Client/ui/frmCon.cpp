#include "ui/frmCon.h"

#include "net/Handshake.h"
#include "ui/PasswordStore.h"
#include "ui/WindowKit.h"
#include "ui/WireText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace veyra {
namespace {

using namespace kit;

constexpr Window ConnectWindowLayout{
    .name = "frmCon", .title = "Connect to Veyra", .size = {281, 282}, .font = {8.25, true}, .black = true};

constexpr Control ConnectControls[] = {
    {.name = "Label3", .kind = Kind::Label, .rect = {10, 16, 53, 17}, .caption = "Name"},
    {.name = "Nametxt", .kind = Kind::TextBox, .rect = {112, 12, 153, 21}, .toolTip = "Your Character Name"},
    {.name = "Label4", .kind = Kind::Label, .rect = {10, 44, 99, 17}, .caption = "Password"},
    {.name = "Passwordtxt", .kind = Kind::TextBox, .rect = {112, 40, 153, 21}, .toolTip = "Your Character Password",
     .settings = Password},
    {.name = "Command3", .kind = Kind::Button, .rect = {16, 88, 249, 33}, .caption = "New Character",
     .toolTip = "Make a New Character"},
    {.name = "Label2", .kind = Kind::Label, .rect = {10, 156, 49, 17}, .caption = "Port"},
    {.name = "Porttxt", .kind = Kind::TextBox, .rect = {108, 152, 157, 21}, .caption = "7777",
     .toolTip = "Server Port to Connect to"},
    {.name = "Label1", .kind = Kind::Label, .rect = {10, 184, 50, 17}, .caption = "Host", .settings = Hidden},
    {.name = "ServerIPtxt", .kind = Kind::TextBox, .rect = {108, 180, 157, 21}, .caption = LoopbackHostName,
     .settings = Hidden},
    // Below the host box, in the space above the buttons, and shown with it.
    {.name = "Securechk", .kind = Kind::CheckBox, .rect = {108, 206, 157, 19}, .caption = "Encrypted (TLS)",
     .toolTip = "Encrypt the connection; the server must offer it", .settings = Hidden},
    {.name = "Command1", .kind = Kind::Button, .rect = {8, 232, 129, 41}, .caption = "Connect",
     .toolTip = "Connect to Veyra Server"},
    {.name = "Command2", .kind = Kind::Button, .rect = {146, 232, 133, 41}, .caption = "Cancel",
     .toolTip = "Close Veyra Client"},
};

// True for a key that would put text into a box. Editing keys (Delete, Backspace, arrows, Home, End)
// and shortcuts (Ctrl+A, C, V, X, Z) type nothing, so the character filters leave them to the box.
bool TypesText(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::ControlModifier || modifiers == Qt::MetaModifier)
        return false;
    const QString text = key.text();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() != QChar::Other_Control; });
}

bool IsAllowedPortChar(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsAllowedLoginChar(QChar c) { return IsAllowedNameChar(c.unicode()); }

// Text that reaches a box other than by a typed key (pasted, dropped, from an input method) goes through
// the same filter as typed characters; the cursor stays after what was kept.
void FilterEditedText(QLineEdit* box, bool (*allowed)(QChar))
{
    QObject::connect(box, &QLineEdit::textEdited, box, [box, allowed](const QString& text) {
        QString kept;
        kept.reserve(text.size());
        const int at = box->cursorPosition();
        int cursor = at;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (allowed(text[i]))
                kept.append(text[i]);
            else if (i < at)
                --cursor;
        }
        if (kept.size() == text.size())
            return;
        box->setText(kept);
        box->setCursorPosition(cursor);
    });
}

} // namespace

frmCon::frmCon(const ConnectDialogContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context)
{
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, ConnectWindowLayout);
    setStyleSheet(QStringLiteral("QLineEdit { background: black; color: white; border: 1px solid #808080; "
                                 "lineedit-password-character: 42; } QLabel, QCheckBox { color: white; } "
                                 "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #808080; "
                                 "background: black; } QCheckBox::indicator:checked { background: white; }"));
    const Controls controls = Build(*this, ConnectControls);
    Label3 = controls.Get<QLabel>("Label3");
    Nametxt = controls.Get<QLineEdit>("Nametxt");
    Label4 = controls.Get<QLabel>("Label4");
    Passwordtxt = controls.Get<QLineEdit>("Passwordtxt");
    Command3 = controls.Get<QPushButton>("Command3");
    Label2 = controls.Get<QLabel>("Label2");
    Porttxt = controls.Get<QLineEdit>("Porttxt");
    Label1 = controls.Get<QLabel>("Label1");
    ServerIPtxt = controls.Get<QLineEdit>("ServerIPtxt");
    Securechk = controls.Get<QCheckBox>("Securechk");
    Command1 = controls.Get<QPushButton>("Command1");
    Command2 = controls.Get<QPushButton>("Command2");
    // The dialog judges the keys typed into its boxes and buttons before they do.
    for (QWidget* control : {static_cast<QWidget*>(Nametxt), static_cast<QWidget*>(Passwordtxt),
                             static_cast<QWidget*>(Porttxt), static_cast<QWidget*>(ServerIPtxt),
                             static_cast<QWidget*>(Securechk),
                             static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command1),
                             static_cast<QWidget*>(Command2)})
        control->installEventFilter(this);

    FilterEditedText(Nametxt, IsAllowedLoginChar);
    FilterEditedText(Passwordtxt, IsAllowedLoginChar);
    FilterEditedText(Porttxt, IsAllowedPortChar);

    connect(Command1, &QPushButton::clicked, this, &frmCon::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmCon::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmCon::Command3_Click);
    installEventFilter(this);
}

void frmCon::showEvent(QShowEvent* event)
{
    // The dialog becomes the player's window again (at start-up, and back from the creation window):
    // the boxes show the settings as last read or saved.
    FillFromSettings();
    QWidget::showEvent(event);
}

void frmCon::FillFromSettings()
{
    const Settings* settings = context_.protocol != nullptr ? context_.protocol->settings : nullptr;
    if (settings == nullptr)
        return;
    Nametxt->setText(FromWire(settings->LoginName));
    Passwordtxt->setText(FromWire(settings->LoginPassword));
    Porttxt->setText(QString::number(settings->ServerPort));
    Securechk->setChecked(settings->Secure != 0);
}

void frmCon::ReadFields()
{
    Settings& settings = *context_.protocol->settings;
    settings.LoginName = ToWire(Nametxt->text());
    settings.LoginPassword = ToWire(Passwordtxt->text());
    settings.ServerHost = ToWire(ServerIPtxt->text());
    settings.ServerPort = PortFromText(ToWire(Porttxt->text()));
    settings.Secure = Securechk->isChecked() ? 1 : 0;
    // What the file holds now is checked and saved: an edit made there while this dialog was open (after
    // a changed certificate was refused, say) would otherwise be written over by the value read at start.
    if (const std::optional<std::string> pinned = ReadServerFingerprint(context_.settingsPath))
        settings.ServerFingerprint = *pinned;
}

bool frmCon::Validate()
{
    const Settings& settings = *context_.protocol->settings;
    const auto message = ValidateConnectFields(settings.ServerHost, ToWire(Porttxt->text()), settings.LoginPassword,
                                               settings.LoginName);
    if (!message)
        return true;
    if (context_.protocol->ui != nullptr)
        context_.protocol->ui->ShowMessageBox(*message);
    return false;
}

void frmCon::Save()
{
    Settings& settings = *context_.protocol->settings;
    if (context_.passwords != nullptr)
        SaveSettingsAndPassword(settings, *context_.passwords, context_.settingsPath);
    else
        SaveSettings(settings, context_.settingsPath);
}

void frmCon::ShowRememberedPassword()
{
    // The store answers after the dialog came up: a box the player has typed into is left alone.
    const Settings* settings = context_.protocol != nullptr ? context_.protocol->settings : nullptr;
    if (settings != nullptr && Passwordtxt->text().isEmpty())
        Passwordtxt->setText(FromWire(settings->LoginPassword));
}

void frmCon::Command1_Click()
{
    if (busy_ || inHandler_ || context_.protocol == nullptr)
        return;
    inHandler_ = true;
    ReadFields();
    const QPointer<frmCon> self(this);
    const bool valid = Validate();
    if (self.isNull())
        return;
    if (valid) {
        Save();
        busy_ = true;
        setCursor(Qt::WaitCursor);
        RequestConnect(*context_.protocol, false);
    }
    inHandler_ = false;
}

void frmCon::Command3_Click()
{
    if (inHandler_ || context_.protocol == nullptr)
        return;
    inHandler_ = true;
    ReadFields();
    const QPointer<frmCon> self(this);
    const bool valid = Validate();
    if (self.isNull())
        return; // connected while the message was open: the dialog is gone
    if (valid) {
        Save();
        hide();
        if (context_.showNewChar)
            context_.showNewChar();
    }
    inHandler_ = false;
}

void frmCon::Command2_Click()
{
    if (inHandler_ || context_.protocol == nullptr)
        return;
    inHandler_ = true;
    ReadFields();
    Save();
    if (context_.protocol->clientRunning != nullptr)
        *context_.protocol->clientRunning = false;
    inHandler_ = false;
}

void frmCon::ResetPointer()
{
    busy_ = false;
    unsetCursor();
}

bool frmCon::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        // The dialog sees key releases before its controls: Ctrl+I shows the host box.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_I && key->modifiers() == Qt::ControlModifier) {
            ServerIPtxt->setText(QString::fromLatin1(LoopbackHostName));
            ServerIPtxt->show();
            Label1->show();
            Securechk->show();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || (watched != Nametxt && watched != Passwordtxt && watched != Porttxt))
        return QWidget::eventFilter(watched, event);

    // Only typed characters are judged; the whole key is refused when one of them is not allowed.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!TypesText(*key))
        return false;
    const auto allowed = watched == Porttxt ? IsAllowedPortChar : IsAllowedLoginChar;
    const QString text = key->text();
    return !std::all_of(text.begin(), text.end(),
                        [allowed](QChar c) { return c.category() == QChar::Other_Control || allowed(c); });
}

void frmCon::closeEvent(QCloseEvent* event)
{
    unloaded_ = true;
    // Closing the dialog before a connection was made ends the client.
    if (context_.protocol != nullptr && context_.protocol->connection != nullptr &&
        !context_.protocol->connection->Connected && context_.protocol->clientRunning != nullptr)
        *context_.protocol->clientRunning = false;
    QWidget::closeEvent(event);
}

void ConnectWindow::Show()
{
    if (form_.isNull() || form_->IsUnloaded())
        form_ = new frmCon(context_);
    form_->show();
    form_->raise();
    form_->activateWindow();
}

void ConnectWindow::Unload()
{
    if (!form_.isNull())
        form_->close();
    form_ = nullptr;
}

void ConnectWindow::ResetPointer()
{
    if (frmCon* form = Form())
        form->ResetPointer();
}

void ConnectWindow::ShowRememberedPassword()
{
    if (frmCon* form = Form())
        form->ShowRememberedPassword();
}

} // namespace veyra
