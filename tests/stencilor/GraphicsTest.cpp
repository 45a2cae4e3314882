#include "stencilor/Graphics.h"

#include "StencilorTestSupport.h"
#include "stencilor/Batch.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace veyra::stencilor {
namespace {

using test::FilesIn;
using test::IsMaskOf;
using test::SpriteSheet;

bool IsWhite(const QImage& mask, int x, int y)
{
    return mask.pixelIndex(x, y) == MaskWhiteIndex;
}

TEST(StencilorMaskPixels, WhiteExactlyWherePureBlackForEveryRowLengthAndFormat)
{
    // Row lengths around the 8- and 16-pixel steps of the packed rows, each in every 32-bit format.
    const quint32 cases[] = {0xFF000000, 0xFF010000, 0xFF000100, 0xFF000001, 0x00000000,
                             0x01000000, 0x80FFFFFF, 0xFF808080, 0xFE000000, 0x00010101};
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (int width = 1; width <= 41; ++width) {
            QImage input(width, 3, format);
            for (int y = 0; y < 3; ++y) {
                auto* row = reinterpret_cast<quint32*>(input.scanLine(y));
                for (int x = 0; x < width; ++x)
                    row[x] = cases[(x * 7 + y * 3 + width) % std::size(cases)];
            }
            QImage mask = NewMaskPicture(width, 3);
            MaskPixels(mask, input, 3, std::int16_t(width));
            for (int y = 0; y < 3; ++y) {
                const auto* row = reinterpret_cast<const quint32*>(input.constScanLine(y));
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(IsWhite(mask, x, y), (row[x] & 0xFFFFFF) == 0)
                        << "format " << format << ", width " << width << ", pixel (" << x << ", " << y << ") #"
                        << std::hex << row[x];
            }
        }
    }
}

