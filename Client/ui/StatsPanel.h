#pragma once
// The statistics panel (levels, experience and attributes, refreshed once a second while it shows) and
// the vitals box (health, energy and stamina bars and the credits, always shown) of the main window.
#include "ui/PlayerUi.h"

#include <QObject>

#include <array>

class QFrame;
class QLabel;
class QListWidget;
class QTimer;
class QWidget;

namespace veyra {

class StatsPanel : public QObject {
    Q_OBJECT
public:
    // statsPic: the panel's picture area (225 x 340). The timer runs from the start and acts only while
    // the panel shows.
    StatsPanel(const PlayerUiContext& context, QWidget* statsPic);

    // Writes the stored levels, experience and attributes into the panel.
    void ShowCharacterStats();
    // The panel has just been chosen: ask the server for fresh values and show what is stored.
    void Opened();
    void StatsTimer_Timer();

    QLabel* MlvlLbl = nullptr;
    QLabel* MExpLbl = nullptr;
    QListWidget* LvlLst = nullptr;
    QLabel* IntLbl = nullptr;
    QLabel* LucLbl = nullptr;
    QLabel* StrLbl = nullptr;
    QLabel* DexLbl = nullptr;
    QLabel* MetLbl = nullptr;
    QLabel* FitLbl = nullptr;
    QLabel* MaxHitLbl = nullptr;
    QLabel* MinHitLbl = nullptr;
    QLabel* DefLbl = nullptr;
    QTimer* StatsTimer = nullptr;

private:
    PlayerUiContext context_;
    QWidget* statsPic_;
};

class VitalsBox : public QObject {
    Q_OBJECT
public:
    // mainStatsPic: the vitals box's picture area (225 x 150).
    VitalsBox(const PlayerUiContext& context, QWidget* mainStatsPic);

    void UpdateVitalBars();

    QLabel* HpLb = nullptr;
    QLabel* EneLb = nullptr;
    QLabel* STALb = nullptr;
    QFrame* HPSh = nullptr;
    QFrame* EneSh = nullptr;
    QFrame* STASh = nullptr;
    QLabel* CRDLb = nullptr;

private:
    PlayerUiContext context_;
};

} // namespace veyra
