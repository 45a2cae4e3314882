// veyra-e2e-client: the real client (the same start-up, windows, main loop and shutdown as `veyra`) with a
// player at the keys. It is copied into a game folder and started from there like the client; a test
// sends it one command per line on stdin and gets one answer per line on stdout, "@@ ok ..." or
// "@@ error ...". The commands find windows and controls by their names and type, click and press keys
// into them through QtTest, exactly as a player's input arrives; nothing reaches into the client's state.
//
// Widget paths: a top-level window's name, optionally followed by "/" and the names of controls inside
// it ("frmCon/Nametxt", "FrmMain/InvPic/Command2"). Visible windows are searched first.
//
//   ping                         alive?
//   windows                      names of the visible top-level windows
//   text PATH                    the text of a label, box, button, list (lines) or a window's title
//   visible PATH | enabled PATH  1 or 0 (0 when there is no such control)
//   current PATH                 selected row of a list or drop-down list (-1 for none)
//   type PATH TEXT               clicks into the box and types TEXT key by key
//   clear PATH                   selects everything in the box and deletes it with Backspace
//   click PATH                   left click in the middle of the control
//   clickat PATH X Y [right]     click at (X, Y) inside the control
//   clickin PATH X Y [right]     click at (X, Y) of the control on whatever shows there (the topmost child)
//   mousepress PATH X Y [right] | mouserelease PATH X Y [right]
//                                one half of a click at (X, Y) of the control, on its topmost child there
//                                (a held button walks)
//   row PATH N [double|right]    click on row N (from 0) of a list
//   choose PATH N                opens a drop-down list and picks entry N with the keyboard
//   key PATH KEY                 press and release, e.g. "Home", "Return", "Ctrl+G", "Alt", "F1"
//   press PATH KEY | release PATH KEY    one half of a key stroke (walking keys are held)
//   activate PATH                brings the control's window to the front with the keyboard
//   focus                        the window and control that have the keyboard
//   msgbox                       the text of the open message box, or "none"
//   msgbox-ok                    presses OK on the open message box
//   grab PATH FILE               saves a picture of the control
//   geometry PATH                the control's window frame on the screen: X Y WIDTH HEIGHT
//   size PATH                    the control's own width and height, without any frame: WIDTH HEIGHT
//   close PATH                   closes the control's window as the window's close button does
//
// Actions answer before they run, because a click may open a modal box whose event loop keeps the
// action from returning; later commands then run inside that loop, as a player's clicks would.
#include "app/Startup.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <deque>
#include <string>
#include <unistd.h>

namespace {

QString Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QWidget* FindIn(QWidget* root, const QStringList& path)
{
    QWidget* current = root;
    for (qsizetype i = 1; i < path.size() && current != nullptr; ++i) {
        QWidget* visibleMatch = nullptr;
        QWidget* anyMatch = nullptr;
        for (QWidget* child : current->findChildren<QWidget*>(path[i])) {
            if (anyMatch == nullptr)
                anyMatch = child;
            if (visibleMatch == nullptr && child->isVisible())
                visibleMatch = child;
        }
        current = visibleMatch != nullptr ? visibleMatch : anyMatch;
    }
    return current;
}

QWidget* FindWidget(const QString& pathText)
{
    const QStringList path = pathText.split(QLatin1Char('/'));
    QWidget* hidden = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != path.front())
            continue;
        QWidget* found = FindIn(top, path);
        if (found == nullptr)
            continue;
        if (top->isVisible())
            return found;
        if (hidden == nullptr)
            hidden = found;
    }
    return hidden;
}

// Clicks near the right end of the box's text, where a player clicks to type on: in a box of several
// lines that is inside the text area, left of its scroll bar.
void ClickToType(QWidget* box)
{
    QWidget* area = box;
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(box))
        area = scrolled->viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() - 4, area->height() / 2));
}

QMessageBox* OpenMessageBox()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

QString WidgetText(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* t = qobject_cast<QTextEdit*>(w))
        return t->toPlainText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows.join(QLatin1Char('\n'));
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStringList rows;
        for (int i = 0; i < combo->count(); ++i)
            rows << combo->itemText(i);
        return rows.join(QLatin1Char('\n'));
    }
    return w->isWindow() ? w->windowTitle() : QString();
}

