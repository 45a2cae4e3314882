#pragma once

// The mask tool's only window: a menu command "Open" that does the whole job, and a status line.

#include "stencilor/FileDialogs.h"

#include <QImage>
#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;

namespace veyra::stencilor {

inline const QString OpenFilter = QStringLiteral("BMP Files (*.bmp)|*.bmp|Gif Files"
                                                 "(*.gif)|*.gif|Jpeg Files (*.jpg)|*.jpg");
inline const QString SaveFilter = QStringLiteral("BMP Files (*.bmp)|*.bmp");

class FrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit FrmMain(std::unique_ptr<FileDialogs> dialogs = std::make_unique<QtFileDialogs>(),
                     QWidget* parent = nullptr);

    // Open a picture, propose the mask's name, make the mask and save it. A cancelled dialog or any
    // failure ends the command without a word, the status line keeping what it showed last.
    void Openmnu_Click();

    QAction* Openmnu = nullptr;
    QLabel* Statlbl = nullptr;
    QImage MainPic;   // the sprite picture as opened
    QImage OutputPic; // its mask

private:
    void ShowStatus(const QString& text);

    std::unique_ptr<FileDialogs> CommonDialog1;
};

} // namespace veyra::stencilor
