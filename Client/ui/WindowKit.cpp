/*
 * Turns constant tables into Qt widgets. Build walks a Control table in order, has Make create the
 * widget for each row's kind, then applies the properties all kinds share: name, geometry,
 * tooltip, font, style and flags. The widgets and their names go into two parallel vectors of
 * Controls, which later rows use to find their container and window code uses to fetch its
 * controls by name. SetUpWindow, MakeBlack and CentreOver do the same for the window itself.
 */
#include "ui/WindowKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include <cstring>

namespace veyra::kit {
namespace {

bool Has(const Control& row, Setting setting) { return (row.settings & setting) != 0; }

// A null caption gives an empty string; any other byte becomes exactly one character.
QString Latin1(const char* text) { return text != nullptr ? QString::fromLatin1(text) : QString(); }

// The checks run in a fixed order, so a row with several alignment bits gets the first one that
// matches: Centre beats HCentre, which beats Right, which beats TopLeft.
Qt::Alignment Alignment(const Control& row)
{
    if (Has(row, Centre))
        return Qt::AlignCenter;
    if (Has(row, HCentre))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (Has(row, Right))
        return Qt::AlignRight | Qt::AlignVCenter;
    if (Has(row, TopLeft))
        return Qt::AlignLeft | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QPushButton* MakeButton(const Control& row, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    // Only a Default button takes Enter; setting autoDefault here as well keeps it the default
    // even after the focus moves.
    if (Has(row, Default)) {
        button->setDefault(true);
        button->setAutoDefault(true);
    } else {
        // Enter belongs to the window's own rule, not to whichever button has the focus.
        button->setAutoDefault(false);
    }
    if (!Has(row, TwoLines)) {
        button->setText(Latin1(row.caption));
        return button;
    }
    // A push button does not break its caption, so a label on it shows the two lines.
    QString lines = Latin1(row.caption);
    // The button's own text stays empty, so the accessible name keeps the caption as one line.
    button->setAccessibleName(lines);
    // Only the last blank breaks the caption, so "A B C" becomes "A B" over "C".
    lines[lines.lastIndexOf(QLatin1Char(' '))] = QLatin1Char('\n');
    auto* label = new QLabel(lines, button);
    label->setObjectName(Latin1(row.name) + QStringLiteral("Caption"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Font(row.font));
    // The label covers the whole button at the row's size, so its centred text sits in the middle
    // of the button.
    label->setGeometry(0, 0, row.rect.width(), row.rect.height());
    // Clicks pass through the label to the button below.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

// Creates the widget for a row's kind with its caption and kind-specific settings; Build applies
// everything the kinds share. The return after the switch is reached only for a value that is not
// a listed Kind.
QWidget* Make(const Control& row, QWidget* parent)
{
    const QString caption = Latin1(row.caption);
    switch (row.kind) {
    case Kind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Alignment(row));
        // Only top-left labels wrap their words; the other labels keep one line.
        label->setWordWrap(Has(row, TopLeft));
        return label;
    }
    case Kind::Button:
        return MakeButton(row, parent);
    case Kind::TextBox: {
        auto* box = new QLineEdit(caption, parent);
        box->setAlignment(Alignment(row));
        box->setReadOnly(Has(row, ReadOnly));
        if (Has(row, ReadOnly))
            box->setCursorPosition(0); // a long read-only line shows its start
        if (Has(row, Password))
            box->setEchoMode(QLineEdit::Password);
        return box;
    }
    case Kind::TextArea: {
        auto* area = new QTextEdit(parent);
        area->setAcceptRichText(false);
        area->setReadOnly(Has(row, ReadOnly));
        if (row.caption != nullptr)
            area->setPlainText(caption);
        return area;
    }
    case Kind::PlainArea: {
        auto* area = new QPlainTextEdit(parent);
        area->setReadOnly(Has(row, ReadOnly));
        if (row.caption != nullptr)
            area->setPlainText(caption);
        return area;
    }
    case Kind::List: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        return list;
    }
    case Kind::DropDown:
        return new QComboBox(parent);
    case Kind::ScrollBar:
        return new QScrollBar(Qt::Horizontal, parent);
    case Kind::CheckBox:
        return new QCheckBox(caption, parent);
    case Kind::GroupBox:
        return new QGroupBox(caption, parent);
    case Kind::Panel:
        return new QFrame(parent);
    case Kind::Custom:
        // A Custom row must supply its factory, and the widget it returns is placed and named like
        // any other.
        Q_ASSERT(row.make != nullptr);
        return row.make(parent);
    }
    return nullptr;
}

} // namespace

// The family is fixed. Callers set the font only when points is above 0, so a zero size never
// reaches setPointSizeF.
QFont Font(const Typeface& face)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(face.points);
    font.setBold(face.bold);
    font.setItalic(face.italic);
    font.setUnderline(face.underline);
    return font;
}

