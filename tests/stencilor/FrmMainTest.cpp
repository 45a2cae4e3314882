/*
 * Tests the stencil tool's main window: opening a picture through file dialogs, writing a
 * black-and-white mask BMP beside it, and masking whole dropped folders while showing progress in
 * a status label. Every window gets a ScriptedDialogs through its constructor, which answers each
 * dialog from preset values and records the call. PaintLog watches the status label's paint
 * events, so the tests see what was actually on screen and whether the mask file existed at that
 * moment. The fixture writes a 32 x 48 sprite into a fresh temporary folder before each test. The
 * last two tests use the real Qt dialogs and check how the filter strings are converted.
 */
#include "stencilor/FrmMain.h"

#include "StencilorTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veyra::stencilor {
namespace {

using test::FilesIn;
using test::IsMaskOf;

// Answers the dialogs from a script and remembers how they were asked.
class ScriptedDialogs final : public FileDialogs {
public:
    // One record per dialog shown, in the order shown; proposedPath stays empty for the open
    // dialog.
    struct Call {
        QString dialog;
        QString filter;
        int filterIndex = 0;
        QString proposedPath;
    };

    // std::nullopt stands for the user cancelling; the same answer is returned on every call until
    // the test changes it.
    std::optional<QString> openAnswer;
    std::optional<QString> saveAnswer;
    std::vector<Call> calls;

    // The parent widget is ignored; only the filter and index the window passes are recorded.
    std::optional<QString> ShowOpen(QWidget*, const QString& filter, int filterIndex) override
    {
        calls.push_back({"open", filter, filterIndex, {}});
        return openAnswer;
    }

    std::optional<QString> ShowSave(QWidget*, const QString& proposedPath, const QString& filter,
                                    int filterIndex) override
    {
        calls.push_back({"save", filter, filterIndex, proposedPath});
        return saveAnswer;
    }
};

// Notes every text the status label is painted with, and whether the mask file existed by then.
class PaintLog final : public QObject {
public:
    // The log must be declared after the window in each test, so that it is destroyed before the
    // label it filters.
    PaintLog(QLabel* label, QString maskPath) : label_(label), maskPath_(std::move(maskPath))
    {
        label_->installEventFilter(this);
    }

    // Returning false lets the label paint as usual. The text is read at paint time, so a status
    // that is set and replaced before any repaint never appears in the log.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back({label_->text(), QFile::exists(maskPath_)});
        return false;
    }

    std::vector<std::pair<QString, bool>> painted;

private:
    QLabel* label_;
    QString maskPath_;
};

class StencilorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        spritePath = dir_.filePath("Hero.bmp");
        maskPath = dir_.filePath("HeroM.bmp");
        sprite = QImage(32, 48, QImage::Format_RGB32);
        sprite.fill(Qt::black);
        // One step off black in each channel, and ordinary colours, on a black background.
        const QRgb colours[] = {0xFF010000, 0xFF000100, 0xFF000001, 0xFFFFFFFF, 0xFF808080, 0xFFC02020};
        // Inside rows 8 to 39 and columns 6 to 25, pixels with (x + y) % 3 == 0 stay black, so the
        // body has holes. For example, (6, 8) gives 14 % 3 = 2 and takes colours[(30 + 8) % 6] =
        // 0xFF000001.
        for (int y = 8; y < 40; ++y)
            for (int x = 6; x < 26; ++x)
                if ((x + y) % 3 != 0)
                    sprite.setPixel(x, y, colours[(x * 5 + y) % std::size(colours)]);
        // Pins the near-black pixel at (10, 10) explicitly so the check on it at the end of the
        // open test does not depend on the pattern above.
        sprite.setPixel(10, 10, 0xFF010000);
        ASSERT_TRUE(sprite.save(spritePath, "BMP"));
    }

    // A shown window whose dialogs the test scripts.
    std::unique_ptr<FrmMain> NewWindow()
    {
        // The raw pointer outlives the transfer of ownership only as long as the window does. Each
        // NewWindow call repoints it, so Dialogs() always means the newest window's dialogs.
        auto dialogs = std::make_unique<ScriptedDialogs>();
        dialogs_ = dialogs.get();
        auto window = std::make_unique<FrmMain>(std::move(dialogs));
        window->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot return from a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    ScriptedDialogs& Dialogs() { return *dialogs_; }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    QStringList Files() const { return FilesIn(dir_.path()); }

    QString spritePath;
    QString maskPath;
    QImage sprite;

private:
    QTemporaryDir dir_;
    ScriptedDialogs* dialogs_ = nullptr;
};