TEST(StencilorMaskPixels, TouchesNothingOutsideItsCountsOrThePictures)
{
    const QImage black = [] {
        QImage picture(40, 6, QImage::Format_RGB32);
        picture.fill(Qt::black);
        return picture;
    }();
    const auto whiteCount = [](const QImage& mask) {
        int count = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                count += IsWhite(mask, x, y) ? 1 : 0;
        return count;
    };

    // Counts smaller than the picture: pixels right of and below them keep their colour, also within
    // a shared byte (column 21 lies in the same byte as columns 16 to 20).
    QImage red(40, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage mask = NewMaskPicture(40, 6);
    mask.fill(MaskWhiteIndex);
    MaskPixels(mask, red, 4, 21);
    EXPECT_EQ(whiteCount(mask), 40 * 6 - 4 * 21);
    EXPECT_FALSE(IsWhite(mask, 20, 3));
    EXPECT_TRUE(IsWhite(mask, 21, 3));
    EXPECT_TRUE(IsWhite(mask, 0, 4));

    // Counts larger than either picture are held to the smaller one.
    QImage small = NewMaskPicture(9, 2);
    MaskPixels(small, black, 32767, 32767);
    EXPECT_EQ(whiteCount(small), 9 * 2);
    QImage large = NewMaskPicture(64, 64);
    MaskPixels(large, black, 32767, 32767);
    EXPECT_EQ(whiteCount(large), 40 * 6);

    // Negative counts and pictures of the wrong kind do nothing.
    QImage untouched = NewMaskPicture(40, 6);
    MaskPixels(untouched, black, -1, 40);
    MaskPixels(untouched, black, 6, -40);
    MaskPixels(untouched, black.convertToFormat(QImage::Format_RGB888), 6, 40);
    EXPECT_EQ(whiteCount(untouched), 0);
    QImage wrongOutput(40, 6, QImage::Format_RGB32);
    wrongOutput.fill(Qt::red);
    MaskPixels(wrongOutput, black, 6, 40);
    EXPECT_EQ(wrongOutput.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(StencilorNames, MaskPathDropsFourCharactersAndAddsMBmp)
{
    const struct {
        const char* input;
        const char* proposed;
    } cases[] = {
        {"/home/art/Hero.bmp", "/home/art/HeroM.bmp"},
        {"/home/art/pic.jpeg", "/home/art/pic.M.bmp"},
        {"/home/art/Walk.gif", "/home/art/WalkM.bmp"},
        {"Hero.bmp", "HeroM.bmp"},
        // A name of four characters or fewer is cut away whole, never the folder above it.
        {"/home/art/abcd", "/home/art/M.bmp"},
        {"/home/art/ab", "/home/art/M.bmp"},
        {"/home/art.v2/x", "/home/art.v2/M.bmp"},
        {"ab", "M.bmp"},
        // Four characters, not four UTF-16 units: a character beyond the first plane is never halved.
        {"/home/art/a😀bcd", "/home/art/aM.bmp"},
        {"/home/art/😀abc", "/home/art/M.bmp"},
        {"/home/art/Hero😀.png", "/home/art/Hero😀M.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposeMaskPath(QString::fromUtf8(c.input)).toStdString(), c.proposed) << c.input;
}

TEST(StencilorLoad, RefusesWhatIsNotABmpGifJpegOrPngPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QByteArray headerOnly;
    {
        QFile good(test::SuiteFile("bmpsuite/good/rgb24.bmp"));
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        headerOnly = good.read(54);
    }
    const QString ppm = dir.filePath("sprite.bmp");
    ASSERT_TRUE(SpriteSheet(8, 8, 1).save(ppm, "PPM"));

    const QString inputs[] = {
        write("notes.bmp", "These are not pixels.\n"),
        write("empty.bmp", ""),
        write("cut.bmp", headerOnly),
        write("half.gif", QByteArray("GIF89a\x20\x00\x30\x00", 10)),
        ppm, // a picture, but not of the four kinds the tool opens
        dir.filePath("missing.bmp"),
        dir.path(),
    };
    for (const QString& input : inputs) {
        QString why;
        EXPECT_FALSE(LoadPicture(input, &why).has_value()) << input.toStdString();
        EXPECT_FALSE(why.isEmpty()) << input.toStdString();
    }
}

TEST(StencilorLoad, PicturesUpToTheSixteenBitLimitOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int width : {32767, 32768}) {
        const QString path = dir.filePath(QStringLiteral("wide%1.bmp").arg(width));
        QImage strip(width, 2, QImage::Format_RGB32);
        strip.fill(Qt::black);
        ASSERT_TRUE(strip.save(path, "BMP"));
        QString why;
        const auto picture = LoadPicture(path, &why);
        if (width <= MaxPictureSide) {
            ASSERT_TRUE(picture.has_value()) << why.toStdString();
            EXPECT_EQ(picture->width(), width);
        } else {
            EXPECT_FALSE(picture.has_value());
            EXPECT_TRUE(why.contains(QStringLiteral("32767"))) << why.toStdString();
        }
    }
}

// A 24-bit BMP file, black on the left half and red on the right, written a row at a time so that
// the test holds no large picture of its own.
void WriteHalfRedBmp(const QString& path, int width, int height)
{
    const qint64 stride = (qint64(width) * 3 + 3) / 4 * 4;
    QByteArray header;
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.append(char(value >> (8 * i)));
    };
    header.append("BM");
    put(quint32(54 + stride * height), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(quint32(width), 4);
    put(quint32(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(quint32(stride * height), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    QByteArray row(stride, '\0');
    for (int x = width / 2; x < width; ++x)
        row[x * 3 + 2] = char(0xFF);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header);
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(file.write(row), stride);
}

TEST(StencilorLoad, PictureOverQtsDefaultMemoryLimitIsRead)
{
    // 6000 x 6000 is 137 MiB of 32-bit pixels: more than Qt lets a picture take by default, far less
    // than the largest side allows.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Atlas.bmp");
    WriteHalfRedBmp(path, 6000, 6000);
    QString why;
    const auto picture = LoadPicture(path, &why);
    ASSERT_TRUE(picture.has_value()) << why.toStdString();
    EXPECT_EQ(picture->size(), QSize(6000, 6000));
    EXPECT_EQ(picture->pixel(2999, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(picture->pixel(3000, 5999) & 0xFFFFFF, 0xFF0000u);
}

TEST(StencilorLoad, LargeSheetDecodesWhole)
{
    // Big enough for the huge-page decoding path, in both 24- and 32-bit files.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage sheet = SpriteSheet(2050, 1200, 5);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const QString path = dir.filePath(QStringLiteral("sheet%1.bmp").arg(format));
        ASSERT_TRUE(sheet.convertToFormat(format).save(path, "BMP"));
        const auto picture = LoadPicture(path);
        ASSERT_TRUE(picture.has_value());
        QImage mask = NewMaskPicture(picture->width(), picture->height());
        MaskPixels(mask, *picture, std::int16_t(picture->height()), std::int16_t(picture->width()));
        const QString maskPath = dir.filePath(QStringLiteral("sheet%1M.bmp").arg(format));
        ASSERT_TRUE(SavePicture(mask, maskPath));
        EXPECT_TRUE(IsMaskOf(maskPath, sheet));
    }
}

// The permission bits of the file `path` leads to.
mode_t ModeOf(const QString& path)
{
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(0);
}

// Grey PNGs may mark one grey level transparent with a tRNS chunk. Alpha plays no part in the mask, so
// that level keeps its own grey: here white, which must not come out as background.
TEST(StencilorLoad, GreyPngKeepsTheGreyItMarksTransparent)
{
    for (const char* name : {"grey2trns.png", "grey4trns.png", "grey8trns.png"}) {
        SCOPED_TRACE(name);
        const auto picture = LoadPicture(test::Fixture(QString::fromLatin1(name)));
        ASSERT_TRUE(picture.has_value());
        ASSERT_EQ(picture->size(), QSize(4, 1));
        QImage mask = NewMaskPicture(4, 1);
        MaskPixels(mask, *picture, 1, 4);
        // black, white (transparent), grey, black
        EXPECT_TRUE(IsWhite(mask, 0, 0));
        EXPECT_FALSE(IsWhite(mask, 1, 0)) << "white became #" << std::hex << (picture->pixel(1, 0) & 0xFFFFFFu);
        EXPECT_FALSE(IsWhite(mask, 2, 0));
        EXPECT_TRUE(IsWhite(mask, 3, 0));
    }
}

// A mask file holds nothing but the mask: the bytes that pad each row to a whole word are 0, so the
// same picture gives the same file every time (and no leftover memory of the program reaches it).
TEST(StencilorSave, RowPaddingOfTheMaskFileIsZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int width : {1, 4, 9, 17, 33}) {
        SCOPED_TRACE(width);
        const int height = 20;
        const QString input = dir.filePath(QStringLiteral("sprite%1.png").arg(width));
        ASSERT_TRUE(SpriteSheet(width, height, unsigned(width)).save(input, "PNG"));
        const int rowBytes = (width + 31) / 32 * 4;
        // Memory handed out next holds 0xFF rather than the zeros of fresh pages.
        for (const std::size_t size : {std::size_t(rowBytes * height), std::size_t(rowBytes * height) + 8}) {
            void* block = std::malloc(size);
            std::memset(block, 0xFF, size);
            std::free(block);
        }
        QByteArray bytes;
        QString failure;
        ASSERT_EQ(EncodeMask(input, &bytes, &failure), 0) << failure.toStdString();
        ASSERT_EQ(bytes.size(), 62 + rowBytes * height);
        const int used = (width + 7) / 8;
        for (int row = 0; row < height; ++row)
            for (int at = used; at < rowBytes; ++at)
                ASSERT_EQ(int(uchar(bytes[62 + row * rowBytes + at])), 0) << "row " << row << ", byte " << at;
    }
}

TEST(StencilorSave, ReplacesTheFileWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage mask = NewMaskPicture(16, 16);
    const QString path = dir.filePath("HeroM.bmp");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous mask");
    }
    const auto inode = [&] {
        struct stat status {};
        EXPECT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_ino;
    };

    ASSERT_TRUE(SavePicture(mask, path));
    // A new file took the old one's place by renaming, rather than the old one being rewritten.
    const ino_t first = inode();
    EXPECT_EQ(QImage(path).size(), QSize(16, 16));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"HeroM.bmp"});

    // The same without waiting for the disk: renamed into place.
    const std::optional<QByteArray> bytes = EncodeBmp(NewMaskPicture(8, 4));
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(SaveFile(*bytes, path, nullptr, FileFlush::WhenDue));
    EXPECT_NE(inode(), first);
    EXPECT_EQ(QImage(path).size(), QSize(8, 4));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"HeroM.bmp"});
    // A new file gets the permissions any new file gets (not those of a private temporary file).
    const mode_t umaskWas = umask(022);
    const QString fresh = dir.filePath("WalkM.bmp");
    ASSERT_TRUE(SaveFile(*bytes, fresh, nullptr, FileFlush::WhenDue));
    umask(umaskWas);
    EXPECT_EQ(ModeOf(fresh), mode_t(0644));
    ASSERT_TRUE(QFile::remove(fresh));

    // Failures leave the folder as it was: no partial file, no temporary file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Sprites"));
    for (const FileFlush flush : {FileFlush::ToDisk, FileFlush::WhenDue}) {
        QString why;
        EXPECT_FALSE(SaveFile(*bytes, dir.filePath("Sprites"), &why, flush));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(SaveFile(*bytes, dir.filePath("missing/HeroM.bmp"), &why, flush));
    }
    EXPECT_FALSE(SavePicture(QImage(), dir.filePath("EmptyM.bmp")));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"HeroM.bmp"});
    EXPECT_TRUE(FilesIn(dir.filePath("Sprites")).isEmpty());
}

