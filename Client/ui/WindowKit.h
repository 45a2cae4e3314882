#pragma once
// The window kit: a window's controls are one constant table, built into widgets by one function that
// names them and gives them the common look. The window classes keep only their behaviour.
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <span>
#include <vector>

class QFont;

namespace veyra::kit {

// The windows were laid out for Arial and MS Sans Serif; Liberation Sans has the same metrics, so every
// caption fits its control. Points 0 keeps the font the control inherits.
struct Typeface {
    double points = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

QFont Font(const Typeface& face);

enum class Kind {
    Label,       // plain text, never markup
    Button,
    TextBox,     // one line
    TextArea,    // several lines of plain text, rich formatting kept out
    PlainArea,   // several lines, plain-text editor
    List,
    DropDown,
    ScrollBar,   // horizontal
    CheckBox,
    GroupBox,    // a frame with a caption
    Panel,       // a plain frame other controls are placed in
    Custom,      // made by the row's factory; the kit places and names it
};

// The few settings a kind needs, combined with |.
enum Setting : unsigned {
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    NoFocus = 1u << 2,   // buttons and lists of the panels leave the keyboard to the chat line
    ReadOnly = 1u << 3,
    AlwaysScroll = 1u << 4, // a vertical scroll bar even when everything fits
    Centre = 1u << 5,    // caption centred both ways
    HCentre = 1u << 6,   // caption centred across, in the middle down
    Right = 1u << 7,     // caption right-aligned, in the middle down
    TopLeft = 1u << 8,   // caption from the top-left corner, words wrapped
    Password = 1u << 9,  // a "*" for every character
    Default = 1u << 10,  // the button Enter presses
    TwoLines = 1u << 11, // the caption breaks at its last blank into two lines (narrow arrow buttons)
    MouseThrough = 1u << 12, // clicks go to what lies below
};

// The looks, as style sheets. Each one is used by several controls.
namespace look {
inline constexpr const char* WhiteText = "color: white; background: transparent;";
inline constexpr const char* CyanText = "color: #00FFFF; background: transparent;";
inline constexpr const char* BlackBox = "background: black; color: white;";
inline constexpr const char* BlackList = "QListWidget { background: black; color: white; }";
inline constexpr const char* FramedList =
    "QListWidget { background: black; color: white; border: 1px solid #606060; }";
inline constexpr const char* BlackDropDown = "QComboBox, QComboBox QAbstractItemView { background: black; color: white; }";
} // namespace look

struct Control {
    const char* name; // the object name; nullptr for a caption nothing refers to
    Kind kind;
    QRect rect;       // inside the parent
    const char* caption = nullptr;
    const char* toolTip = nullptr;
    Typeface font{};
    const char* style = nullptr;  // colours and frame, a style sheet
    unsigned settings = 0;
    const char* parent = nullptr; // the container's name; nullptr for the window itself
    QWidget* (*make)(QWidget* parent) = nullptr; // Kind::Custom only
};

// The window itself: caption, client-area size, default font, and whether it is one of the black
// windows (black background, white text).
struct Window {
    const char* name;
    const char* title;
    QSize size;
    Typeface font{};
    bool black = false;
};

void SetUpWindow(QWidget& window, const Window& layout);

// Places a window whose place nothing else decides in the middle of its owner (the main window), so
// that it opens where the player is looking and not in a corner of the screen. No owner: left alone.
void CentreOver(QWidget& window, const QWidget* owner);

// Black background and white text for a window or an area of one.
void MakeBlack(QWidget& widget);

// The widgets built from one table, in the table's order (which is also the stacking and tab order).
class Controls {
public:
    // The named control as its class; the table and the window's code agree on both, so a mismatch
    // is a programming error and stops a debug build.
    template <class T>
    T* Get(const char* name) const
    {
        QWidget* widget = Find(name);
        Q_ASSERT_X(dynamic_cast<T*>(widget) != nullptr, "kit::Controls::Get", name);
        return static_cast<T*>(widget);
    }

    QWidget* Find(const char* name) const;
    // Unnamed captions included.
    const std::vector<QWidget*>& All() const { return widgets_; }

private:
    friend Controls Build(QWidget& root, std::span<const Control> table);
    std::vector<QWidget*> widgets_;
    std::vector<const char*> names_;
};

// Builds every row into root (or into the row's named container, built by an earlier row).
Controls Build(QWidget& root, std::span<const Control> table);

} // namespace veyra::kit
