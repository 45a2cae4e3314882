#include "ui/frmSplash.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

namespace veyra {
namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry, int pointSize, bool bold)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(geometry);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #E8E0C8; background: transparent;"));
    return label;
}

} // namespace

frmSplash::frmSplash(int major, int minor, int revision, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(469, 279);
    Label1 = MakeLabel(this, QStringLiteral("Loading Please Wait......"), QRect(16, 232, 300, 20), 10, false);
    Label3 = MakeLabel(this, QStringLiteral("Re-Alpha Test"), QRect(16, 252, 200, 20), 9, false);
    lblVersion = MakeLabel(this, QString(), QRect(340, 252, 120, 20), 9, false);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->setText(QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label3->setObjectName(QStringLiteral("Label3"));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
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
    const double h = qSqrt(3.0) * r;
    for (int col = 0; col * w < width() + r; ++col) {
        for (int row = 0; row * h < 120 + h; ++row) {
            const double cx = col * w;
            // Odd columns stand half a cell higher.
            const double cy = 150 + row * h - ((col & 1) != 0 ? h / 2 : 0);
            QPolygonF hex;
            for (int k = 0; k < 6; ++k)
                hex << QPointF(cx + r * qCos(k * M_PI / 3), cy + r * qSin(k * M_PI / 3));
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
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(QRect(3, 23, width(), 90), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Veyra"));
    p.setPen(QColor(0xF2, 0xD0, 0x7A));
    p.drawText(QRect(0, 20, width(), 90), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Veyra"));
}

} // namespace veyra
