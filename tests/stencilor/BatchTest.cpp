// The program itself, run the way a script would run it: `stencilor INPUT [OUTPUT]` and
// `stencilor [--jobs N] [--force] PATH...`.

#include "StencilorTestSupport.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

extern char** environ;

namespace veyra::stencilor {
namespace {

using test::FilesIn;
using test::IsMaskOf;

struct RunResult {
    int exitCode = -1;
    QString errors;
    QString output;
};

// `inChild` runs in the child process before the program starts.
RunResult Stencilor(const QStringList& arguments, const QString& workingFolder,
                    const std::function<void()>& inChild = {})
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    // No display at all: the batch form must not need one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(STENCILOR_EXE), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()),
            QString::fromLocal8Bit(process.readAllStandardOutput())};
}

// The program with its stderr on a pseudo-terminal, as when an artist runs it in a terminal window;
// `errors` is everything it wrote there.
RunResult StencilorOnTerminal(const QStringList& arguments)
{
    int terminal = -1;
    int side = -1;
    if (openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0)
        return {};
    std::vector<std::string> strings{STENCILOR_EXE};
    for (const QString& argument : arguments)
        strings.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> argv;
    for (std::string& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, side, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, terminal);
    posix_spawn_file_actions_addclose(&actions, side);
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(side);
    RunResult result;
    if (failed == 0) {
        // Read until the child's end of the terminal is closed (EIO), then collect its status.
        QByteArray written;
        char buffer[4096];
        for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
            written.append(buffer, got);
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
            result = {WEXITSTATUS(status), QString::fromLocal8Bit(written)};
    }
    close(terminal);
    return result;
}

// Modification time to the nanosecond and file number: a mask replaced by a new file changes both.
struct Stamp {
    timespec modified{};
    ino_t inode = 0;
    bool operator==(const Stamp& other) const
    {
        return modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               inode == other.inode;
    }
};

Stamp StampOf(const QString& path)
{
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_mtim, status.st_ino};
}

