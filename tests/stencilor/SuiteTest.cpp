// The decoding path over picture files that nobody here made: the BMP Suite (good, questionable and
// bad bitmaps) and the GIF test suite.

#include "stencilor/Graphics.h"

#include "StencilorTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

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

// For a 16- or 32-bit bitmap with colour masks (BI_BITFIELDS), whether each pixel is black, read from
// the file's own bits: black when every bit under the red, green and blue masks is 0. Rows are given
// top first. Nothing for any other kind of bitmap.
std::optional<std::vector<std::vector<bool>>> BlackByColourMasks(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto u32 = [&](qsizetype at) {
        quint32 value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | uchar(bytes[at + i]);
        return value;
    };
    if (bytes.size() < 66 || u32(14) < 40)
        return std::nullopt;
    const int width = int(u32(18));
    const int height = int(u32(22));
    const int bits = int(u32(28) & 0xFFFF);
    if (u32(30) != 3 || (bits != 16 && bits != 32) || width <= 0)
        return std::nullopt;
    const quint32 colourMasks = u32(54) | u32(58) | u32(62);
    const qsizetype offset = u32(10);
    const qsizetype stride = (qsizetype(width) * bits + 31) / 32 * 4;
    const int rows = std::abs(height);
    std::vector<std::vector<bool>> black(std::size_t(rows), std::vector<bool>(std::size_t(width), false));
    for (int row = 0; row < rows; ++row) {
        const int y = height > 0 ? rows - 1 - row : row;
        for (int x = 0; x < width; ++x) {
            const qsizetype at = offset + row * stride + qsizetype(x) * bits / 8;
            const quint32 pixel = bits == 32 ? u32(at) : (uchar(bytes[at]) | quint32(uchar(bytes[at + 1])) << 8);
            black[std::size_t(y)][std::size_t(x)] = (pixel & colourMasks) == 0;
        }
    }
    return black;
}

// Channels of any width, up to 10, 11 or 17 bits, must come through: a decoder that keeps only their
// low 8 bits turns colours black, and the mask then shows sprite where there is none.
TEST(StencilorSuites, BitmapsWithColourMasksKeepWhatIsBlackAndWhatIsNot)
{
    const QStringList pictures = Pictures("bmpsuite/good", "*.bmp") + Pictures("bmpsuite/questionable", "*.bmp");
    int compared = 0;
    for (const QString& path : pictures) {
        const auto black = BlackByColourMasks(path);
        if (!black)
            continue;
        const auto picture = LoadPicture(path);
        if (!picture)
            continue; // refusing a file is always safe
        ++compared;
        int wrong = 0;
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x)
                wrong += ((picture->pixel(x, y) & 0xFFFFFFu) == 0) != (*black)[std::size_t(y)][std::size_t(x)] ? 1 : 0;
        EXPECT_EQ(wrong, 0) << path.toStdString() << ": pixels whose black is wrong";
    }
    EXPECT_GT(compared, 3);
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
