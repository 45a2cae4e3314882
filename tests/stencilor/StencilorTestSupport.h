#pragma once

// Pictures and checks shared by the mask tool's tests.

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace veyra::stencilor::test {

inline QString SuiteFile(const QString& relative)
{
    return QStringLiteral(VEYRA_TESTDATA_DIR "/") + relative;
}

inline QString Fixture(const QString& name)
{
    return QStringLiteral(STENCILOR_FIXTURE_DIR "/") + name;
}

// A sheet as the artists draw them: pure black background, sprite cells of random colours, and
// near-black pixels (one step off black) scattered everywhere, which a careless mask takes for
// background.
inline QImage SpriteSheet(int width, int height, unsigned seed)
{
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    std::mt19937 random(seed);
    const quint32 nearBlack[] = {0x010000, 0x000100, 0x000001, 0x010101, 0x020100};
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(sheet.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool inSprite = (x / 24 + y / 32) % 3 == 1;
            const unsigned roll = random() % 16;
            if (inSprite && roll > 2)
                row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
            else if (roll == 0)
                row[x] = 0xFF000000u | nearBlack[random() % 5];
        }
    }
    return sheet;
}

// The file at `maskPath` is a BMP picture of `input`'s size holding only pure white and pure black,
// white exactly where `input`'s colour is 0.
inline ::testing::AssertionResult IsMaskOf(const QString& maskPath, const QImage& input)
{
    QImageReader reader(maskPath);
    if (reader.format() != "bmp")
        return ::testing::AssertionFailure() << maskPath.toStdString() << " is not a BMP file";
    const QImage mask = reader.read().convertToFormat(QImage::Format_RGB32);
    const QImage source = input.convertToFormat(QImage::Format_RGB32);
    if (mask.size() != source.size())
        return ::testing::AssertionFailure() << "mask is " << mask.width() << " x " << mask.height()
                                             << ", input " << source.width() << " x " << source.height();
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb in = source.pixel(x, y) & 0xFFFFFFu;
            const QRgb out = mask.pixel(x, y) & 0xFFFFFFu;
            if (out != (in == 0 ? 0xFFFFFFu : 0u))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << "): input #" << std::hex << in << ", mask #" << out;
        }
    }
    return ::testing::AssertionSuccess();
}

inline QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace veyra::stencilor::test
