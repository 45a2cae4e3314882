// The program itself, run the way a script would run it: `stencilor INPUT [OUTPUT]`.

#include "StencilorTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veyra::stencilor {
namespace {

using test::FilesIn;
using test::IsMaskOf;

struct RunResult {
    int exitCode = -1;
    QString errors;
};

RunResult Stencilor(const QStringList& arguments, const QString& workingFolder)
{
    QProcess process;
    // No display at all: the batch form must not need one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(QStringLiteral(STENCILOR_EXE), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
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
        {{"missing.bmp"}, 1, nullptr},
        {{"Hero.bmp", "missing/HeroM.bmp"}, 3, nullptr},
        {{"Hero.bmp", "a.bmp", "b.bmp"}, 2, nullptr},
        {{""}, 2, nullptr},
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
        if (c.written != nullptr) {
            ASSERT_TRUE(QFile::remove(dir.filePath(c.written)));
        }
    }
    EXPECT_TRUE(Stencilor({"notes.bmp"}, dir.path()).errors.contains("not a BMP, GIF or JPEG picture"));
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

} // namespace
} // namespace veyra::stencilor
