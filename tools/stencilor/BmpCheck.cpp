#include "stencilor/BmpCheck.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace veyra::stencilor {

namespace {

constexpr qint64 FileHeaderSize = 14;
constexpr qint64 CoreHeaderSize = 12;     // the oldest header: 16-bit sizes, no compression
constexpr qint64 InfoHeaderSize = 40;     // every later header starts with these 40 bytes
constexpr qint64 LargestHeaderSize = 124;
constexpr qint64 MaskFieldsOffset = FileHeaderSize + InfoHeaderSize;

constexpr std::uint32_t CompressionNone = 0;
constexpr std::uint32_t CompressionRle8 = 1;
constexpr std::uint32_t CompressionRle4 = 2;
constexpr std::uint32_t CompressionBitFields = 3;

// 25,400 dots per inch; no scanner, printer or screen comes near it, so a larger value is garbage.
constexpr qint64 MaxPixelsPerMetre = 1'000'000;

std::uint32_t U16(const QByteArray& bytes, qsizetype at)
{
    return std::uint32_t(uchar(bytes[at])) | std::uint32_t(uchar(bytes[at + 1])) << 8;
}

std::uint32_t U32(const QByteArray& bytes, qsizetype at)
{
    return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

std::int32_t I32(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::int32_t>(U32(bytes, at));
}

// Walks the run-length codes without producing pixels, to see that every run and jump stays inside
// the picture. Data that stops before its end-of-picture code only leaves pixels unset, which BMP
// readers commonly accept, so that is not counted as damage.
std::optional<QString> CheckRunLengthData(const QByteArray& data, qint64 width, qint64 height, bool fourBit)
{
    const QString runOutside = QStringLiteral("a run of pixels in its compressed data ends outside the picture");
    qint64 x = 0;
    qint64 y = 0;
    qsizetype at = 0;
    while (at + 2 <= data.size()) {
        const int count = uchar(data[at]);
        const int code = uchar(data[at + 1]);
        at += 2;
        if (count > 0) {
            if (y >= height || x + count > width)
                return runOutside;
            x += count;
        } else if (code == 0) { // end of row
            x = 0;
            ++y;
        } else if (code == 1) { // end of picture
            return std::nullopt;
        } else if (code == 2) { // jump right and down
            if (at + 2 > data.size())
                break;
            x += uchar(data[at]);
            y += uchar(data[at + 1]);
            at += 2;
            if (x > width || y > height)
                return QStringLiteral("a jump in its compressed data leaves the picture");
        } else { // `code` literal pixels, their bytes padded to an even count
            if (y >= height || x + code > width)
                return runOutside;
            const qsizetype bytes = fourBit ? (code + 1) / 2 : code;
            at += bytes + (bytes & 1);
            x += code;
        }
    }
    return std::nullopt;
}

std::optional<QString> CheckBitFieldMasks(const QByteArray& head, int bitCount)
{
    if (head.size() < MaskFieldsOffset + 12)
        return QStringLiteral("its colour masks are missing");
    const std::uint64_t usable = (std::uint64_t(1) << bitCount) - 1;
    std::uint32_t seen = 0;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t mask = U32(head, MaskFieldsOffset + 4 * i);
        const bool contiguous = mask != 0 && ((mask >> std::countr_zero(mask)) & ((mask >> std::countr_zero(mask)) + 1)) == 0;
        if (!contiguous || (mask & ~usable) != 0 || (mask & seen) != 0)
            return QStringLiteral("its red, green and blue masks are not three separate runs of bits");
        // The decoder keeps the low eight bits of a wider channel: 256 of 1024 would read as 0, black.
        if (std::popcount(mask) > 8)
            return QStringLiteral("a colour has more than 8 bits, which cannot be read exactly");
        seen |= mask;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> FindBmpDamage(QIODevice& file)
{
    const qint64 fileSize = file.size();
    const QByteArray head = file.read(FileHeaderSize + LargestHeaderSize + 12);
    if (head.size() < FileHeaderSize + 4 || !head.startsWith("BM"))
        return QStringLiteral("it has no BMP file header");

    const qint64 declaredSize = U32(head, 2);
    const qint64 dataOffset = U32(head, 10);
    const qint64 infoSize = U32(head, 14);
    if (declaredSize > fileSize)
        return QStringLiteral("its header gives its size as %1 bytes but the file has %2").arg(declaredSize).arg(fileSize);
    if (dataOffset > fileSize)
        return QStringLiteral("its pixels would start past the end of the file");

    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    std::uint32_t compression = CompressionNone;
    if (infoSize == CoreHeaderSize && head.size() >= FileHeaderSize + CoreHeaderSize) {
        width = U16(head, 18);
        height = U16(head, 20);
        bitCount = int(U16(head, 24));
    } else if (infoSize >= InfoHeaderSize && head.size() >= FileHeaderSize + InfoHeaderSize) {
        width = I32(head, 18);
        height = I32(head, 22);
        bitCount = int(U16(head, 28));
        compression = U32(head, 30);
        const qint64 imageSize = U32(head, 34);
        const qint64 xDensity = I32(head, 38);
        const qint64 yDensity = I32(head, 42);
        if (imageSize > fileSize - dataOffset)
            return QStringLiteral("its header gives %1 bytes of pixels but only %2 follow")
                .arg(imageSize)
                .arg(fileSize - dataOffset);
        if (std::max(std::abs(xDensity), std::abs(yDensity)) > MaxPixelsPerMetre)
            return QStringLiteral("its pixel density of %1 by %2 per metre is impossible").arg(xDensity).arg(yDensity);
    } else {
        // Header kinds of other sizes are rare; Qt's reader decides about them alone.
        return std::nullopt;
    }

    const qint64 rows = std::abs(height);
    if ((compression == CompressionRle8 && bitCount == 8) || (compression == CompressionRle4 && bitCount == 4)) {
        if (height < 0)
            return QStringLiteral("it is run-length coded and stored top-down, which the format does not allow");
        if (!file.seek(dataOffset))
            return QStringLiteral("its compressed data cannot be read");
        return CheckRunLengthData(file.readAll(), width, rows, bitCount == 4);
    }

    const bool plain = compression == CompressionNone && (bitCount == 1 || bitCount == 4 || bitCount == 8 ||
                                                          bitCount == 16 || bitCount == 24 || bitCount == 32);
    const bool bitFields = compression == CompressionBitFields && (bitCount == 16 || bitCount == 32);
    if (bitFields) {
        if (auto damage = CheckBitFieldMasks(head, bitCount))
            return damage;
    }
    if ((plain || bitFields) && width > 0) {
        // Rows are padded to whole 32-bit words. Compared by division: the product can overflow.
        const qint64 stride = (width * bitCount + 31) / 32 * 4;
        if (rows > (fileSize - dataOffset) / stride)
            return QStringLiteral("its pixel rows are cut short: %1 rows of %2 bytes do not fit in the file")
                .arg(rows)
                .arg(stride);
    }
    return std::nullopt;
}

std::optional<QString> FindCutShort(const QByteArray& format, QIODevice& file)
{
    const QString cut = QStringLiteral("the file ends before its picture does");
    if (format == "png") {
        // Chunk by chunk, from their lengths, up to the end chunk; the data itself is not read.
        const qint64 size = file.size();
        qint64 at = 8;
        for (;;) {
            if (!file.seek(at))
                return cut;
            const QByteArray head = file.read(8);
            if (head.size() < 8)
                return cut;
            if (head.mid(4) == "IEND")
                return std::nullopt;
            const auto byte = [&](int i) { return quint32(uchar(head[i])); };
            at += 12 + qint64(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
            if (at > size)
                return cut;
        }
    }
    if (format != "jpeg" && format != "gif")
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (format == "jpeg") {
        // Coded data never holds these two markers (a 0xFF there is followed by 0 or a restart
        // number), so the picture is whole when an end-of-image marker follows the last scan's start.
        return bytes.lastIndexOf("\xFF\xD9") > bytes.lastIndexOf("\xFF\xDA") ? std::nullopt : std::optional(cut);
    }
    if (bytes.size() < 13)
        return std::nullopt; // too short for the screen descriptor: the reader refuses it
    const auto at = [&](qsizetype i) { return uchar(bytes[i]); };
    const auto tableSize = [](uchar flags) { return (flags & 0x80) != 0 ? qsizetype(3) * (2 << (flags & 7)) : 0; };
    // Past a chain of data blocks, which ends with an empty one; -1 when the file ends first.
    const auto skipBlocks = [&](qsizetype i) -> qsizetype {
        while (i < bytes.size()) {
            const int length = at(i);
            i += 1 + length;
            if (length == 0)
                return i;
        }
        return -1;
    };
    qsizetype i = 13 + tableSize(at(10));
    while (i < bytes.size()) {
        if (at(i) == 0x21) { // extension: label, then its data blocks
            i = i + 2 <= bytes.size() ? skipBlocks(i + 2) : -1;
        } else if (at(i) == 0x2C) { // the first picture: descriptor, colour table, code size, data
            if (i + 10 > bytes.size())
                return cut;
            i = skipBlocks(i + 10 + tableSize(at(i + 9)) + 1);
            return i < 0 ? std::optional(cut) : std::nullopt;
        } else {
            return std::nullopt; // the trailer, or something the decoder judges
        }
        if (i < 0)
            return cut;
    }
    return cut;
}

bool HasIndexOutsidePalette(const QImage& picture)
{
    const int colours = picture.colorCount();
    if (picture.format() == QImage::Format_Indexed8) {
        if (colours >= 256)
            return false;
        for (int y = 0; y < picture.height(); ++y) {
            const uchar* row = picture.constScanLine(y);
            if (std::any_of(row, row + picture.width(), [colours](uchar index) { return index >= colours; }))
                return true;
        }
        return false;
    }
    if (picture.depth() == 1 && colours < 2) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelIndex(x, y) >= colours)
                    return true;
    }
    return false;
}

} // namespace veyra::stencilor
