/*
 * Builds the non-modal about box from a constant table: a read-only credits area, a read-only line
 * and an OK button. The dialog deletes itself when closed. ShowAbout keeps a guarded pointer to
 * it, so a visible box is reused and a closed one is replaced by a new one.
 */
#include "ui/frmAbout.h"

#include "ui/WindowKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace veyra {
namespace {

// The crew credits its work by role; nobody is named.
constexpr const char* Credits =
    "VEYRA\n"
    "A role-playing game on a hex grid\n"
    "\n"
    "Client shell, start-up and settings\n"
    "    The Veyra developers\n"
    "\n"
    "Network protocol and handshake\n"
    "    The Veyra developers\n"
    "\n"
    "Hex world engine and drawing\n"
    "    The Veyra developers\n"
    "\n"
    "Windows, inventory and trade\n"
    "    The Veyra developers\n"
    "\n"
    "Sound effects and music\n"
    "    The Veyra developers\n"
    "\n"
    "Demo world, graphics and the mask tool\n"
    "    The Veyra developers\n"
    "\n"
    "Testing\n"
    "    Everyone who walked the hexes with us\n"
    "\n"
    "Thank you for playing.";

constexpr const char* WebSite = "Veyra project home page (address to be announced)";

using namespace kit;

constexpr Window AboutWindowLayout{.name = "frmAbout", .title = "About Veyra", .size = {469, 263}, .black = true};

// The style sheets use type selectors, so the black look and the frame apply only to the widget
// class named.
constexpr Control AboutControls[] = {
    {.name = "Text1", .kind = Kind::PlainArea, .rect = {6, 4, 287, 225}, .caption = Credits, .font = {8.25, true},
     .style = "QPlainTextEdit { background: black; color: white; border: 1px solid #606060; }",
     .settings = ReadOnly | AlwaysScroll},
    {.name = "Text2", .kind = Kind::TextBox, .rect = {4, 236, 289, 21}, .caption = WebSite, .font = {8.25, true},
     .style = "QLineEdit { background: black; color: white; border: 1px solid #606060; }", .settings = ReadOnly},
    {.name = "Label1", .kind = Kind::Label, .rect = {298, 44, 176, 124}, .caption = "Veyra Crew", .font = {21.75, true},
     .style = look::CyanText, .settings = TopLeft},
    // Enter presses the default button and Escape rejects: both close the box.
    {.name = "cmdOK", .kind = Kind::Button, .rect = {318, 226, 147, 31}, .caption = "OK", .settings = Default},
};

} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    // A closed box is deleted, which nulls every QPointer to it, including the one ShowAbout
    // keeps.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    SetUpWindow(*this, AboutWindowLayout);
    const Controls controls = Build(*this, AboutControls);
    Text1 = controls.Get<QPlainTextEdit>("Text1");
    Text2 = controls.Get<QLineEdit>("Text2");
    Label1 = controls.Get<QLabel>("Label1");
    cmdOK = controls.Get<QPushButton>("cmdOK");
    // accept() ends the dialog, and with delete-on-close set it is deleted as well.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

frmAbout* ShowAbout(QPointer<frmAbout>& about, QWidget* owner)
{
    // A hidden box may be closed and still awaiting deletion, so it is replaced rather than shown
    // again. Only a new box is centred; a box already open keeps its place.
    if (about.isNull() || !about->isVisible()) {
        about = new frmAbout(owner);
        CentreOver(*about, owner);
    }
    about->show();
    about->raise();
    about->activateWindow();
    return about.data();
}

} // namespace veyra
