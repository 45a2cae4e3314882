#include "ui/frmAbout.h"

#include <QFont>
#include <QPalette>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace veyra {
namespace {

QFont WindowFont(double pointSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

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

} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("About Veyra"));
    setFixedSize(469, 263);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(6, 4, 287, 225);
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setFont(WindowFont(8.25, true));
    Text1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: white; border: 1px solid #606060; }"));
    Text1->setPlainText(QString::fromUtf8(Credits));

    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(4, 236, 289, 21);
    Text2->setReadOnly(true);
    Text2->setFont(WindowFont(8.25, true));
    Text2->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: white; border: 1px solid #606060; }"));
    Text2->setText(QString::fromUtf8(WebSite));
    Text2->setCursorPosition(0);

    Label1 = new QLabel(QStringLiteral("Veyra Crew"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(298, 44, 176, 124);
    Label1->setFont(WindowFont(21.75, true));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setStyleSheet(QStringLiteral("color: #00FFFF; background: transparent;"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(318, 226, 147, 31);
    // Enter presses the default button and Escape rejects: both close the box.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

frmAbout* ShowAbout(QPointer<frmAbout>& about, QWidget* owner)
{
    if (about.isNull() || !about->isVisible())
        about = new frmAbout(owner);
    about->show();
    about->raise();
    about->activateWindow();
    return about.data();
}

} // namespace veyra
