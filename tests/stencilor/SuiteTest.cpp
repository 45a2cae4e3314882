// The decoding path over picture files that nobody here made: the BMP Suite (good, questionable and
// bad bitmaps) and the GIF test suite.

#include "stencilor/Graphics.h"

#include "StencilorTestSupport.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace veyra::stencilor {
namespace {

QStringList Pictures(const QString& folder, const QString& pattern)
{
    QStringList paths;
    const QDir dir(test::SuiteFile(folder));
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// The size a file's header states, which a reading of it must have.
QSize StatedSize(const QString& path)
{
    return QImageReader(path).size();
}

// Masks `picture` and checks it pixel for pixel against the rule, through a written file.
::testing::AssertionResult MasksCorrectly(const QImage& picture, const QString& maskPath)
{
    QImage mask = NewMaskPicture(picture.width(), picture.height());
    MaskPixels(mask, picture, std::int16_t(picture.height()), std::int16_t(picture.width()));
    if (!SavePicture(mask, maskPath))
        return ::testing::AssertionFailure() << "mask not written";
    return test::IsMaskOf(maskPath, picture);
}

TEST(StencilorSuites, EveryGoodBitmapReadsToItsStatedSize)
{
    const QStringList good = Pictures("bmpsuite/good", "*.bmp");
    ASSERT_EQ(good.size(), 27);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& path : good) {
        QString why;
        const auto picture = LoadPicture(path, &why);
        ASSERT_TRUE(picture.has_value()) << path.toStdString() << ": " << why.toStdString();
        const QSize stated = StatedSize(path);
        EXPECT_EQ(picture->size(), QSize(stated.width(), std::abs(stated.height()))) << path.toStdString();
        EXPECT_TRUE(MasksCorrectly(*picture, dir.filePath("mask.bmp"))) << path.toStdString();
    }
}

TEST(StencilorSuites, EveryBadBitmapIsRefused)
{
    const QStringList bad = Pictures("bmpsuite/bad", "*.bmp");
    ASSERT_EQ(bad.size(), 20);
    for (const QString& path : bad) {
        QString why;
        EXPECT_FALSE(LoadPicture(path, &why).has_value()) << path.toStdString();
        EXPECT_FALSE(why.isEmpty()) << path.toStdString();
    }
}

TEST(StencilorSuites, QuestionableBitmapsAreReadWholeOrRefused)
{
    const QStringList questionable = Pictures("bmpsuite/questionable", "*.bmp");
    ASSERT_EQ(questionable.size(), 43);
    int read = 0;
    for (const QString& path : questionable) {
        QString why;
        const auto picture = LoadPicture(path, &why);
        if (picture) {
            ++read;
            const QSize stated = StatedSize(path);
            EXPECT_EQ(picture->size(), QSize(stated.width(), std::abs(stated.height()))) << path.toStdString();
        } else {
            EXPECT_FALSE(why.isEmpty()) << path.toStdString();
        }
    }
    // Most of them are legal files; a reader refusing nearly all would be too strict.
    EXPECT_GT(read, questionable.size() / 2);
}

// Frees blocks of the sizes a small picture needs, filled with 0xFF, so that memory handed out next
// holds garbage rather than the zeros of fresh pages.
void DirtyTheHeap()
{
    [[maybe_unused]] static void* volatile escaped = nullptr;
    for (std::size_t size = 4096; size <= 65536; size *= 2) {
        void* block = std::malloc(size);
        std::memset(block, 0xFF, size);
        escaped = block;
        std::free(block);
    }
}

TEST(StencilorSuites, PixelsThatRunLengthDataSkipsTakeTheFirstPaletteColour)
{
    // These files jump over pixels or stop early, leaving pixels that no code sets. Left to chance
    // they would hold whatever the memory held before, so the heap is dirtied first.
    for (const char* name : {"pal4rletrns.bmp", "pal8rletrns.bmp", "pal4rlecut.bmp", "pal8rlecut.bmp"}) {
        SCOPED_TRACE(name);
        const QString path = test::SuiteFile(QStringLiteral("bmpsuite/questionable/") + name);
        DirtyTheHeap();
        const QList<QRgb> palette = QImageReader(path).read().colorTable();
        ASSERT_FALSE(palette.isEmpty());
        const auto picture = LoadPicture(path);
        ASSERT_TRUE(picture.has_value());
        int firstColour = 0;
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x) {
                const QRgb colour = picture->pixel(x, y);
                ASSERT_TRUE(palette.contains(colour)) << "pixel (" << x << ", " << y << ")";
                firstColour += colour == palette[0] ? 1 : 0;
            }
        EXPECT_GT(firstColour, 0);
    }
}

TEST(StencilorSuites, EveryGifReadsItsFirstFrame)
{
    const QStringList gifs = Pictures("gifsuite", "*.gif");
    ASSERT_EQ(gifs.size(), 13);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& path : gifs) {
        QString why;
        const auto picture = LoadPicture(path, &why);
        ASSERT_TRUE(picture.has_value()) << path.toStdString() << ": " << why.toStdString();
        QImageReader reader(path);
        const QImage firstFrame = reader.read();
        EXPECT_EQ(picture->size(), firstFrame.size()) << path.toStdString();
        EXPECT_EQ(picture->convertToFormat(QImage::Format_RGB32), firstFrame.convertToFormat(QImage::Format_RGB32))
            << path.toStdString();
        EXPECT_TRUE(MasksCorrectly(*picture, dir.filePath("mask.bmp"))) << path.toStdString();
    }
}

} // namespace
} // namespace veyra::stencilor