void SetModified(const QString& path, std::time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// Every file under `root`, by path relative to it.
QStringList FilesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

TEST(StencilorBatch, ExitCodesAndWhatGetsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage sprite = test::SpriteSheet(32, 48, 3);
    ASSERT_TRUE(sprite.save(dir.filePath("Hero.bmp"), "BMP"));
    {
        QFile notes(dir.filePath("notes.bmp"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture\n");
    }
    ASSERT_TRUE(QFile::copy(test::SuiteFile("bmpsuite/bad/badrle.bmp"), dir.filePath("badrle.bmp")));
    // Pictures cut short, as a broken download or copy leaves them: their decoders make up the missing
    // part (transparent for GIF, grey for JPEG), which must not end up in a mask.
    const auto cutShort = [&](const QString& name, const QByteArray& whole) {
        WriteFile(dir.filePath(name), whole.left(whole.size() / 2));
    };
    {
        QFile gif(test::Fixture("sprite.gif"));
        ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
        cutShort("cut.gif", gif.readAll());
        for (const char* format : {"JPEG", "PNG"}) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
            ASSERT_TRUE(test::SpriteSheet(64, 64, 2).save(&buffer, format, 90));
            cutShort(format == QByteArray("JPEG") ? "cut.jpg" : "cut.png", bytes);
        }
    }
    const QStringList inputs = FilesIn(dir.path());

    const struct {
        QStringList arguments;
        int exitCode;
        const char* written; // the one new file, if any
    } cases[] = {
        {{"Hero.bmp"}, 0, "HeroM.bmp"},
        {{"Hero.bmp", "mask.bmp"}, 0, "mask.bmp"},
        {{"notes.bmp"}, 1, nullptr},
        {{"badrle.bmp", "badrleM.bmp"}, 1, nullptr},
        {{"cut.gif"}, 1, nullptr},
        {{"cut.jpg"}, 1, nullptr},
        {{"cut.png"}, 1, nullptr},
        {{"missing.bmp"}, 1, nullptr},
        {{"Hero.bmp", "missing/HeroM.bmp"}, 3, nullptr},
        {{""}, 2, nullptr},
        {{"--force"}, 2, nullptr},
        {{"--jobs", "0", "Hero.bmp"}, 2, nullptr},
        {{"--jobs"}, 2, nullptr},
        {{"--fast", "Hero.bmp"}, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult run = Stencilor(c.arguments, dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        QStringList expected = inputs;
        if (c.written != nullptr) {
            EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
            EXPECT_TRUE(IsMaskOf(dir.filePath(c.written), sprite));
            expected << c.written;
            expected.sort();
        } else {
            // One clear line that names the problem.
            EXPECT_EQ(run.errors.count(u'\n'), 1) << run.errors.toStdString();
            EXPECT_TRUE(run.errors.startsWith("stencilor: ") || run.errors.startsWith("usage: "))
                << run.errors.toStdString();
        }
        EXPECT_EQ(FilesIn(dir.path()), expected);
        // Whatever was written goes, so that each case starts from the same files.
        for (const QString& file : FilesIn(dir.path()))
            if (!inputs.contains(file))
                ASSERT_TRUE(QFile::remove(dir.filePath(file)));
    }
    EXPECT_TRUE(Stencilor({"notes.bmp"}, dir.path()).errors.contains("not a BMP, GIF, JPEG or PNG picture"));

    // Help asked for goes where a pager reads it.
    const RunResult help = Stencilor({"--help"}, dir.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.errors.isEmpty()) << help.errors.toStdString();
    EXPECT_TRUE(help.output.startsWith("usage: ")) << help.output.toStdString();
}

// A mask its owner has made read-only is refused by every form, with the same words, and left as it
// was; the folder it is in stays writable, so only the mask's own permissions can stop the writing.
TEST(StencilorBatch, ReadOnlyMaskIsRefusedByEveryForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::SpriteSheet(16, 8, 1).save(dir.filePath("Hero.bmp"), "BMP"));
    WriteFile(dir.filePath("HeroM.bmp"), "the previous mask");
    ASSERT_EQ(chmod(QFile::encodeName(dir.filePath("HeroM.bmp")).constData(), 0444), 0);
    SetModified(dir.filePath("HeroM.bmp"), std::time(nullptr) - 3600);

    // The system lets root write whatever the permissions say: then the program runs as nobody, in a
    // folder nobody owns.
    std::function<void()> asUser;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr)
            GTEST_SKIP() << "running as root, and there is no user nobody to run the program as";
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        ASSERT_EQ(chown(QFile::encodeName(dir.path()).constData(), uid, gid), 0);
        ASSERT_EQ(chmod(QFile::encodeName(dir.filePath("Hero.bmp")).constData(), 0644), 0);
        asUser = [uid, gid] {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(126);
        };
    }

    const RunResult one = Stencilor({"Hero.bmp"}, dir.path(), asUser);
    EXPECT_EQ(one.exitCode, 3);
    EXPECT_EQ(one.errors.toStdString(),
              "stencilor: cannot write \"HeroM.bmp\": it cannot be created (Existing file HeroM.bmp is not writable)\n");
    const RunResult many = Stencilor({"--force", "Hero.bmp"}, dir.path(), asUser);
    EXPECT_EQ(many.exitCode, 1);
    EXPECT_EQ(many.errors.toStdString(), one.errors.toStdString() + "0 masks written, 0 up to date, 1 failed\n");

    QFile mask(dir.filePath("HeroM.bmp"));
    ASSERT_TRUE(mask.open(QIODevice::ReadOnly));
    EXPECT_EQ(mask.readAll().toStdString(), "the previous mask");
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"Hero.bmp", "HeroM.bmp"}));
}