TEST_F(StencilorWindow, StartsReadyWithItsNamedControls)
{
    const auto window = NewWindow();
    EXPECT_EQ(window->objectName(), "frmMain");
    EXPECT_EQ(window->windowTitle(), "Stencilor");
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const auto* open = window->findChild<QAction*>("Openmnu");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open");
    EXPECT_TRUE(window->menuBar()->actions().contains(open));
    const auto* status = window->findChild<QLabel*>("Statlbl");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Ready!");
    EXPECT_EQ(status->pos(), QPoint(59, 20));
    EXPECT_EQ(status->font().pointSize(), 18);
}

TEST_F(StencilorWindow, OpenWritesTheMaskAndPaintsEachStatusAsItHappens)
{
    const auto window = NewWindow();
    Dialogs().openAnswer = spritePath;
    Dialogs().saveAnswer = maskPath;
    PaintLog log(window->Statlbl, maskPath);

    // Triggering the action goes through the menu's signal connection, not just the slot.
    window->findChild<QAction*>("Openmnu")->trigger();

    // Each text is on screen before the work it announces: nothing exists until the save, and the
    // label is painted again before the command returns to the event loop.
    const std::vector<std::pair<QString, bool>> expected = {
        {"Working...", false}, {"Saving....", false}, {"Complete!", true}};
    EXPECT_EQ(log.painted, expected);
    EXPECT_EQ(window->Statlbl->text(), "Complete!");

    // Exactly one open dialog followed by one save dialog. Filters are label|pattern pairs, and
    // the index is one-based, as the real-dialog test shows.
    ASSERT_EQ(Dialogs().calls.size(), 2u);
    EXPECT_EQ(Dialogs().calls[0].dialog, "open");
    EXPECT_EQ(Dialogs().calls[0].filter,
              "BMP Files (*.bmp)|*.bmp|Gif Files(*.gif)|*.gif|Jpeg Files (*.jpg)|*.jpg|PNG Files (*.png)|*.png");
    EXPECT_EQ(Dialogs().calls[0].filterIndex, 1);
    EXPECT_EQ(Dialogs().calls[1].dialog, "save");
    EXPECT_EQ(Dialogs().calls[1].proposedPath, maskPath);
    EXPECT_EQ(Dialogs().calls[1].filter, "BMP Files (*.bmp)|*.bmp");
    EXPECT_EQ(Dialogs().calls[1].filterIndex, 2);

    // 32 x 48 in, 32 x 48 out, white exactly where the sprite is pure black (#010000 is not).
    EXPECT_TRUE(IsMaskOf(maskPath, sprite));
    EXPECT_EQ(QImage(maskPath).pixel(10, 10), qRgb(0, 0, 0)) << "the #010000 pixel";
    // No temporary or extra file is left beside the sprite and its mask.
    EXPECT_EQ(Files(), (QStringList{"Hero.bmp", "HeroM.bmp"}));
}