void MakeBlack(QWidget& widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    widget.setPalette(palette);
    // A child widget paints its Window colour only with auto-fill on; without it the black would
    // show on top-level windows alone.
    widget.setAutoFillBackground(true);
}

void SetUpWindow(QWidget& window, const Window& layout)
{
    window.setObjectName(Latin1(layout.name));
    window.setWindowTitle(Latin1(layout.title));
    // A default QSize is invalid, and it leaves the window's size free.
    if (layout.size.isValid())
        window.setFixedSize(layout.size);
    if (layout.font.points > 0)
        window.setFont(Font(layout.font));
    if (layout.black)
        MakeBlack(window);
}

// Example: a hidden 300x200 window over an owner whose frame is 820x640 around an 800x600 client
// area counts as 320x240 with its frame. Its top-left therefore lands 160 left of and 120 above
// the centre of the owner's frame.
void CentreOver(QWidget& window, const QWidget* owner)
{
    if (owner == nullptr)
        return;
    // A window not shown yet has no frame; the owner's shows how much the window manager adds.
    const QSize frame = window.isVisible() ? window.frameGeometry().size()
                                           : window.size() + owner->frameGeometry().size() - owner->size();
    window.move(owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
}

// A linear search that skips unnamed rows. The first row with a matching name wins, and an unknown
// name gives nullptr.
QWidget* Controls::Find(const char* name) const
{
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] != nullptr && std::strcmp(names_[i], name) == 0)
            return widgets_[i];
    return nullptr;
}

// Rows are built in table order. A row naming a parent needs that container built by an earlier
// row, because Find searches only what is built so far.
Controls Build(QWidget& root, std::span<const Control> table)
{
    Controls built;
    built.widgets_.reserve(table.size());
    built.names_.reserve(table.size());
    for (const Control& row : table) {
        QWidget* parent = row.parent != nullptr ? built.Find(row.parent) : &root;
        Q_ASSERT_X(parent != nullptr, "kit::Build", "a container is built before what it holds");
        QWidget* widget = Make(row, parent);
        if (row.name != nullptr)
            widget->setObjectName(Latin1(row.name));
        // The rectangle is taken relative to the parent found above, the window itself or a
        // container.
        widget->setGeometry(row.rect);
        if (row.toolTip != nullptr)
            widget->setToolTip(Latin1(row.toolTip));
        if (row.font.points > 0)
            widget->setFont(Font(row.font));
        if (row.style != nullptr) {
            // "%1" in a look stands for the control's own name, so that the rule does not reach its children.
            const QString style = Latin1(row.style);
            // Example: the style "QFrame#%1 { border: 0 }" on a row named "Panel1" becomes
            // "QFrame#Panel1 { border: 0 }".
            widget->setStyleSheet(style.contains(QStringLiteral("%1")) ? style.arg(Latin1(row.name)) : style);
        }
        // Only scroll areas take this flag; for other widgets qobject_cast gives nullptr and the
        // flag does nothing.
        if (Has(row, AlwaysScroll))
            if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
                area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        if (Has(row, NoFocus))
            widget->setFocusPolicy(Qt::NoFocus);
        if (Has(row, MouseThrough))
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (Has(row, Disabled))
            widget->setEnabled(false);
        // Hidden rows are still built, so window code can fetch them and show them later.
        if (Has(row, Hidden))
            widget->hide();
        built.widgets_.push_back(widget);
        // Null names are pushed too, which keeps names_ index-aligned with widgets_.
        built.names_.push_back(row.name);
    }
    return built;
}

} // namespace veyra::kit