TEST(StencilorBatch, GifAndJpegGiveBmpMasksOfTheirDecodedBlack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A JPEG of a sheet: its artefacts put faint colour into parts of the black background.
    const QString jpeg = dir.filePath("sheet.jpeg");
    ASSERT_TRUE(test::SpriteSheet(96, 64, 9).save(jpeg, "JPEG", 60));
    const QImage decodedJpeg = QImage(jpeg).convertToFormat(QImage::Format_RGB32);
    int faint = 0;
    for (int y = 0; y < decodedJpeg.height(); ++y)
        for (int x = 0; x < decodedJpeg.width(); ++x) {
            const QRgb p = decodedJpeg.pixel(x, y);
            faint += (p & 0xFFFFFF) != 0 && qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8 ? 1 : 0;
        }
    ASSERT_GT(faint, 0) << "the fixture should hold near-black artefacts";

    const QString gif = dir.filePath("sprite.gif");
    ASSERT_TRUE(QFile::copy(test::Fixture("sprite.gif"), gif));
    const QString transparentGif = dir.filePath("clear.gif");
    ASSERT_TRUE(QFile::copy(test::SuiteFile("gifsuite/static_transparent.gif"), transparentGif));

    for (const auto& [input, mask] : {std::pair{jpeg, dir.filePath("sheet.M.bmp")},
                                      std::pair{gif, dir.filePath("spriteM.bmp")},
                                      std::pair{transparentGif, dir.filePath("clearM.bmp")}}) {
        SCOPED_TRACE(input.toStdString());
        const RunResult run = Stencilor({input}, dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(IsMaskOf(mask, QImage(input)));
    }
}


// A sprite folder as artists keep them: pictures of every kind in subfolders, an old mask, a damaged
// bitmap, a text file, a hidden folder, names with blanks and letters beyond ASCII.
class StencilorFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root = dir_.filePath("art");
        ASSERT_TRUE(QDir().mkpath(Art("Walk Cycles/deeper")));
        ASSERT_TRUE(QDir().mkpath(Art(".cache")));

        ASSERT_TRUE(test::SpriteSheet(40, 30, 1).save(Art("Hero.bmp"), "BMP"));
        // The mask of an earlier Hero.bmp, now out of date.
        QImage oldMask(40, 30, QImage::Format_RGB32);
        oldMask.fill(Qt::white);
        ASSERT_TRUE(oldMask.save(Art("HeroM.bmp"), "BMP"));
        SetModified(Art("HeroM.bmp"), std::time(nullptr) - 3600);

        // Colour where alpha is 0 still counts: only pixels whose colour is black become white.
        QImage alpha = test::SpriteSheet(33, 17, 2).convertToFormat(QImage::Format_ARGB32);
        alpha.setPixel(0, 0, qRgba(255, 0, 0, 0));
        alpha.setPixel(1, 0, qRgba(0, 0, 0, 0));
        alpha.setPixel(2, 0, qRgba(0, 0, 0, 128));
        ASSERT_TRUE(alpha.save(Art("Walk Cycles/Grüner Säbel.png"), "PNG"));
        ASSERT_TRUE(QFile::copy(test::Fixture("sprite.gif"), Art("Walk Cycles/Élan vital.gif")));
        ASSERT_TRUE(test::SpriteSheet(50, 40, 3).save(Art("Walk Cycles/deeper/photo.jpeg"), "JPEG", 70));
        ASSERT_TRUE(test::SpriteSheet(24, 24, 4).save(Art("Walk Cycles/deeper/TILE.JPG"), "JPEG", 90));
        ASSERT_TRUE(test::SpriteSheet(8, 8, 5).save(Art(".cache/skipped.bmp"), "BMP"));

        // Its header promises 64 rows; the file ends after a few.
        ASSERT_TRUE(test::SpriteSheet(64, 64, 6).save(Art("broken.bmp"), "BMP"));
        ASSERT_TRUE(QFile::resize(Art("broken.bmp"), 54 + 64 * 3 * 5));
        WriteFile(Art("notes.txt"), "walk cycle: 8 frames\n");
        filesBefore = FilesUnder(root);
    }

    QString Art(const QString& relative) const { return root + u'/' + relative; }

    std::map<QString, Stamp> MaskStamps() const
    {
        std::map<QString, Stamp> stamps;
        for (const auto& [mask, picture] : masks)
            stamps[mask] = StampOf(Art(mask));
        return stamps;
    }

    void ExpectEveryMaskRight() const
    {
        for (const auto& [mask, picture] : masks)
            EXPECT_TRUE(IsMaskOf(Art(mask), QImage(Art(picture)))) << mask.toStdString();
    }

    QString root;
    QStringList filesBefore;
    const std::map<QString, QString> masks = {
        {"HeroM.bmp", "Hero.bmp"},
        {"Walk Cycles/Grüner SäbelM.bmp", "Walk Cycles/Grüner Säbel.png"},
        {"Walk Cycles/Élan vitalM.bmp", "Walk Cycles/Élan vital.gif"},
        {"Walk Cycles/deeper/photo.M.bmp", "Walk Cycles/deeper/photo.jpeg"},
        {"Walk Cycles/deeper/TILEM.bmp", "Walk Cycles/deeper/TILE.JPG"},
    };

private:
    QTemporaryDir dir_;
};

