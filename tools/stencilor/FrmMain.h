#pragma once

// The mask tool's only window: a menu command "Open" that does the whole job, and a status line.
// Pictures and folders dropped on it are masked too.

#include "stencilor/FileDialogs.h"

#include <QImage>
#include <QMainWindow>

#include <atomic>
#include <memory>
#include <thread>

class QAction;
class QLabel;

namespace veyra::stencilor {

inline const QString OpenFilter = QStringLiteral("BMP Files (*.bmp)|*.bmp|Gif Files"
                                                 "(*.gif)|*.gif|Jpeg Files (*.jpg)|*.jpg|PNG Files (*.png)|*.png");
inline const QString SaveFilter = QStringLiteral("BMP Files (*.bmp)|*.bmp");

class FrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit FrmMain(std::unique_ptr<FileDialogs> dialogs = std::make_unique<QtFileDialogs>(),
                     QWidget* parent = nullptr);
    // Waits for the pictures being masked for a drop; no further one is started.
    ~FrmMain() override;

    // Open a picture, propose the mask's name, make the mask and save it. A cancelled dialog or any
    // failure ends the command without a word, the status line keeping what it showed last.
    void Openmnu_Click();

    // Masks dropped pictures and folders by the rules of `stencilor PATH...` (up-to-date masks left
    // alone), on other threads while the window stays live. The status line counts the pictures done,
    // then says "Complete!" or how many failed; its tool tip then names the failures. Refused, with
    // false, while an earlier drop is still being masked.
    bool MaskDropped(const QStringList& paths);
    bool IsMasking() const { return masking_; }

    QAction* Openmnu = nullptr;
    QLabel* Statlbl = nullptr;
    QImage MainPic;   // the sprite picture as opened
    QImage OutputPic; // its mask

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ShowStatus(const QString& text);
    void FinishDrop(const QStringList& failures);

    std::unique_ptr<FileDialogs> CommonDialog1;
    bool masking_ = false;
    std::atomic<bool> stopMasking_{false};
    std::thread dropWork_;
};

} // namespace veyra::stencilor
