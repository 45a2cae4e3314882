#include "stencilor/FrmMain.h"

#include "stencilor/Graphics.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>

namespace veyra::stencilor {

FrmMain::FrmMain(std::unique_ptr<FileDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), CommonDialog1(std::move(dialogs))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Stencilor"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    Openmnu = menuBar()->addAction(QStringLiteral("Open"));
    Openmnu->setObjectName(QStringLiteral("Openmnu"));
    connect(Openmnu, &QAction::triggered, this, &FrmMain::Openmnu_Click);

    auto* client = new QWidget(this);
    setCentralWidget(client);
    Statlbl = new QLabel(QStringLiteral("Ready!"), client);
    Statlbl->setObjectName(QStringLiteral("Statlbl"));
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(18);
    Statlbl->setFont(font);
    Statlbl->setAlignment(Qt::AlignCenter);
    Statlbl->move(59, 20);
    Statlbl->adjustSize();

    setFixedSize(197, 80);
}

void FrmMain::Openmnu_Click()
{
    const std::optional<QString> input = CommonDialog1->ShowOpen(this, OpenFilter, 1);
    if (!input)
        return;
    std::optional<QImage> picture = LoadPicture(*input);
    if (!picture)
        return;
    MainPic = std::move(*picture);
    OutputPic = NewMaskPicture(MainPic.width(), MainPic.height());
    if (OutputPic.isNull())
        return;

    // Index 2 lies past the single entry, so the dialog shows its only filter.
    const std::optional<QString> output = CommonDialog1->ShowSave(this, ProposeMaskPath(*input), SaveFilter, 2);
    if (!output)
        return;

    ShowStatus(QStringLiteral("Working..."));
    MaskPixels(OutputPic, MainPic, std::int16_t(MainPic.height()), std::int16_t(MainPic.width()));
    ShowStatus(QStringLiteral("Saving...."));
    if (!SavePicture(OutputPic, *output))
        return;
    ShowStatus(QStringLiteral("Complete!"));
}

void FrmMain::ShowStatus(const QString& text)
{
    const QRect before = Statlbl->geometry();
    Statlbl->setText(text);
    Statlbl->adjustSize();
    // Painted now rather than when events are next delivered: the work that follows holds up the
    // event loop until it is over. The parent repaints too, to clear what a longer text covered.
    Statlbl->parentWidget()->repaint(before.united(Statlbl->geometry()));
}

} // namespace veyra::stencilor
