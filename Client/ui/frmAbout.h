#pragma once
// The about box: who made the game, and where to find it.
#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;

namespace veyra {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QPlainTextEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdOK = nullptr;
};

// Shows the about box (not modal), reusing the open one; it is discarded when closed.
frmAbout* ShowAbout(QPointer<frmAbout>& about, QWidget* owner);

} // namespace veyra