TEST_F(StencilorWindow, CancelOrFailureEndsTheCommandSilentlyKeepingTheStatus)
{
    {
        // A .bmp name with text content, so the picture fails to load after the open dialog.
        QFile notes(Path("notes.bmp"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture\n");
    }
    ASSERT_TRUE(QFile::copy(test::SuiteFile("bmpsuite/bad/shortfile.bmp"), Path("short.bmp")));
    // Taken after both inputs exist, so every case, failures included, must leave the folder
    // exactly as it found it.
    const QStringList filesBefore = Files();

    const struct {
        const char* name;
        // When set, a full successful run comes first, so the status starts at "Complete!" rather
        // than "Ready!".
        bool succeedFirst;
        std::optional<QString> open;
        std::optional<QString> save;
        const char* status;
        size_t dialogsShown;
    } cases[] = {
        {"open cancelled", false, std::nullopt, maskPath, "Ready!", 1},
        {"not a picture", false, Path("notes.bmp"), Path("notesM.bmp"), "Ready!", 1},
        {"damaged bitmap", false, Path("short.bmp"), Path("shortM.bmp"), "Ready!", 1},
        {"save cancelled", false, spritePath, std::nullopt, "Ready!", 2},
        {"save fails", false, spritePath, Path("missing/HeroM.bmp"), "Saving....", 2},
        {"second open cancelled", true, std::nullopt, maskPath, "Complete!", 1},
    };
    // A fresh window per case gives a clean status and a new, empty call record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = NewWindow();
        if (c.succeedFirst) {
            Dialogs().openAnswer = spritePath;
            Dialogs().saveAnswer = maskPath;
            window->Openmnu_Click();
            ASSERT_EQ(window->Statlbl->text(), "Complete!");
            // Removing the first run's mask brings the folder back to filesBefore, and clearing
            // the calls leaves only this case's dialogs to count.
            ASSERT_TRUE(QFile::remove(maskPath));
            Dialogs().calls.clear();
        }
        Dialogs().openAnswer = c.open;
        Dialogs().saveAnswer = c.save;
        window->findChild<QAction*>("Openmnu")->trigger();
        EXPECT_EQ(window->Statlbl->text(), c.status);
        EXPECT_EQ(Dialogs().calls.size(), c.dialogsShown);
        EXPECT_EQ(Files(), filesBefore);
        // A save into a missing folder must not create that folder.
        EXPECT_FALSE(QDir(Path("missing")).exists());
    }
}

TEST_F(StencilorWindow, DroppedFolderAndPictureAreMaskedWithProgress)
{
    // The nested folder checks that a dropped folder is searched below its top level.
    ASSERT_TRUE(QDir().mkpath(Path("Walk Cycles/deeper")));
    const QImage frame = test::SpriteSheet(30, 20, 8);
    // The upper-case .BMP extension is still taken. loose.png is left out of the first drop and
    // used later.
    for (const char* name : {"Walk Cycles/frame1.png", "Walk Cycles/deeper/frame2.BMP", "loose.png"})
        ASSERT_TRUE(frame.save(Path(name)));
    const auto window = NewWindow();
    PaintLog log(window->Statlbl, maskPath);

    // A drop as the desktop delivers it: the window takes it on entry, then masks on the drop.
    const auto drop = [&](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // The enter event must be accepted before a drop is delivered, as a desktop drag would
        // require.
        QDragEnterEvent enter(QPoint(90, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(90, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        // Masking continues after the drop returns: right afterwards the window reports it is busy
        // and Open is disabled. The test then waits up to 30 seconds for it to finish.
        EXPECT_TRUE(window->IsMasking());
        EXPECT_FALSE(window->Openmnu->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsMasking(); }, 30000));
        EXPECT_TRUE(window->Openmnu->isEnabled());
    };

    // The folder's two frames plus Hero.bmp make three pictures, hence the "n/3" counts.
    drop({Path("Walk Cycles"), spritePath});
    EXPECT_EQ(window->Statlbl->text(), "Complete!");
    for (const char* mask : {"Walk Cycles/frame1M.bmp", "Walk Cycles/deeper/frame2M.bmp"})
        EXPECT_TRUE(IsMaskOf(Path(mask), frame)) << mask;
    EXPECT_TRUE(IsMaskOf(maskPath, sprite));
    EXPECT_FALSE(QFile::exists(Path("looseM.bmp")));
    // The count of pictures done is shown from the start to the end of the work.
    std::vector<QString> texts;
    // Consecutive repeats are collapsed because the label can be painted several times with the
    // same text.
    for (const auto& [text, maskExists] : log.painted)
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts.front(), "Working...");
    EXPECT_EQ(texts[1], "0/3");
    EXPECT_EQ(texts[texts.size() - 2], "3/3");
    EXPECT_EQ(texts.back(), "Complete!");

    // A damaged picture among good ones: the others are masked, the status says how many failed.
    ASSERT_TRUE(QFile::resize(spritePath, 100));
    drop({spritePath, Path("loose.png")});
    EXPECT_EQ(window->Statlbl->text(), "1 failed");
    // The tooltip names the file that failed.
    EXPECT_TRUE(window->Statlbl->toolTip().contains(spritePath)) << window->Statlbl->toolTip().toStdString();
    EXPECT_TRUE(IsMaskOf(Path("looseM.bmp"), frame));

    // What is not a local file is not taken.
    QMimeData text;
    text.setText("Hero.bmp");
    QDragEnterEvent enter(QPoint(90, 40), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// Runs `action` on the file dialog that the code under test opens next.
void WhenFileDialogOpens(std::function<void(QFileDialog*)> action)
{
    // The dialog is modal and the Show call blocks, so a 10 ms timer, running inside the dialog's
    // own event loop, looks for it among the top-level widgets. This must be called before the
    // Show call. The timer deletes itself at the first visible dialog, so it handles exactly one
    // dialog.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog != nullptr && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                action(dialog);
                return;
            }
        }
    });
    poll->start();
}