// Whether the file goes to the disk before it takes the name or not, what is at the name already is
// replaced alike: a link is written through and stays a link, the replaced file's permissions are
// kept whatever the umask, and a name one way can write the other can too.
TEST(StencilorSave, ExistingFileIsReplacedAlikeWithOrWithoutFlush)
{
    const std::optional<QByteArray> bytes = EncodeBmp(NewMaskPicture(8, 4));
    ASSERT_TRUE(bytes.has_value());
    const mode_t umaskWas = umask(022);
    for (const FileFlush flush : {FileFlush::ToDisk, FileFlush::WhenDue}) {
        SCOPED_TRACE(flush == FileFlush::ToDisk ? "flushed" : "not flushed");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
        const auto placeOld = [&](const QString& name, mode_t mode) {
            QFile old(dir.filePath(name));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the previous mask");
            old.close();
            ASSERT_EQ(chmod(QFile::encodeName(old.fileName()).constData(), mode), 0);
        };
        const auto save = [&](const QString& name) {
            QString why;
            EXPECT_TRUE(SaveFile(*bytes, dir.filePath(name), &why, flush)) << why.toStdString();
            EXPECT_EQ(QImage(dir.filePath(name)).size(), QSize(8, 4)) << name.toStdString();
        };

        placeOld("shared/HeroM.bmp", 0644);
        ASSERT_TRUE(QFile::link("shared/HeroM.bmp", dir.filePath("HeroM.bmp")));
        save("HeroM.bmp");
        EXPECT_TRUE(QFileInfo(dir.filePath("HeroM.bmp")).isSymLink());
        EXPECT_EQ(QImage(dir.filePath("shared/HeroM.bmp")).size(), QSize(8, 4));
        EXPECT_EQ(FilesIn(dir.filePath("shared")), QStringList{"HeroM.bmp"});

        for (const mode_t mode : {mode_t(0600), mode_t(0664)}) {
            placeOld("WalkM.bmp", mode);
            save("WalkM.bmp");
            EXPECT_EQ(ModeOf(dir.filePath("WalkM.bmp")), mode) << std::oct << mode;
        }

        // 247 bytes of the 255 a name may have, new and then replaced.
        const QString longName = QString(242, u'a') + QStringLiteral("M.bmp");
        save(longName);
        save(longName);

        QStringList expected{"HeroM.bmp", "WalkM.bmp", longName};
        QStringList left = FilesIn(dir.path());
        expected.sort();
        left.sort();
        EXPECT_EQ(left, expected) << "no temporary file is left behind";
    }
    umask(umaskWas);
}

} // namespace
} // namespace veyra::stencilor
