/*
 * Shows the server's message of the day in a read-only, scrolling text area, with every line
 * centred, on a painted night-blue plate, and closes on OK. The form turns the wire text into one
 * line feed per line and centres all of its paragraphs each time the text is set. MotdWindow
 * builds the form on demand and builds a new one once the old one is closed, because a closed form
 * is marked unloaded and deletes itself. Refresh writes the owner's current text into a form that
 * is still open.
 */
#include "ui/frmMOTD.h"

#include "ui/WindowKit.h"
#include "ui/WireText.h"

#include <QCloseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace veyra {
namespace {

using namespace kit;

constexpr Window MotdWindowLayout{.name = "frmMOTD", .title = "Message of the Day", .size = {339, 426}};

constexpr Control MotdControls[] = {
    {.name = "MOTDtxt", .kind = Kind::TextArea, .rect = {24, 22, 293, 345}, .font = {12, true},
     .style = "QTextEdit { background: black; color: white; }", .settings = ReadOnly | AlwaysScroll},
    {.name = "Command1", .kind = Kind::Button, .rect = {100, 388, 141, 33}, .caption = "OK", .font = {14.25, true}},
};

// The server separates lines with CR LF; the text box wants one line feed per line.
QString DisplayText(const std::string& motdText)
{
    QString text = FromWire(motdText);
    // CR LF must be replaced before a lone CR: in the other order "a\r\nb" would become "a\n\nb",
    // with an extra blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

frmMOTD::frmMOTD(const std::string& motdText, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    SetUpWindow(*this, MotdWindowLayout);
    const Controls controls = Build(*this, MotdControls);
    MOTDtxt = controls.Get<QTextEdit>("MOTDtxt");
    Command1 = controls.Get<QPushButton>("Command1");
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    SetText(motdText);
}

void frmMOTD::SetText(const std::string& motdText)
{
    MOTDtxt->setPlainText(DisplayText(motdText));
    // Must follow setPlainText, which replaces every block and its format; selecting the whole
    // document lets one merge centre each paragraph at once.
    QTextCursor cursor(MOTDtxt->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

void frmMOTD::paintEvent(QPaintEvent*)
{
    // The background: a night-blue plate with a thin gold frame around the text.
    QPainter p(this);
    QLinearGradient plate(0, 0, 0, height());
    plate.setColorAt(0.0, QColor(0x10, 0x14, 0x2C));
    plate.setColorAt(1.0, QColor(0x02, 0x02, 0x06));
    p.fillRect(rect(), plate);
    p.setPen(QPen(QColor(0xB0, 0x90, 0x48), 2));
    // The gold frame sits 6 pixels outside the text area's geometry, so it follows the area
    // wherever the layout puts it.
    p.drawRect(MOTDtxt->geometry().adjusted(-6, -6, 6, 6));
    p.drawRect(rect().adjusted(3, 3, -4, -4));
}

void frmMOTD::closeEvent(QCloseEvent* event)
{
    // Form() reports no window from here on, even before the deferred delete removes the widget
    // and clears the QPointer.
    unloaded_ = true;
    QWidget::closeEvent(event);
}

void MotdWindow::Show()
{
    if (form_.isNull() || form_->IsUnloaded())
        form_ = new frmMOTD(motdText_, owner_);
    // Centred only when hidden, so a window the player has moved stays where it is when Show runs
    // again.
    if (!form_->isVisible())
        CentreOver(*form_, owner_);
    form_->show();
    form_->raise();
}

void MotdWindow::Refresh()
{
    if (frmMOTD* form = Form())
        form->SetText(motdText_);
}

void MotdWindow::Unload()
{
    if (!form_.isNull())
        form_->close();
    // Cleared so that the next Show builds a fresh form.
    form_ = nullptr;
}

} // namespace veyra