TEST_F(StencilorFolders, MasksTheTreeThenOnlyWhatChanged)
{
    const QString summaryLine = QStringLiteral("%1 masks written, %2 up to date, 1 failed\n");
    const QString failureLine =
QStringLiteral("stencilor: cannot read \"art/broken.bmp\": it is a damaged BMP file: ");

    const RunResult first = Stencilor({"art"}, QFileInfo(root).path());
    EXPECT_EQ(first.exitCode, 1);
    QStringList expected = filesBefore;
    expected << "Walk Cycles/Grüner SäbelM.bmp" << "Walk Cycles/Élan vitalM.bmp" << "Walk Cycles/deeper/photo.M.bmp"
             << "Walk Cycles/deeper/TILEM.bmp";
    expected.sort();
    EXPECT_EQ(FilesUnder(root), expected) << "no mask of a mask, of the damaged file, the text or the hidden folder";
    ExpectEveryMaskRight();
    const QImage alphaMask(Art("Walk Cycles/Grüner SäbelM.bmp"));
    EXPECT_EQ(alphaMask.pixel(0, 0), qRgb(0, 0, 0)) << "transparent red";
    EXPECT_EQ(alphaMask.pixel(1, 0), qRgb(255, 255, 255)) << "transparent black";
    EXPECT_EQ(alphaMask.pixel(2, 0), qRgb(255, 255, 255)) << "half transparent black";
    const QStringList lines = first.errors.split(u'\n');
    ASSERT_EQ(lines.size(), 3) << first.errors.toStdString();
    EXPECT_TRUE(lines[0].startsWith(failureLine)) << lines[0].toStdString();
    EXPECT_EQ(lines[1] + u'\n', summaryLine.arg(5).arg(0));

    // Nothing changed: nothing written, not even touched.
    const std::map<QString, Stamp> written = MaskStamps();
    const RunResult second = Stencilor({"art"}, QFileInfo(root).path());
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.errors.endsWith(summaryLine.arg(0).arg(5))) << second.errors.toStdString();
    EXPECT_EQ(MaskStamps(), written);

    // One picture drawn on after its mask was made: that mask alone is made again.
    const std::time_t now = std::time(nullptr);
    for (const auto& [mask, picture] : masks) {
        SetModified(Art(picture), now - 200);
        SetModified(Art(mask), now - 100);
    }
    const QString changed = "Walk Cycles/Grüner Säbel.png";
    SetModified(Art(changed), now);
    const std::map<QString, Stamp> beforeTouch = MaskStamps();
    const RunResult third = Stencilor({"--jobs", "1", "art"}, QFileInfo(root).path());
    EXPECT_EQ(third.exitCode, 1);
    EXPECT_TRUE(third.errors.endsWith(summaryLine.arg(1).arg(4))) << third.errors.toStdString();
    for (const auto& [mask, picture] : masks)
        EXPECT_EQ(MaskStamps().at(mask) == beforeTouch.at(mask), picture != changed) << mask.toStdString();

    // A mask left empty (as a power cut can leave a file not yet on the disk) is made again, although
    // it is newer than its picture.
    ASSERT_TRUE(QFile::resize(Art("HeroM.bmp"), 0));
    const RunResult afterCut = Stencilor({"art"}, QFileInfo(root).path());
    EXPECT_TRUE(afterCut.errors.endsWith(summaryLine.arg(1).arg(4))) << afterCut.errors.toStdString();
    EXPECT_TRUE(IsMaskOf(Art("HeroM.bmp"), QImage(Art("Hero.bmp"))));

    // --force makes every mask again, still right.
    const RunResult forced = Stencilor({"--force", "--jobs=3", root}, QFileInfo(root).path());
    EXPECT_EQ(forced.exitCode, 1);
    EXPECT_TRUE(forced.errors.endsWith(summaryLine.arg(5).arg(0))) << forced.errors.toStdString();
    for (const auto& [mask, picture] : masks)
        EXPECT_FALSE(MaskStamps().at(mask) == beforeTouch.at(mask)) << mask.toStdString();
    ExpectEveryMaskRight();
    EXPECT_EQ(FilesUnder(root), expected);
}

