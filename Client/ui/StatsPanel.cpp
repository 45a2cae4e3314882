/*
 * Lays out the statistics panel and the vitals box from control tables, looks the built widgets up
 * by name and fills them from the player's stored statistics. The panel refreshes itself from a
 * one-second timer that acts only while it shows, and asks the server for new values on each tick
 * and whenever it is opened. The vitals box changes only when UpdateVitalBars is called. Both keep
 * a copy of the context, whose pointers outlive them.
 */
#include "ui/StatsPanel.h"

#include "net/Commands.h"
#include "ui/WindowKit.h"
#include "ui/WireText.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

namespace veyra {
namespace {

// One overload of long long takes every statistic, the 16-bit vitals and the wider sums alike.
QString Number(long long value)
{
    return QString::number(value);
}

using namespace kit;

constexpr Typeface CaptionFont{12, true};
constexpr Typeface ValueFont{9.75, true};

// Captions have no name, so nothing looks them up; they are 50 wide unless told, and 18 high.
constexpr Control Caption(const char* text, int x, int y, int width = 50)
{
    return {.name = nullptr, .kind = Kind::Label, .rect = {x, y, width, 18}, .caption = text, .font = CaptionFont,
            .style = look::CyanText};
}

// Value labels are centred in a box that reaches to the panel's edge or to the next column.
constexpr Control ValueAt(const char* name, const char* text, int x, int y, int width)
{
    // Value labels are 16 high and set 2 lower than their caption, e.g. caption at y 40, value at
    // y 42, so the two rows line up.
    return {.name = name, .kind = Kind::Label, .rect = {x, y, width, 16}, .caption = text, .font = ValueFont,
            .style = look::WhiteText, .settings = HCentre};
}

// Each name here must match one looked up in the constructor; the "99" and "999/999" captions only
// show until ShowCharacterStats writes the real values.
constexpr Control StatsControls[] = {
    {.name = "StatsLb", .kind = Kind::Label, .rect = {4, 4, 100, 22}, .caption = "Stats", .font = {14.25, true},
     .style = look::WhiteText},
    Caption("Main Level:", 4, 40, 110),
    ValueAt("MlvlLbl", "99", 120, 42, 60),
    Caption("Exp:", 4, 60),
    ValueAt("MExpLbl", "999/999", 50, 62, 170),
    {.name = "LvlLst", .kind = Kind::List, .rect = {4, 80, 185, 95}, .font = {8.25, true}, .style = look::BlackList,
     .settings = NoFocus},
    Caption("Int:", 4, 192),
    ValueAt("IntLbl", "", 50, 194, 70),
    Caption("Luc:", 4, 210),
    ValueAt("LucLbl", "", 50, 212, 70),
    Caption("STR:", 4, 228),
    ValueAt("StrLbl", "", 50, 230, 70),
    Caption("DEX:", 4, 246),
    ValueAt("DexLbl", "", 50, 248, 70),
    Caption("MET:", 4, 264),
    ValueAt("MetLbl", "", 50, 266, 70),
    Caption("FIT:", 6, 282),
    ValueAt("FitLbl", "", 50, 284, 70),
    Caption("Max HIT", 134, 196, 80),
    ValueAt("MaxHitLbl", "", 167, 212, 58),
    Caption("Min Hit", 136, 230, 80),
    ValueAt("MinHitLbl", "", 167, 246, 58),
    Caption("Defense", 136, 264, 80),
    ValueAt("DefLbl", "", 167, 280, 58),
};

// A bar is a white-edged light grey rectangle as wide as its percentage.
constexpr const char* BarLook = "QFrame { background: #E0E0E0; border: 1px solid white; }";
constexpr Typeface VitalFont{12.75, true};
constexpr Typeface CreditsFont{14.25, true};

// A bar's box is 100 wide, its full width; UpdateVitalBars narrows it to the computed width.
constexpr Control VitalsControls[] = {
    {.name = "HpLb", .kind = Kind::Label, .rect = {10, 12, 74, 18}, .caption = "Health", .font = VitalFont,
     .style = look::WhiteText},
    {.name = "HPSh", .kind = Kind::Panel, .rect = {114, 14, 100, 15}, .style = BarLook},
    {.name = "EneLb", .kind = Kind::Label, .rect = {10, 42, 75, 18}, .caption = "Energy", .font = VitalFont,
     .style = look::WhiteText},
    {.name = "EneSh", .kind = Kind::Panel, .rect = {114, 42, 100, 15}, .style = BarLook},
    {.name = "STALb", .kind = Kind::Label, .rect = {10, 70, 84, 18}, .caption = "Stamina", .font = VitalFont,
     .style = look::WhiteText},
    {.name = "STASh", .kind = Kind::Panel, .rect = {114, 72, 100, 15}, .style = BarLook},
    {.name = "CreditsLb", .kind = Kind::Label, .rect = {66, 104, 99, 19}, .caption = "Credits:", .font = CreditsFont,
     .style = look::WhiteText, .settings = HCentre},
    // The credits grow from the centre of the box: a sum of several digits must show whole.
    {.name = "CRDLb", .kind = Kind::Label, .rect = {16, 122, 201, 19}, .caption = "0", .font = CreditsFont,
     .style = look::WhiteText, .settings = HCentre},
};

} // namespace

// Parented to the picture area, the panel and its timer go with it.
StatsPanel::StatsPanel(const PlayerUiContext& context, QWidget* statsPic)
    : QObject(statsPic), context_(context), statsPic_(statsPic)
{
    // Build creates the widgets from the table; Get finds them again by the table's names.
    const Controls controls = Build(*statsPic, StatsControls);
    MlvlLbl = controls.Get<QLabel>("MlvlLbl");
    MExpLbl = controls.Get<QLabel>("MExpLbl");
    LvlLst = controls.Get<QListWidget>("LvlLst");
    IntLbl = controls.Get<QLabel>("IntLbl");
    LucLbl = controls.Get<QLabel>("LucLbl");
    StrLbl = controls.Get<QLabel>("StrLbl");
    DexLbl = controls.Get<QLabel>("DexLbl");
    MetLbl = controls.Get<QLabel>("MetLbl");
    FitLbl = controls.Get<QLabel>("FitLbl");
    MaxHitLbl = controls.Get<QLabel>("MaxHitLbl");
    MinHitLbl = controls.Get<QLabel>("MinHitLbl");
    DefLbl = controls.Get<QLabel>("DefLbl");

    // The timer starts now and keeps running; StatsTimer_Timer itself skips the work while the
    // panel is hidden.
    StatsTimer = new QTimer(statsPic);
    StatsTimer->setObjectName(QStringLiteral("StatsTimer"));
    StatsTimer->setInterval(1000);
    connect(StatsTimer, &QTimer::timeout, this, [this] { StatsTimer_Timer(); });
    StatsTimer->start();
}

void StatsPanel::ShowCharacterStats()
{
    // Without a player nothing is written and the labels keep what they showed.
    if (context_.player == nullptr)
        return;
    const PlayerStats& s = context_.player->Stats;
    MlvlLbl->setText(Number(s.UserMainLevel));
    MExpLbl->setText(FromWire(s.UserMainExp));
    // The list is emptied first, so a refill does not add its lines after the old ones.
    LvlLst->clear();
    for (const std::string& line : LevelListLines(s))
        LvlLst->addItem(FromWire(line));
    StrLbl->setText(Number(s.UserStr));
    DexLbl->setText(Number(s.UserDex));
    MetLbl->setText(Number(s.UserMet));
    FitLbl->setText(Number(s.UserFit));
    LucLbl->setText(Number(s.UserLuc));
    IntLbl->setText(Number(s.UserInt));
    MaxHitLbl->setText(Number(s.UserMaxHit));
    MinHitLbl->setText(Number(s.UserMinHit));
    DefLbl->setText(Number(s.UserDef));
}

void StatsPanel::Opened()
{
    // The answer comes later; until the next timer tick shows it, the stored values stand.
    context_.Send(RequestStatsCommand());
    ShowCharacterStats();
}

// Shows before it asks: a tick shows what the previous tick's request brought, so values lag one
// second at most.
void StatsPanel::StatsTimer_Timer()
{
    // Also counts as shown while the whole window is hidden, since PanelVisible asks only about
    // the panel's own window.
    if (!panel::PanelVisible(statsPic_))
        return;
    ShowCharacterStats();
    context_.Send(RequestStatsCommand());
}

VitalsBox::VitalsBox(const PlayerUiContext& context, QWidget* mainStatsPic) : QObject(mainStatsPic), context_(context)
{
    const Controls controls = Build(*mainStatsPic, VitalsControls);
    HpLb = controls.Get<QLabel>("HpLb");
    HPSh = controls.Get<QFrame>("HPSh");
    EneLb = controls.Get<QLabel>("EneLb");
    EneSh = controls.Get<QFrame>("EneSh");
    STALb = controls.Get<QLabel>("STALb");
    STASh = controls.Get<QFrame>("STASh");
    CRDLb = controls.Get<QLabel>("CRDLb");
}

void VitalsBox::UpdateVitalBars()
{
    if (context_.player == nullptr)
        return;
    const PlayerStats& s = context_.player->Stats;
    // One row per vital lets the three bars share the loop below.
    const struct {
        QFrame* bar;
        QLabel* label;
        std::int16_t current, maximum;
        const char* prefix;
    } rows[] = {
        {HPSh, HpLb, s.UserHP, s.UserMaxHP, "HP: "},
        {EneSh, EneLb, s.UserEnergy, s.UserMaxEnergy, "ENE: "},
        {STASh, STALb, s.UserStamina, s.UserMaxStamina, "STA: "},
    };
    for (const auto& row : rows) {
        // The prefix is used only for the tooltip; the labels' captions stay as built.
        const VitalBar bar = ComputeVitalBar(row.prefix, row.current, row.maximum);
        // An empty bar is hidden: a frame of no width would still draw its border.
        row.bar->resize(bar.PixelWidth(), row.bar->height());
        row.bar->setVisible(bar.PixelWidth() > 0);
        row.label->setToolTip(FromWire(bar.ToolTip));
    }
    // The credits are written on every call, with no bar to compute.
    CRDLb->setText(Number(s.UserCredits));
}

} // namespace veyra
