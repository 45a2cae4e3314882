/*
 * Builds a fixed-size frameless splash window from a table of three labels and fills the version
 * label in from the numbers given. Nothing is loaded as a picture: paintEvent draws the whole
 * background on each paint, and the transparent labels sit over the dark band it paints near the
 * bottom.
 */
#include "ui/frmSplash.h"

#include "ui/WindowKit.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

namespace veyra {
namespace {

using namespace kit;

// Transparent labels let the painted background show through them.
constexpr const char* SplashText = "color: #E8E0C8; background: transparent;";

constexpr Control SplashControls[] = {
    {.name = "Label1", .kind = Kind::Label, .rect = {16, 232, 300, 20}, .caption = "Loading Please Wait......",
     .font = {10}, .style = SplashText},
    {.name = "Label3", .kind = Kind::Label, .rect = {16, 252, 200, 20}, .caption = "Re-Alpha Test", .font = {9},
     .style = SplashText},
    {.name = "lblVersion", .kind = Kind::Label, .rect = {340, 252, 120, 20}, .font = {9}, .style = SplashText,
     .settings = Right},
};

} // namespace

frmSplash::frmSplash(int major, int minor, int revision, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // The dark band painted from 222 for 57 pixels ends exactly at this height.
    setFixedSize(469, 279);
    const Controls controls = Build(*this, SplashControls);
    Label1 = controls.Get<QLabel>("Label1");
    Label3 = controls.Get<QLabel>("Label3");
    lblVersion = controls.Get<QLabel>("lblVersion");
    lblVersion->setText(QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision));
}

void frmSplash::paintEvent(QPaintEvent*)
{
    // The background: a dusk sky over a field of hexagons, with the game's name.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0.0, QColor(0x1B, 0x22, 0x45));
    sky.setColorAt(0.55, QColor(0x4A, 0x2F, 0x5C));
    sky.setColorAt(1.0, QColor(0x12, 0x10, 0x18));
    p.fillRect(rect(), sky);

    const double r = 18;
    const double w = 1.5 * r;
    // Vertices every 60 degrees from the right give flat-topped hexagons. With r at 18, columns 27
    // and rows about 31.18 apart tile them.
    const double h = qSqrt(3.0) * r;
    for (int col = 0; col * w < width() + r; ++col) {
        // Rows are counted until one row past 120 pixels below 150. That gives rows 0 to 4, since
        // 5 × 31.18 exceeds 151.18.
        for (int row = 0; row * h < 120 + h; ++row) {
            const double cx = col * w;
            // Odd columns stand half a cell higher.
            const double cy = 150 + row * h - ((col & 1) != 0 ? h / 2 : 0);
            QPolygonF hex;
            for (int k = 0; k < 6; ++k)
                hex << QPointF(cx + r * qCos(k * M_PI / 3), cy + r * qSin(k * M_PI / 3));
            // A fixed mix of column and row picks one of five shades, from 40 to 72 in steps of 8,
            // the same on every paint. For example, column 1 and row 2 give 33 % 5 = 3, so the
            // shade is 64.
            const int shade = 40 + ((col * 7 + row * 13) % 5) * 8;
            p.setBrush(QColor(shade / 2, shade + 20, shade / 2));
            p.setPen(QPen(QColor(0x10, 0x30, 0x10), 1));
            p.drawPolygon(hex);
        }
    }
    p.fillRect(QRect(0, 222, width(), 57), QColor(0, 0, 0, 170));

    QFont title(QStringLiteral("Liberation Serif"));
    title.setPixelSize(64);
    title.setBold(true);
    p.setFont(title);
    // The title is drawn first 3 pixels right and down in translucent black as its shadow.
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(QRect(3, 23, width(), 90), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Veyra"));
    p.setPen(QColor(0xF2, 0xD0, 0x7A));
    p.drawText(QRect(0, 20, width(), 90), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Veyra"));
}

} // namespace veyra
