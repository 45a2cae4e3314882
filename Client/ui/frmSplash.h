#pragma once
#include <QWidget>

class QLabel;

namespace veyra {

// The splash window shown while the client loads: no title bar, a painted background, the version.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    frmSplash(int major, int minor, int revision, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblVersion = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veyra