// "Ctrl+G", "Home", "Alt", "F1", "Return": the key and its modifiers.
bool ParseKey(const QString& name, Qt::Key& key, Qt::KeyboardModifiers& modifiers)
{
    static const struct {
        const char* name;
        Qt::Key key;
    } bare[] = {{"Alt", Qt::Key_Alt}, {"Ctrl", Qt::Key_Control}, {"Shift", Qt::Key_Shift}};
    for (const auto& b : bare)
        if (name == QLatin1String(b.name)) {
            key = b.key;
            modifiers = {};
            return true;
        }
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return false;
    key = sequence[0].key();
    modifiers = sequence[0].keyboardModifiers();
    return true;
}

class Driver : public QObject {
public:
    Driver() : notifier_(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { ReadInput(); });
    }

private:
    void Answer(const QString& text)
    {
        const QByteArray line = "@@ " + text.toUtf8() + "\n";
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
        std::fflush(stdout);
    }
    void Ok(const QString& text = QString()) { Answer(text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text); }
    void Error(const QString& text) { Answer(QStringLiteral("error ") + text); }

    void ReadInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The test is gone: nobody will press anything again.
            notifier_.setEnabled(false);
            ::_exit(3);
        }
        pending_.append(buffer, n);
        qsizetype end;
        // Lines are taken from the front one at a time: a command that runs a modal box's event loop
        // lets the next lines run inside it, still in order.
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
            Run(line);
        }
    }

    void Run(const QString& line)
    {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString pathText = line.section(QLatin1Char(' '), 1, 1);
        const QString rest = line.section(QLatin1Char(' '), 2);

        if (command == QLatin1String("ping"))
            return Ok();
        if (command == QLatin1String("windows")) {
            QStringList names;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->isWindow())
                    names << (top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className())
                                                          : top->objectName());
            names.sort();
            return Ok(names.join(QLatin1Char(',')));
        }
        if (command == QLatin1String("focus")) {
            QWidget* window = QApplication::activeWindow();
            QWidget* focus = QApplication::focusWidget();
            return Ok((window ? window->objectName() : QStringLiteral("-")) + QLatin1Char(' ') +
                      (focus ? focus->objectName() : QStringLiteral("-")));
        }
        if (command == QLatin1String("msgbox")) {
            QMessageBox* box = OpenMessageBox();
            return Ok(box == nullptr ? QStringLiteral("none") : Escape(box->text()));
        }
        if (command == QLatin1String("msgbox-ok")) {
            QMessageBox* box = OpenMessageBox();
            if (box == nullptr)
                return Error(QStringLiteral("no message box"));
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (ok == nullptr)
                return Error(QStringLiteral("message box without OK"));
            Ok();
            QTest::mouseClick(ok, Qt::LeftButton);
            return;
        }

        QWidget* w = FindWidget(pathText);
        if (command == QLatin1String("visible"))
            return Ok(w != nullptr && w->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
        if (w == nullptr)
            return Error(QStringLiteral("no control ") + pathText);

        if (command == QLatin1String("text"))
            return Ok(Escape(WidgetText(w)));
        if (command == QLatin1String("enabled"))
            return Ok(w->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
        if (command == QLatin1String("current")) {
            if (auto* list = qobject_cast<QListWidget*>(w))
                return Ok(QString::number(list->currentRow()));
            if (auto* combo = qobject_cast<QComboBox*>(w))
                return Ok(QString::number(combo->currentIndex()));
            return Error(QStringLiteral("not a list"));
        }
        if (command == QLatin1String("grab")) {
            if (!w->grab().save(rest))
                return Error(QStringLiteral("cannot save ") + rest);
            return Ok();
        }
        if (command == QLatin1String("geometry")) {
            const QRect frame = w->window()->frameGeometry();
            return Ok(QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
        }
        if (command == QLatin1String("size"))
            return Ok(QStringLiteral("%1 %2").arg(w->width()).arg(w->height()));
        if (command == QLatin1String("activate")) {
            QWidget* window = w->window();
            window->raise();
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window, 2000))
                return Error(QStringLiteral("window not active"));
            return Ok();
        }
        if (command == QLatin1String("type")) {
            Ok();
            ClickToType(w);
            QTest::keyClicks(w, rest);
            return;
        }
        if (command == QLatin1String("clear")) {
            Ok();
            ClickToType(w);
            QTest::keyClick(w, Qt::Key_End);
            QTest::keyClick(w, Qt::Key_Home, Qt::ShiftModifier);
            QTest::keyClick(w, Qt::Key_Backspace);
            return;
        }
        if (command == QLatin1String("click")) {
            Ok();
            QTest::mouseClick(w, Qt::LeftButton);
            return;
        }
        if (command == QLatin1String("clickat") || command == QLatin1String("clickin") ||
            command == QLatin1String("mousepress") || command == QLatin1String("mouserelease")) {
            const QStringList parts = rest.split(QLatin1Char(' '));
            if (parts.size() < 2)
                return Error(command + QStringLiteral(" needs X Y"));
            QPoint at(parts[0].toInt(), parts[1].toInt());
            const Qt::MouseButton button = parts.size() > 2 && parts[2] == QLatin1String("right") ? Qt::RightButton
                                                                                                 : Qt::LeftButton;
            QWidget* target = w;
            if (command != QLatin1String("clickat")) {
                if (QWidget* child = w->childAt(at)) {
                    at = child->mapFrom(w, at);
                    target = child;
                }
            }
            Ok();
            if (command == QLatin1String("mousepress"))
                QTest::mousePress(target, button, {}, at);
            else if (command == QLatin1String("mouserelease"))
                QTest::mouseRelease(target, button, {}, at);
            else
                QTest::mouseClick(target, button, {}, at);
            return;
        }
        if (command == QLatin1String("row")) {
            auto* list = qobject_cast<QListWidget*>(w);
            const QStringList parts = rest.split(QLatin1Char(' '));
            bool number = false;
            const int row = parts.value(0).toInt(&number);
            if (list == nullptr || !number || row < 0 || row >= list->count())
                return Error(QStringLiteral("no row ") + rest + QStringLiteral(" in ") + pathText);
            const QString how = parts.value(1);
            list->scrollToItem(list->item(row));
            const QPoint at = list->visualItemRect(list->item(row)).center();
            QWidget* viewport = list->viewport();
            Ok();
            if (how == QLatin1String("double")) {
                QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
                QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
            } else if (how == QLatin1String("right")) {
                QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
                QTest::mouseClick(viewport, Qt::RightButton, {}, at);
            } else {
                QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            }
            return;
        }
        if (command == QLatin1String("choose")) {
            auto* combo = qobject_cast<QComboBox*>(w);
            bool number = false;
            const int entry = rest.toInt(&number);
            if (combo == nullptr || !number || entry < 0 || entry >= combo->count())
                return Error(QStringLiteral("no entry ") + rest + QStringLiteral(" in ") + pathText);
            Ok();
            // Open the list, walk to the entry with the arrow keys and take it with Enter.
            combo->setFocus(Qt::MouseFocusReason);
            combo->showPopup();
            QWidget* popup = combo->view();
            QTest::keyClick(popup, Qt::Key_Home);
            for (int i = 0; i < entry; ++i)
                QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
            return;
        }
        if (command == QLatin1String("key") || command == QLatin1String("press") ||
            command == QLatin1String("release")) {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            if (!ParseKey(rest, key, modifiers))
                return Error(QStringLiteral("unknown key ") + rest);
            Ok();
            if (command == QLatin1String("key"))
                QTest::keyClick(w, key, modifiers);
            else if (command == QLatin1String("press"))
                QTest::keyPress(w, key, modifiers);
            else
                QTest::keyRelease(w, key, modifiers);
            return;
        }
        if (command == QLatin1String("close")) {
            Ok();
            w->window()->close();
            return;
        }
        Error(QStringLiteral("unknown command ") + command);
    }

    QSocketNotifier notifier_;
    QByteArray pending_;
};

// Runs inside the client's own QApplication constructor: the driver lives as long as the application.
void StartDriver()
{
    auto* driver = new Driver;
    driver->setParent(QCoreApplication::instance());
    std::fputs("@@ started\n", stdout);
    std::fflush(stdout);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)

int main(int argc, char** argv)
{
    return veyra::RunClient(argc, argv);
}
