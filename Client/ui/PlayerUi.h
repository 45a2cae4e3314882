#pragma once
// What the main window's player panels (inventory, equipment, statistics, vitals) and its keyboard and
// mouse input read and send through. Everything outlives the panels.
#include "net/Connection.h"
#include "world/Player.h"

#include <QFont>
#include <QLabel>
#include <QString>

#include <string>

namespace veyra {

struct World;
struct Graphics;

struct PlayerUiContext {
    Connection* connection = nullptr;
    Player* player = nullptr;
    World* world = nullptr;       // the lock, the loaded map, the user's cell, the Grh index
    Graphics* graphics = nullptr; // the object preview draws through it; nullptr draws nothing

    void Send(const std::string& message) const
    {
        if (connection != nullptr)
            SendData(*connection, message);
    }
};

namespace panel {

// The panels were laid out for Arial and MS Sans Serif; Liberation Sans has the same metrics.
inline QFont Font(double pointSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// Server text is 8-bit characters, shown as they are.
inline QString FromWire(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                         const QFont& font, const char* colour = "white", Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    if (name != nullptr)
        label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QString::fromLatin1(colour)));
    return label;
}

// Whether a panel is shown as far as its own window is concerned (also while the window is hidden).
inline bool PanelVisible(const QWidget* panelWidget)
{
    return panelWidget != nullptr && panelWidget->isVisibleTo(panelWidget->window());
}

} // namespace panel
} // namespace veyra
