/*
 * The window reaches the masking functions in two ways. The Open command runs entirely on the GUI
 * thread: open dialog, LoadPicture, NewMaskPicture, save dialog, MaskPixels, SavePicture, with a
 * status repaint between steps. A drop instead starts one worker thread that finds and masks
 * pictures, and it posts progress and the final failure list back through queued calls. masking_
 * shuts out further drops and the Open command until FinishDrop clears it, and the destructor
 * raises the stop flag and joins the thread.
 */
#include "stencilor/FrmMain.h"

#include "stencilor/Graphics.h"
#include "stencilor/ManyPictures.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

namespace veyra::stencilor {

FrmMain::FrmMain(std::unique_ptr<FileDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), CommonDialog1(std::move(dialogs))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Stencilor"));
    // The flags leave out the maximize button; the window's size is fixed below.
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
    // The label sits at a fixed spot, and adjustSize fits it to its text.
    Statlbl->move(59, 20);
    Statlbl->adjustSize();

    setFixedSize(197, 80);
    setAcceptDrops(true);
}

FrmMain::~FrmMain()
{
    // The flag is handed to MaskPictures, so it is raised before the join to let the worker end
    // early.
    stopMasking_ = true;
    if (dropWork_.joinable())
        dropWork_.join();
}

void FrmMain::Openmnu_Click()
{
    const std::optional<QString> input = CommonDialog1->ShowOpen(this, OpenFilter, 1);
    if (!input)
        return;
    // No error text is requested, so a picture that fails to load ends the command silently.
    std::optional<QImage> picture = LoadPicture(*input);
    if (!picture)
        return;
    MainPic = std::move(*picture);
    // The mask takes the opened picture's sides. A null mask, such as when memory runs out, ends
    // the command.
    OutputPic = NewMaskPicture(MainPic.width(), MainPic.height());
    if (OutputPic.isNull())
        return;

    // Index 2 lies past the single entry, so the dialog shows its only filter.
    const std::optional<QString> output = CommonDialog1->ShowSave(this, ProposeMaskPath(*input), SaveFilter, 2);
    if (!output)
        return;

    ShowStatus(QStringLiteral("Working..."));
    // MaskPixels masks only as many rows and columns as the smallest of these values and the two
    // pictures' sides.
    MaskPixels(OutputPic, MainPic, std::int16_t(MainPic.height()), std::int16_t(MainPic.width()));
    ShowStatus(QStringLiteral("Saving...."));
    if (!SavePicture(OutputPic, *output))
        return;
    ShowStatus(QStringLiteral("Complete!"));
}

namespace {

QStringList LocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr)
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

void FrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is offered only when no drop is being masked and it carries at least one local file
    // path.
    if (!masking_ && !LocalPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FrmMain::dropEvent(QDropEvent* event)
{
    // MaskDropped refuses while busy, so the drop is then left unaccepted.
    if (MaskDropped(LocalPaths(event->mimeData())))
        event->acceptProposedAction();
}

bool FrmMain::MaskDropped(const QStringList& paths)
{
    if (masking_ || paths.isEmpty())
        return false;
    if (dropWork_.joinable())
        dropWork_.join(); // an earlier drop's thread, already done
    masking_ = true;
    Openmnu->setEnabled(false);
    Statlbl->setToolTip({});
    ShowStatus(QStringLiteral("Working..."));
    // The paths are captured by copy. The worker touches no widget itself; everything it shows
    // goes through queued calls to the window's thread.
    dropWork_ = std::thread([this, paths] {
        const PictureList found = FindPictures(paths);
        MaskOptions options;
        options.jobs = DefaultJobs();
        const auto report = [this](const MaskProgress& progress) {
            const QString text = QStringLiteral("%1/%2").arg(progress.done).arg(progress.total);
            // The text is built on the worker, then set and painted on the GUI thread.
            QMetaObject::invokeMethod(this, [this, text] { ShowStatus(text); }, Qt::QueuedConnection);
        };
        const MaskTally tally = MaskPictures(found.pictures, options, report, &stopMasking_);
        QStringList failures;
        // Failures from finding the pictures come first, then those from masking them.
        for (const auto* list : {&found.failures, &tally.failures})
            for (const MaskFailure& failure : *list)
                failures << failure.message;
        QMetaObject::invokeMethod(this, [this, failures] { FinishDrop(failures); }, Qt::QueuedConnection);
    });
    return true;
}

void FrmMain::FinishDrop(const QStringList& failures)
{
    // This runs on the GUI thread. The tool tip lists failures one per line, and it is empty when
    // none failed. Three failures show "3 failed".
    masking_ = false;
    Openmnu->setEnabled(true);
    Statlbl->setToolTip(failures.join(u'\n'));
    ShowStatus(failures.isEmpty() ? QStringLiteral("Complete!") : QStringLiteral("%1 failed").arg(failures.size()));
}

void FrmMain::ShowStatus(const QString& text)
{
    // The old geometry is kept so that the repaint below also covers the area of a longer previous
    // text.
    const QRect before = Statlbl->geometry();
    Statlbl->setText(text);
    Statlbl->adjustSize();
    // Painted now rather than when events are next delivered: the work that follows holds up the
    // event loop until it is over. The parent repaints too, to clear what a longer text covered.
    Statlbl->parentWidget()->repaint(before.united(Statlbl->geometry()));
}

} // namespace veyra::stencilor
