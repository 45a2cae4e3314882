// Every window and panel against the layout it was drawn to: each control's place, caption, tool tip and
// font. The expected values are written out here from the layout tables, not taken from the windows' own
// tables, so that a slip in either shows.
#include "audio/Audio.h"
#include "shell/Settings.h"
#include "ui/FrmMain.h"
#include "ui/FrmObj.h"
#include "ui/PlayerPanels.h"
#include "ui/frmAbout.h"
#include "ui/frmArena.h"
#include "ui/frmCon.h"
#include "ui/frmMOTD.h"
#include "ui/frmMerchant.h"
#include "ui/frmNewChar.h"
#include "ui/frmSound.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veyra {
namespace {

// How the place is compared.
enum class Fit {
    // Exact compares the whole QRect, so left, top, width and height must all equal the layout's
    // values.
    Exact,
    // Rows that use TopLeft write 0 for width and height, because only the corner is compared.
    TopLeft, // the layout gives only where the control starts
    // The control keeps the layout's top-left corner and height and may be wider, so that a long caption
    // (a price, a check box's text) shows whole.
    WiderToTheRight,
    // In the layout's row, at or right of its left and at least as wide: pushed along by a wider neighbour.
    FurtherRight,
    // Centred on the layout's box, and at least as wide and high: a growing centred number stays centred.
    WiderAboutTheCentre,
};

// One row of a layout table. The members after toolTip have defaults, so most rows give only name,
// rect, caption and tip, and the font and fit keep their defaults.
struct Expected {
    // When name is nullptr, caption must be set: FindControl searches by it, and ExpectLayout
    // builds the failure text from it.
    const char* name;    // the object name; for an unnamed caption, nullptr and the caption finds it
    QRect rect;          // inside the parent
    const char* caption; // nullptr: not compared
    const char* toolTip; // nullptr: none
    // bold is checked only together with points. A row that gives a size therefore also fixes the
    // weight: {13.5, false} asserts a 13.5 pt font that is not bold.
    double points = 0;   // 0: not compared
    bool bold = false;
    // Rows that leave fit out are compared exactly.
    Fit fit = Fit::Exact;
};

// ExpectLayout checks only title and controls. Each caller compares clientSize against whatever
// size it chooses to measure.
struct WindowCase {
    std::string title;
    QSize clientSize;
    std::vector<Expected> controls;
};

// Tries label, button, line edit and group box in that order, and returns the text that kind of
// widget shows. qobject_cast gives nullptr for a different class, so control falls through to the
// next test. Any other widget yields an empty string, so a row that expects a caption on a list or
// picture fails.
QString CaptionOf(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        // A narrow button shows its caption on two lines through a label; its name stays the caption.
        return button->text().isEmpty() ? button->accessibleName() : button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    return {};
}

// A named row is looked up with findChild, which searches all descendants. This lets panel
// controls be found from the main window, and it returns only one match, so names in a case must
// be unique. An unnamed row is matched only against QLabel descendants whose text equals the
// caption exactly; the first such label wins, and an unnamed button is never found.
const QWidget* FindControl(const QWidget& window, const Expected& e)
{
    if (e.name != nullptr)
        return window.findChild<const QWidget*>(QString::fromLatin1(e.name));
    for (const QLabel* label : window.findChildren<const QLabel*>())
        if (label->text() == QString::fromLatin1(e.caption))
            return label;
    return nullptr;
}

// Checks the title first, then each row in order. A control that cannot be found records a failure
// and the loop moves on, so one absent control does not hide the checks on the rest.
void ExpectLayout(const QWidget& window, const WindowCase& c)
{
    EXPECT_EQ(window.windowTitle().toStdString(), c.title);
    for (const Expected& e : c.controls) {
        // The object name, or the caption in quotes for an unnamed row, is attached to every
        // failure message.
        const std::string what = e.name != nullptr ? e.name : std::string("\"") + e.caption + "\"";
        const QWidget* w = FindControl(window, e);
        if (w == nullptr) {
            ADD_FAILURE() << c.title << ": " << what << " is missing";
            continue;
        }
        const QRect g = w->geometry();
        switch (e.fit) {
        case Fit::Exact:
            EXPECT_EQ(g, e.rect) << what;
            break;
        case Fit::TopLeft:
            EXPECT_EQ(g.topLeft(), e.rect.topLeft()) << what;
            break;
        case Fit::WiderToTheRight:
            EXPECT_EQ(g.topLeft(), e.rect.topLeft()) << what;
            EXPECT_EQ(g.height(), e.rect.height()) << what;
            EXPECT_GE(g.width(), e.rect.width()) << what;
            // QRect::right() is left + width - 1, so this keeps the right edge within the direct
            // parent's width. For panel controls that parent is the panel, not the top-level
            // window. Example: a label at 134 with width 20 has right 153.
            EXPECT_LE(g.right(), w->parentWidget()->width() - 1) << what << " stays inside its window";
            break;
        case Fit::FurtherRight:
            // The top and height stay fixed while the left edge may move right and the width may
            // grow. Both are bounded by the parent's right edge.
            EXPECT_EQ(g.top(), e.rect.top()) << what;
            EXPECT_GE(g.left(), e.rect.left()) << what;
            EXPECT_EQ(g.height(), e.rect.height()) << what;
            EXPECT_GE(g.width(), e.rect.width()) << what;
            EXPECT_LE(g.right(), w->parentWidget()->width() - 1) << what << " stays inside its window";
            break;
        case Fit::WiderAboutTheCentre:
            EXPECT_EQ(g.top(), e.rect.top()) << what;
            // Comparing left + right instead of halving avoids integer rounding. That sum is
            // 2·left + width - 1, so the width can only grow by an even number of pixels. Example:
            // CRDLb {108, 122, 17, 15} sums to 108 + 124 = 232; grown to width 33 it must start at
            // 100, giving 100 + 132 = 232.
            EXPECT_EQ(g.left() + g.right(), e.rect.left() + e.rect.right()) << what << " keeps its centre";
            EXPECT_GE(g.width(), e.rect.width()) << what;
            EXPECT_GE(g.height(), e.rect.height()) << what;
            break;
        }
        // An empty string, as for MapLbl or the colour buttons, asserts that the control shows no
        // text at all.
        if (e.caption != nullptr)
            EXPECT_EQ(CaptionOf(w).toStdString(), e.caption) << what;
        // The tool tip is always compared. A nullptr tip therefore asserts an empty one, so a tip
        // on a control the layout leaves without one fails.
        EXPECT_EQ(w->toolTip().toStdString(), e.toolTip != nullptr ? e.toolTip : "") << what;
        // Fonts are compared only when a size is given. EXPECT_DOUBLE_EQ allows only a few units
        // in the last place, so sizes such as 9.75 must match as set.
        if (e.points > 0) {
            EXPECT_DOUBLE_EQ(w->font().pointSizeF(), e.points) << what;
            EXPECT_EQ(w->font().bold(), e.bold) << what;
        }
    }
}

// The main window with its panels built in, as the client puts it together.
struct MainWindowWithPanels {
    // Members are built in declaration order, so connection and player exist before window and
    // panels are built from their addresses. panels also needs window, so it must stay below it.
    Connection connection;
    Player player;
    FrmMain window{FrmMainContext{&connection, {}}};
    PlayerPanels panels{window, PlayerUiContext{&connection, &player, nullptr, nullptr}, {}};
};

// Panel controls sit in the same case as the window's own because FindControl searches
// recursively. Their rects are relative to their panel, so the four panels at {8, 50, 225, 340}
// can hold controls at the same coordinates.
WindowCase MainWindowCase()
{
    // ExpectLayout ignores this size; the test compares it with ClientArea itself.
    WindowCase c{"Veyra", {793, 551}, {
        {"MapLblPic", {8, 4, 225, 40}, nullptr, nullptr},
        {"MapLbl", {8, 8, 209, 23}, "", nullptr, 12, true},
        {"InvPic", {8, 50, 225, 340}, nullptr, nullptr},
        {"EquipPic", {8, 50, 225, 340}, nullptr, nullptr},
        {"PSIPic", {8, 50, 225, 340}, nullptr, nullptr},
        {"StatsPic", {8, 50, 225, 340}, nullptr, nullptr},
        {"MainStatsPic", {8, 396, 225, 150}, nullptr, nullptr},
        {"MainViewShp", {240, 4, 550, 350}, nullptr, nullptr},
        {"MainViewLbl", {302, 168, 425, 28}, "Downloading New Map: 0%", nullptr, 20.25, true},
        {"RecTxt", {240, 356, 551, 167}, nullptr, nullptr, 9.75, true},
        {"sndtxt", {240, 526, 551, 20}, nullptr, nullptr, 9.75, true},
        // The psionics panel.
        {"PSILbl", {2, 4, 0, 0}, "Psionics", nullptr, 14.25, true, Fit::TopLeft},
        {"PSILst", {2, 38, 186, 108}, nullptr, nullptr},
        {"Command23", {94, 170, 45, 21}, "Use", nullptr},
        {"Command26", {144, 170, 45, 21}, "View", nullptr},
        {"QuickPSI1", {12, 238, 205, 21}, nullptr, nullptr},
        {"QuickPSI2", {12, 262, 205, 21}, nullptr, nullptr},
        {"QuickPSI3", {12, 288, 205, 21}, nullptr, nullptr},
        {"QuickPSI4", {12, 314, 205, 21}, nullptr, nullptr},
        // The inventory panel.
        {"InvLb", {2, 4, 117, 19}, "Inventory", nullptr, 14.25, true},
        {"Objlst", {2, 38, 186, 108}, nullptr, "Double click to use / Right click to view.", 8.25, true},
        {"Command4", {199, 50, 17, 41}, " /\\ |", "Move item up."},
        {"Command5", {200, 102, 17, 41}, " | \\/", "Move item down."},
        {"ObjPic", {18, 168, 50, 50}, nullptr, nullptr},
        {"Command3", {94, 170, 45, 21}, "Use", "Use/Equip current item."},
        {"Command6", {144, 170, 45, 21}, "View", "Get info on current item."},
        {"Command1", {94, 194, 45, 21}, "Drop", "Drop current item."},
        {"Command2", {144, 192, 45, 21}, "Get", "Get item from ground."},
        {"QuickUse1", {12, 238, 205, 21}, nullptr, "Press F1 to use."},
        {"QuickUse2", {12, 262, 205, 21}, nullptr, "Press F2 to use."},
        {"QuickUse3", {12, 288, 205, 21}, nullptr, "Press F3 to use."},
        {"QuickUse4", {12, 314, 205, 21}, nullptr, "Press F4 to use."},
        // The equipment panel.
        {"EquipLb", {2, 4, 0, 0}, "Equipment", nullptr, 0, false, Fit::TopLeft},
        {nullptr, {48, 36, 0, 0}, "Helmet", nullptr, 0, false, Fit::TopLeft},
        {"HelmCom", {28, 52, 113, 21}, nullptr, nullptr, 8.25, true},
        {nullptr, {118, 86, 0, 0}, "Armour", nullptr, 0, false, Fit::TopLeft},
        {"ArmourCom", {100, 104, 113, 21}, nullptr, nullptr, 8.25, true},
        {nullptr, {96, 148, 0, 0}, "Force Shield", nullptr, 0, false, Fit::TopLeft},
        {"ShieldCom", {104, 166, 113, 21}, nullptr, nullptr, 8.25, true},
        {nullptr, {50, 238, 0, 0}, "Weapon", nullptr, 0, false, Fit::TopLeft},
        {"WeaponCom", {4, 256, 113, 21}, nullptr, "Double click to equip a item.", 8.25, true},
        // The statistics panel: cyan 12 pt captions, white 9.75 pt values.
        {"StatsLb", {4, 4, 0, 0}, "Stats", nullptr, 14.25, true, Fit::TopLeft},
        {nullptr, {4, 40, 0, 0}, "Main Level:", nullptr, 12, true, Fit::TopLeft},
        {"MlvlLbl", {120, 42, 0, 0}, "99", nullptr, 9.75, true, Fit::TopLeft},
        {nullptr, {4, 60, 0, 0}, "Exp:", nullptr, 12, true, Fit::TopLeft},
        {"MExpLbl", {50, 62, 0, 0}, "999/999", nullptr, 9.75, true, Fit::TopLeft},
        {"LvlLst", {4, 80, 185, 95}, nullptr, nullptr, 8.25, true},
        {nullptr, {4, 192, 0, 0}, "Int:", nullptr, 12, true, Fit::TopLeft},
        {"IntLbl", {50, 194, 0, 0}, nullptr, nullptr, 9.75, true, Fit::TopLeft},
        {nullptr, {4, 210, 0, 0}, "Luc:", nullptr, 12, true, Fit::TopLeft},
        {"LucLbl", {50, 212, 0, 0}, nullptr, nullptr, 9.75, true, Fit::TopLeft},
        {nullptr, {4, 228, 0, 0}, "STR:", nullptr, 12, true, Fit::TopLeft},
        {"StrLbl", {50, 230, 0, 0}, nullptr, nullptr, 9.75, true, Fit::TopLeft},
        {nullptr, {4, 246, 0, 0}, "DEX:", nullptr, 12, true, Fit::TopLeft},
        {"DexLbl", {50, 248, 0, 0}, nullptr, nullptr, 9.75, true, Fit::TopLeft},
        {nullptr, {4, 264, 0, 0}, "MET:", nullptr, 12, true, Fit::TopLeft},
        {"MetLbl", {50, 266, 0, 0}, nullptr, nullptr, 9.75, true, Fit::TopLeft},
        {nullptr, {6, 282, 0, 0}, "FIT:", nullptr, 12, true, Fit::TopLeft},
        {"FitLbl", {50, 284, 0, 0}, nullptr, nullptr, 9.75, true, Fit::TopLeft},
        {nullptr, {134, 196, 0, 0}, "Max HIT", nullptr, 12, true, Fit::TopLeft},
        {"MaxHitLbl", {167, 212, 0, 0}, nullptr, nullptr, 9.75, true, Fit::TopLeft},
        {nullptr, {136, 230, 0, 0}, "Min Hit", nullptr, 12, true, Fit::TopLeft},
        {"MinHitLbl", {167, 246, 0, 0}, nullptr, nullptr, 9.75, true, Fit::TopLeft},
        {nullptr, {136, 264, 0, 0}, "Defense", nullptr, 12, true, Fit::TopLeft},
        {"DefLbl", {167, 280, 0, 0}, nullptr, nullptr, 9.75, true, Fit::TopLeft},
        // The vitals box.
        {"HpLb", {10, 12, 74, 18}, "Health", nullptr, 12.75, true},
        {"HPSh", {114, 14, 100, 15}, nullptr, nullptr},
        {"EneLb", {10, 42, 75, 18}, "Energy", nullptr, 12.75, true},
        {"EneSh", {114, 42, 100, 15}, nullptr, nullptr},
        {"STALb", {10, 70, 84, 18}, "Stamina", nullptr, 12.75, true},
        {"STASh", {114, 72, 100, 15}, nullptr, nullptr},
        {nullptr, {66, 104, 99, 19}, "Credits:", nullptr, 14.25, true},
        {"CRDLb", {108, 122, 17, 15}, "0", nullptr, 14.25, true, Fit::WiderAboutTheCentre},
    }};
    // The row of panel buttons on each of the four panels; "P" has no tool tip.
    const char* rows[4][4] = {{"Command10", "Command8", "Command9", "Command17"},
                              {"Command12", "Command11", "Command13", "Command18"},
                              {"Command15", "Command16", "Command14", "Command7"},
                              {"Command21", "Command22", "Command20", "Command19"}};
    // Index i picks the caption, tip and left edge, so the same column of every row gets the same
    // values.
    const char* captions[] = {"I", "S", "E", "P"};
    const char* tips[] = {"Show your inventory.", "Show your stats.", "Show your equipment.", nullptr};
    // Example: Command12 (second row, first column) is expected at {128, 8, 19, 19} with caption
    // "I" and "Show your inventory."
    const int lefts[] = {128, 150, 174, 196};
    for (const auto& row : rows)
        for (int i = 0; i < 4; ++i)
            c.controls.push_back({row[i], {lefts[i], 8, 19, 19}, captions[i], tips[i], 12, false});
    return c;
}

TEST(Layout, MainWindowAndItsPanels)
{
    MainWindowWithPanels main;
    // The client size is measured on ClientArea rather than on the main window itself.
    EXPECT_EQ(main.window.ClientArea->size(), QSize(793, 551));
    ExpectLayout(main.window, MainWindowCase());
    // The chat input holds several lines, with a vertical scroll bar.
    const auto* chat = qobject_cast<const QPlainTextEdit*>(main.window.sndtxt);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Any wrap mode other than NoWrap passes.
    EXPECT_NE(chat->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The captions found by their text belong to their panels.
    const std::pair<const char*, const QWidget*> owners[] = {
        {"Force Shield", main.window.EquipPic}, {"Defense", main.window.StatsPic}, {"Credits:", main.window.MainStatsPic}};
    for (const auto& [caption, panel] : owners) {
        // With name nullptr, FindControl matches by label text.
        const QWidget* label = FindControl(main.window, {nullptr, {}, caption, nullptr});
        ASSERT_NE(label, nullptr) << caption;
        EXPECT_EQ(label->parentWidget(), panel) << caption;
    }
}

TEST(Layout, SmallWindows)
{
    // The lambdas below capture these by reference. Each window is destroyed within its own loop
    // pass, before these locals go out of scope.
    Connection connection;
    ProtocolContext protocol;
    Settings settings;
    // Set before any window is made, since frmCon, frmNewChar and frmArena are all built from
    // protocol.
    protocol.settings = &settings;
    const MerchantGoodsTable goods{};
    const UserInventory inventory;
    Audio audio;

    struct Case {
        // Building on demand lets each window be created, checked and destroyed in turn rather
        // than all living at once.
        std::function<QWidget*()> make;
        WindowCase layout;
    };
    const Case cases[] = {
        {[&] { return new frmCon(ConnectDialogContext{&protocol, nullptr, "/dev/null", {}}); },
         {"Connect to Veyra", {281, 282}, {
             {"Label3", {10, 16, 53, 17}, "Name", nullptr},
             {"Nametxt", {112, 12, 153, 21}, "", "Your Character Name"},
             {"Label4", {10, 44, 99, 17}, "Password", nullptr},
             {"Passwordtxt", {112, 40, 153, 21}, "", "Your Character Password"},
             {"Command3", {16, 88, 249, 33}, "New Character", "Make a New Character"},
             {"Label2", {10, 156, 49, 17}, "Port", nullptr},
             {"Porttxt", {108, 152, 157, 21}, "7777", "Server Port to Connect to"},
             {"Label1", {10, 184, 50, 17}, "Host", nullptr},
             {"ServerIPtxt", {108, 180, 157, 21}, "localhost", nullptr},
             {"Command1", {8, 232, 129, 41}, "Connect", "Connect to Veyra Server"},
             {"Command2", {146, 232, 133, 41}, "Cancel", "Close Veyra Client"},
         }}},
        {[&] { return new frmNewChar(NewCharContext{&protocol, nullptr, nullptr, {}}); },
         {"Create New Character", {594, 366}, {
             {"Chrlist", {8, 40, 105, 108}, nullptr, "Pick a Race and Gender"},
             {"Label1", {6, 24, 113, 12}, "Race   / Gender", nullptr},
             {"Label2", {124, 32, 0, 0}, "Hair", nullptr, 0, false, Fit::TopLeft},
             {"Label3", {124, 68, 0, 0}, "Body", nullptr, 0, false, Fit::TopLeft},
             {"Label4", {124, 104, 0, 0}, "Clothes 1", nullptr, 0, false, Fit::TopLeft},
             {"Label5", {124, 136, 0, 0}, "Clothes 2", nullptr, 0, false, Fit::TopLeft},
             {"Picture1", {528, 14, 56, 146}, nullptr, nullptr},
             {"Label6", {100, 172, 119, 17}, "Description", nullptr},
             {"DescTxt", {12, 192, 297, 149}, nullptr, nullptr},
             {"Command1", {320, 322, 137, 41}, "Connect", "Connect to Veyra Server"},
             {"Command2", {460, 322, 129, 41}, "Cancel", "Close the Veyra Client"},
         }}},
        {[&] { return new FrmObj(DropDialogContext{&connection, &inventory, nullptr, nullptr}); },
         {"How many?", {158, 107}, {
             {"Numtxt", {60, 14, 45, 27}, "1", nullptr, 13.5, false},
             {"Command1", {12, 52, 137, 21}, "DROP", "Drop Amount Given"},
             {"Command2", {12, 80, 137, 20}, "DROP ALL", "Drops All Selected Objects"},
         }}},
        {[&] { return new frmMerchant(MerchantContext{&connection, &goods, &inventory, nullptr}); },
         {"Buy/Sell", {224, 339}, {
             {"Label1", {18, 2, 43, 19}, "Buy", nullptr, 14.25, true},
             {"Label2", {82, 2, 55, 20}, "Price:", nullptr, 12, true},
             {"BuyPriceLb", {134, 2, 20, 20}, "0", nullptr, 12, true, Fit::WiderToTheRight},
             {"BuyLst", {14, 22, 197, 82}, nullptr, nullptr},
             {"Label3", {18, 110, 77, 20}, "Amount:", nullptr, 12, true},
             {"BuyAmSc", {94, 114, 77, 13}, nullptr, nullptr},
             {"BuyAmLb", {170, 110, 20, 20}, "1", nullptr, 12, true, Fit::WiderToTheRight},
             {"BuyCom", {18, 132, 189, 19}, "Buy", nullptr},
             {"Label4", {18, 156, 52, 19}, "Sell", nullptr, 14.25, true},
             {"Label5", {86, 156, 55, 20}, "Price:", nullptr, 12, true},
             {"SellPriceLb", {138, 156, 20, 20}, "0", nullptr, 12, true, Fit::WiderToTheRight},
             {"SellLst", {14, 176, 197, 82}, nullptr, nullptr},
             {"Label7", {18, 264, 77, 20}, "Amount:", nullptr, 12, true},
             {"SellAmSC", {94, 268, 77, 13}, nullptr, nullptr},
             {"SellAmLb", {170, 264, 20, 20}, "1", nullptr, 12, true, Fit::WiderToTheRight},
             {"SellCom", {18, 284, 189, 19}, "Sell", nullptr},
             {"Command2", {134, 312, 87, 23}, "Done", nullptr},
         }}},
        {[&] { return new frmArena(protocol); },
         {"The Arena", {344, 172}, {
             {"UserList", {8, 6, 185, 160}, nullptr, nullptr, 8.25, true},
             {"Command1", {202, 126, 137, 41}, "Challenge", nullptr, 14.25, true},
         }}},
        {[&] { return new frmMOTD(""); },
         {"Message of the Day", {339, 426}, {
             {"MOTDtxt", {24, 22, 293, 345}, nullptr, nullptr, 12, true},
             {"Command1", {100, 388, 141, 33}, "OK", nullptr, 14.25, true},
         }}},
        {[&] { return new frmAbout; },
         {"About Veyra", {469, 263}, {
             {"Text1", {6, 4, 287, 225}, nullptr, nullptr, 8.25, true},
             {"Text2", {4, 236, 289, 21}, nullptr, nullptr},
             {"Label1", {298, 44, 176, 124}, "Veyra Crew", nullptr, 21.75, true},
             {"cmdOK", {318, 226, 147, 31}, "OK", nullptr},
         }}},
        {[&] { return new frmSound(audio, settings, "/dev/null"); },
         {"Sound", {277, 118}, {
             {"frmFrame", {5, 4, 266, 108}, "Volume Control", nullptr, 9.75, false},
             {"lblLabel", {9, 19, 41, 17}, "MIDI", nullptr, 12, false},
             {"hsbVolume", {56, 21, 200, 15}, nullptr, nullptr},
             {"lblEffects", {2, 45, 48, 17}, "Waves", nullptr, 12, false},
             {"hsbEffects", {56, 47, 200, 15}, nullptr, "Loudness of the sound effects"},
             {"WaveOffChk", {12, 84, 73, 17}, "Waves Off", nullptr, 12, false, Fit::WiderToTheRight},
             // Moves right only as far as the wider first box needs.
             {"MIDIOffChk", {100, 84, 73, 17}, "MIDIs Off", nullptr, 12, false, Fit::FurtherRight},
         }}},
    };
    for (const Case& c : cases) {
        // Adds the window's title to every failure in this pass, including those raised inside
        // ExpectLayout.
        SCOPED_TRACE(c.layout.title);
        // The unique_ptr deletes the window at the end of the pass.
        const std::unique_ptr<QWidget> window(c.make());
        // Here the size checked is the widget's own size.
        EXPECT_EQ(window->size(), c.layout.clientSize);
        ExpectLayout(*window, c.layout);
    }
}

// Checks the 44 colour buttons of the character window, 11 columns by 4 rows, each 30 high with no
// caption and no tool tip.
TEST(Layout, CreationWindowColourButtons)
{
    ProtocolContext protocol;
    frmNewChar window(NewCharContext{&protocol, nullptr, nullptr, {}});
    // Rows by top, columns by left, as the layout's colour table gives them.
    const int tops[] = {16, 52, 88, 124};
    const int lefts[] = {216, 244, 272, 300, 328, 356, 384, 412, 440, 466, 494};
    const char* names[11][4] = {
        {"Command3", "Command8", "Command15", "Command16"},  {"Command4", "Command9", "Command17", "Command18"},
        {"Command39", "Command42", "Command43", "Command44"}, {"Command5", "Command10", "Command19", "Command20"},
        {"Command6", "Command11", "Command21", "Command22"}, {"Command14", "Command13", "Command26", "Command25"},
        {"Command40", "Command41", "Command45", "Command46"}, {"Command27", "Command36", "Command37", "Command38"},
        {"Command28", "Command33", "Command34", "Command35"}, {"Command7", "Command12", "Command23", "Command24"},
        {"Command29", "Command30", "Command31", "Command32"},
    };
    // ExpectLayout also compares the title, so it must match the window's.
    WindowCase layout{"Create New Character", {594, 366}, {}};
    for (int column = 0; column < 11; ++column)
        for (int row = 0; row < 4; ++row) {
            const std::string name = names[column][row];
            // Command3 and Command24 are 23 wide and the rest 22. Example: Command24 is column 9,
            // row 3, so it is expected at {466, 124, 23, 30}.
            const int width = name == "Command3" || name == "Command24" ? 23 : 22;
            layout.controls.push_back({names[column][row], {lefts[column], tops[row], width, 30}, "", nullptr});
        }
    ExpectLayout(window, layout);
}

} // namespace
} // namespace veyra