TEST_F(StencilorFolders, ProgressLineOnATerminalOnly)
{
    ASSERT_TRUE(QFile::remove(Art("broken.bmp")));

    const RunResult piped = Stencilor({"art"}, QFileInfo(root).path());
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.errors, "5 masks written, 0 up to date, 0 failed\n");

    const RunResult shown = StencilorOnTerminal({"--force", root});
    EXPECT_EQ(shown.exitCode, 0) << shown.errors.toStdString();
    // Drawn at the start and at the end, each time over the line before, then wiped for the summary.
    const QRegularExpression progress(
        QStringLiteral(R"(^\r0/5 pictures, 0\.0 per second, -:-- left *)"
                       R"((\r\d/5 pictures, [0-9.]+ per second, \d+:\d\d left *)*)"
                       R"(\r5/5 pictures, [0-9.]+ per second, 0:00 left *\r +\r)"
                       R"(5 masks written, 0 up to date, 0 failed\r\n$)"));
    EXPECT_TRUE(progress.match(shown.errors).hasMatch()) << shown.errors.toStdString();
}

// A sprite folder unpacked from an old archive may hold names in a legacy encoding (here Latin-1 "é"),
// bytes that are no UTF-8, for pictures and for the folders that hold them. Such a picture is masked or
// named as failed, never passed over in silence.
TEST(StencilorNames, PictureWhoseNameIsNotUtf8IsNotSkippedSilently)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(test::SpriteSheet(8, 8, 3).save(&buffer, "PNG"));
    }
    // The picture's path under "sprites", and its mask's.
    const struct {
        QByteArray folder;
        QByteArray picture;
        QByteArray mask;
    } cases[] = {
        {"", "h\xe9ro.png", "h\xe9roM.bmp"},
        {"D\xe9mo", "D\xe9mo/hero.png", "D\xe9mo/heroM.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("sprites"));
        const QByteArray sprites = QFile::encodeName(dir.filePath("sprites")) + '/';
        if (!c.folder.isEmpty())
            ASSERT_EQ(mkdir((sprites + c.folder).constData(), 0755), 0);
        const int fd = open((sprites + c.picture).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
        close(fd);

        const RunResult run = Stencilor({"sprites"}, dir.path());
        const bool masked = access((sprites + c.mask).constData(), F_OK) == 0;
        EXPECT_TRUE(masked || (run.exitCode == 1 && run.errors.contains("1 failed")))
            << "exit " << run.exitCode << ": " << run.errors.toStdString();
        // The temporary folder's own clean-up cannot see these names either.
        unlink((sprites + c.picture).constData());
        unlink((sprites + c.mask).constData());
        if (!c.folder.isEmpty())
            rmdir((sprites + c.folder).constData());
    }
}

TEST(StencilorPictures, SeveralNamedOneByOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage sprite = test::SpriteSheet(20, 12, 7);
    for (const char* name : {"a.bmp", "b.png", "sub/Hero.bmp", "sub/Hero.png"}) {
        ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
        ASSERT_TRUE(sprite.save(dir.filePath(name)));
    }
    ASSERT_TRUE(QFile::copy(test::Fixture("sprite.gif"), dir.filePath("c.gif")));

    // More than two paths: each is a picture, masked beside itself.
    RunResult run = Stencilor({"a.bmp", "b.png", "c.gif"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "3 masks written, 0 up to date, 0 failed\n");
    EXPECT_TRUE(IsMaskOf(dir.filePath("aM.bmp"), sprite));
    EXPECT_TRUE(IsMaskOf(dir.filePath("bM.bmp"), sprite));
    EXPECT_TRUE(IsMaskOf(dir.filePath("cM.bmp"), QImage(test::Fixture("sprite.gif"))));

    // A mask named beside its picture is passed over; a missing picture is a failure like any other.
    run = Stencilor({"a.bmp", "aM.bmp", "missing.png"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.startsWith("stencilor: cannot read \"missing.png\": it cannot be opened"))
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.endsWith("\n0 masks written, 1 up to date, 1 failed\n")) << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("aMM.bmp")));

    // A folder among two paths selects this form too. Two pictures that would share a mask both
    // fail, and neither mask is written; the others are.
    run = Stencilor({"--force", "a.bmp", "sub"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors,
              "stencilor: cannot mask \"sub/Hero.bmp\": \"sub/Hero.png\" has the same mask name \"sub/HeroM.bmp\"\n"
              "stencilor: cannot mask \"sub/Hero.png\": \"sub/Hero.bmp\" has the same mask name \"sub/HeroM.bmp\"\n"
              "1 masks written, 0 up to date, 2 failed\n");
    EXPECT_EQ(FilesIn(dir.filePath("sub")), (QStringList{"Hero.bmp", "Hero.png"}));
}

} // namespace
} // namespace veyra::stencilor
