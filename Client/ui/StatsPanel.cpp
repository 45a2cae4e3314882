#include "ui/StatsPanel.h"

#include "net/Commands.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

namespace veyra {
namespace {

QString Number(long long value)
{
    return QString::number(value);
}

QFrame* MakeBar(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(geometry);
    bar->setStyleSheet(QStringLiteral("QFrame { background: #E0E0E0; border: 1px solid white; }"));
    return bar;
}

} // namespace

StatsPanel::StatsPanel(const PlayerUiContext& context, QWidget* statsPic)
    : QObject(statsPic), context_(context), statsPic_(statsPic)
{
    const QFont caption = panel::Font(12, true);
    const QFont value = panel::Font(9.75, true);
    const char* cyan = "#00FFFF";
    panel::MakeLabel(statsPic, "StatsLb", QStringLiteral("Stats"), QRect(4, 4, 100, 22), panel::Font(14.25, true));

    auto captionAt = [&](const char* text, int x, int y, int width = 50) {
        panel::MakeLabel(statsPic, nullptr, QString::fromLatin1(text), QRect(x, y, width, 18), caption, cyan);
    };
    // Value labels are centred in a box that reaches to the panel's edge or to the next column.
    auto valueAt = [&](const char* name, const char* text, int x, int y, int width) {
        return panel::MakeLabel(statsPic, name, QString::fromLatin1(text), QRect(x, y, width, 16), value, "white",
                                Qt::AlignHCenter);
    };

    captionAt("Main Level:", 4, 40, 110);
    MlvlLbl = valueAt("MlvlLbl", "99", 120, 42, 60);
    captionAt("Exp:", 4, 60);
    MExpLbl = valueAt("MExpLbl", "999/999", 50, 62, 170);

    LvlLst = new QListWidget(statsPic);
    LvlLst->setObjectName(QStringLiteral("LvlLst"));
    LvlLst->setGeometry(4, 80, 185, 95);
    LvlLst->setFont(panel::Font(8.25, true));
    LvlLst->setStyleSheet(QStringLiteral("QListWidget { background: black; color: white; }"));
    LvlLst->setFocusPolicy(Qt::NoFocus);

    captionAt("Int:", 4, 192);
    IntLbl = valueAt("IntLbl", "", 50, 194, 70);
    captionAt("Luc:", 4, 210);
    LucLbl = valueAt("LucLbl", "", 50, 212, 70);
    captionAt("STR:", 4, 228);
    StrLbl = valueAt("StrLbl", "", 50, 230, 70);
    captionAt("DEX:", 4, 246);
    DexLbl = valueAt("DexLbl", "", 50, 248, 70);
    captionAt("MET:", 4, 264);
    MetLbl = valueAt("MetLbl", "", 50, 266, 70);
    captionAt("FIT:", 6, 282);
    FitLbl = valueAt("FitLbl", "", 50, 284, 70);
    captionAt("Max HIT", 134, 196, 80);
    MaxHitLbl = valueAt("MaxHitLbl", "", 134, 212, 64);
    captionAt("Min Hit", 136, 230, 80);
    MinHitLbl = valueAt("MinHitLbl", "", 134, 246, 64);
    captionAt("Defense", 136, 264, 80);
    DefLbl = valueAt("DefLbl", "", 134, 280, 64);

    StatsTimer = new QTimer(statsPic);
    StatsTimer->setObjectName(QStringLiteral("StatsTimer"));
    StatsTimer->setInterval(1000);
    connect(StatsTimer, &QTimer::timeout, this, [this] { StatsTimer_Timer(); });
    StatsTimer->start();
}

void StatsPanel::ShowCharacterStats()
{
    if (context_.player == nullptr)
        return;
    const PlayerStats& s = context_.player->Stats;
    MlvlLbl->setText(Number(s.UserMainLevel));
    MExpLbl->setText(panel::FromWire(s.UserMainExp));
    LvlLst->clear();
    for (const std::string& line : LevelListLines(s))
        LvlLst->addItem(panel::FromWire(line));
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
    context_.Send(RequestStatsCommand());
    ShowCharacterStats();
}

void StatsPanel::StatsTimer_Timer()
{
    if (!panel::PanelVisible(statsPic_))
        return;
    ShowCharacterStats();
    context_.Send(RequestStatsCommand());
}

VitalsBox::VitalsBox(const PlayerUiContext& context, QWidget* mainStatsPic) : QObject(mainStatsPic), context_(context)
{
    const QFont caption = panel::Font(12.75, true);
    HpLb = panel::MakeLabel(mainStatsPic, "HpLb", QStringLiteral("Health"), QRect(10, 12, 74, 18), caption);
    HPSh = MakeBar(mainStatsPic, "HPSh", QRect(114, 14, 100, 15));
    EneLb = panel::MakeLabel(mainStatsPic, "EneLb", QStringLiteral("Energy"), QRect(10, 42, 75, 18), caption);
    EneSh = MakeBar(mainStatsPic, "EneSh", QRect(114, 42, 100, 15));
    STALb = panel::MakeLabel(mainStatsPic, "STALb", QStringLiteral("Stamina"), QRect(10, 70, 84, 18), caption);
    STASh = MakeBar(mainStatsPic, "STASh", QRect(114, 72, 100, 15));
    panel::MakeLabel(mainStatsPic, "CreditsLb", QStringLiteral("Credits:"), QRect(66, 104, 99, 19),
                     panel::Font(14.25, true), "white", Qt::AlignHCenter);
    // The credits grow from the centre of the box: a sum of several digits must show whole.
    CRDLb = panel::MakeLabel(mainStatsPic, "CRDLb", QStringLiteral("0"), QRect(16, 122, 201, 19),
                             panel::Font(14.25, true), "white", Qt::AlignHCenter);
}

void VitalsBox::UpdateVitalBars()
{
    if (context_.player == nullptr)
        return;
    const PlayerStats& s = context_.player->Stats;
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
        const VitalBar bar = ComputeVitalBar(row.prefix, row.current, row.maximum);
        // An empty bar is hidden: a frame of no width would still draw its border.
        row.bar->resize(bar.PixelWidth(), row.bar->height());
        row.bar->setVisible(bar.PixelWidth() > 0);
        row.label->setToolTip(panel::FromWire(bar.ToolTip));
    }
    CRDLb->setText(Number(s.UserCredits));
}

} // namespace veyra