TEST(StencilorDialogs, RealDialogsShowTheFiltersAndProposedName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtFileDialogs dialogs;

    QStringList openFilters;
    QString openSelected;
    WhenFileDialogOpens([&](QFileDialog* dialog) {
        openFilters = dialog->nameFilters();
        openSelected = dialog->selectedNameFilter();
        // Rejecting stands for Cancel, so ShowOpen returns std::nullopt.
        dialog->reject();
    });
    EXPECT_FALSE(dialogs.ShowOpen(nullptr, OpenFilter, 1).has_value());
    EXPECT_EQ(openFilters,
              (QStringList{"BMP Files (*.bmp)", "Gif Files(*.gif)", "Jpeg Files (*.jpg)", "PNG Files (*.png)"}));
    // Filter index 1 selects the first filter, so the index is one-based.
    EXPECT_EQ(openSelected, "BMP Files (*.bmp)");

    const QString proposed = dir.filePath("HeroM.bmp");
    QStringList saveFilters;
    WhenFileDialogOpens([&](QFileDialog* dialog) {
        saveFilters = dialog->nameFilters();
        // Accepting with the proposed name preselected returns that path unchanged.
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides accept()
    });
    EXPECT_EQ(dialogs.ShowSave(nullptr, proposed, SaveFilter, 2), std::optional<QString>(proposed));
    EXPECT_EQ(saveFilters, QStringList{"BMP Files (*.bmp)"});
}

TEST(StencilorDialogs, NameFiltersKeepOrAddTheirPatterns)
{
    // Labels that already name their pattern are kept as they are. Other labels get the pattern
    // appended in parentheses, with ';' becoming a space. "Old (2001)" gets "(*.gif)" added,
    // because its own parentheses do not hold the pattern.
    EXPECT_EQ(NameFilters(OpenFilter),
              (QStringList{"BMP Files (*.bmp)", "Gif Files(*.gif)", "Jpeg Files (*.jpg)", "PNG Files (*.png)"}));
    EXPECT_EQ(NameFilters("Sprites|*.bmp;*.dib|Old (2001)|*.gif"),
              (QStringList{"Sprites (*.bmp *.dib)", "Old (2001) (*.gif)"}));
    EXPECT_TRUE(NameFilters("").isEmpty());
}

} // namespace
} // namespace veyra::stencilor
