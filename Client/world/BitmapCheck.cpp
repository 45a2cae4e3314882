/*
 * Checks a bitmap file's bytes field by field before any decoder sees them. It checks the two
 * headers, the picture's size, the compression and bit masks, and whether the palette and pixel
 * data fit between the header and the file's end. Then it walks the pixels themselves, the RLE
 * stream or each palette index of an uncompressed row. Only a file that passes every check fills
 * in BitmapShape.
 */
#include "world/BitmapCheck.h"

#include <cstdint>
#include <cstdlib>

namespace veyra {
namespace {

// Little-endian. Each char is made unsigned first so that a byte above 127 does not spread its
// sign. The caller must have checked that o + 3 lies inside b.
std::uint32_t U32(std::string_view b, std::size_t o)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[o])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[o + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[o + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[o + 3])) << 24;
}
std::uint16_t U16(std::string_view b, std::size_t o)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[o]) | static_cast<std::uint8_t>(b[o + 1]) << 8);
}

// One bit field: not empty and one unbroken run of bits.
bool GoodMask(std::uint32_t m)
{
    if (m == 0)
        return false;
    while ((m & 1u) == 0)
        m >>= 1;
    // Once the trailing zeros are shifted away, one unbroken run of ones is 2^n − 1, and adding 1
    // leaves no bit in common. For example, 0x0F00 becomes 0xF, and 0xF & 0x10 = 0. By contrast,
    // 0b1101 & 0b1110 = 0b1100, so that mask is refused.
    return (m & (m + 1)) == 0;
}

// Walks an RLE8 (bits 8) or RLE4 (bits 4) stream: every run stays inside its row, every row inside the
// picture, every index inside the palette, and the stream ends with its end mark inside the file.
bool CheckRle(std::string_view data, int bits, int width, int height, std::uint32_t colours)
{
    std::size_t p = 0;
    long long x = 0;
    long long y = 0;
    auto index = [&](std::uint8_t byte, long long i) -> std::uint32_t {
        // RLE4 packs two indices per byte, high nibble first, and a run alternates between them.
        return bits == 8 ? byte : ((i & 1) == 0 ? byte >> 4 : byte & 0x0F);
    };
    while (p + 2 <= data.size()) {
        const auto count = static_cast<std::uint8_t>(data[p]);
        const auto value = static_cast<std::uint8_t>(data[p + 1]);
        p += 2;
        if (count > 0) {
            // An encoded run of count pixels must begin on a real row and end within the width.
            if (y >= height || x + count > width)
                return false;
            for (long long i = 0; i < count; ++i)
                if (index(value, i) >= colours)
                    return false;
            x += count;
        } else if (value == 0) {
            x = 0;
            ++y;
            // After the last row's end-of-line, y may equal height. Any run that follows then
            // fails the y >= height test, so only the end mark may come.
            if (y > height)
                return false;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (p + 2 > data.size())
                return false;
            // The delta's two bytes move right and down. They are unsigned, so they only move
            // forward.
            x += static_cast<std::uint8_t>(data[p]);
            y += static_cast<std::uint8_t>(data[p + 1]);
            p += 2;
            if (x > width || y >= height)
                return false;
        } else {
            // An absolute run of `value` pixels, padded to an even number of bytes.
            const std::size_t bytes = bits == 8 ? value : (value + 1u) / 2u;
            // For example, an RLE4 run of 5 pixels takes 3 bytes, padded to 4.
            const std::size_t padded = bytes + (bytes & 1u);
            if (y >= height || x + value > width || p + padded > data.size())
                return false;
            for (long long i = 0; i < value; ++i) {
                const auto byte = static_cast<std::uint8_t>(data[p + static_cast<std::size_t>(bits == 8 ? i : i / 2)]);
                if (index(byte, i) >= colours)
                    return false;
            }
            x += value;
            p += padded;
        }
    }
    return false; // no end mark
}

} // namespace

bool CheckBitmapFile(std::string_view b, int maxSide, long long maxPixels, BitmapShape& shape)
{
    // 14 is the file header and 12 is the smallest (core) info header.
    if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M')
        return false;
    // The stated file size must match the bytes exactly.
    if (U32(b, 2) != b.size())
        return false;
    const std::uint32_t offBits = U32(b, 10);
    const std::uint32_t headerSize = U32(b, 14);
    // The core header has 16-bit unsigned sizes and no compression, density or colour count
    // fields, so those stay 0.
    const bool core = headerSize == 12;
    if (!(core || headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124))
        return false;
    if (14 + static_cast<std::size_t>(headerSize) > b.size())
        return false;

    long long width = 0;
    long long height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t coloursUsed = 0;
    if (core) {
        width = U16(b, 18);
        height = U16(b, 20);
        planes = U16(b, 22);
        bits = U16(b, 24);
    } else {
        width = static_cast<std::int32_t>(U32(b, 18));
        // Info headers hold signed sizes. A negative height means the rows are stored top row
        // first.
        height = static_cast<std::int32_t>(U32(b, 22));
        planes = U16(b, 26);
        bits = U16(b, 28);
        compression = U32(b, 30);
        sizeImage = U32(b, 34);
        const auto densityX = static_cast<std::int32_t>(U32(b, 38));
        const auto densityY = static_cast<std::int32_t>(U32(b, 42));
        // Pixels per metre: a million is 25400 dots per inch, far beyond any real picture.
        if (densityX < 0 || densityY < 0 || densityX > 1000000 || densityY > 1000000)
            return false;
        coloursUsed = U32(b, 46);
    }
    const bool topDown = height < 0;
    const long long rows = std::llabs(height);
    // Each side is at most maxSide, so width * rows cannot overflow a long long.
    if (planes != 1 || width <= 0 || rows == 0 || width > maxSide || rows > maxSide || width * rows > maxPixels)
        return false;
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return false;

    std::size_t afterHeader = 14 + static_cast<std::size_t>(headerSize);
    switch (compression) {
    case 0:
        break;
    case 1:
    case 2:
        // RLE8 must have 8 bits per pixel and RLE4 must have 4, and neither may be top-down.
        if (bits != (compression == 1 ? 8u : 4u) || topDown)
            return false;
        break;
    case 3: {
        if (bits != 16 && bits != 32)
            return false;
        // The three masks follow a 40-byte header, or are part of a longer one.
        const std::size_t at = 14 + 40;
        // After a 40-byte header the three masks take the 12 bytes the palette would otherwise
        // start at. In the longer headers they lie at the same place inside the header.
        if (headerSize == 40)
            afterHeader += 12;
        if (at + 12 > b.size())
            return false;
        const std::uint32_t r = U32(b, at);
        const std::uint32_t g = U32(b, at + 4);
        const std::uint32_t bl = U32(b, at + 8);
        if (!GoodMask(r) || !GoodMask(g) || !GoodMask(bl) || (r & g) || (r & bl) || (g & bl))
            return false;
        // The masks of 16-bit pixels must fit in the low 16 bits.
        if (bits == 16 && ((r | g | bl) >> 16) != 0)
            return false;
        break;
    }
    default:
        return false;
    }

    // Up to 8 bits, the count allows at most one entry per possible index. Above 8 bits, an
    // optional palette of up to 256 is allowed.
    const std::uint32_t paletteMax = bits <= 8 ? (1u << bits) : 256u;
    if (coloursUsed > paletteMax)
        return false;
    // Above 8 bits with no stated count, colours is 0 and no palette room is required.
    const std::uint32_t colours = coloursUsed != 0 ? coloursUsed : (bits <= 8 ? paletteMax : 0u);
    const std::size_t entryBytes = core ? 3 : 4;
    // The palette must fit between the headers and offBits, and the pixel data must start inside
    // the file.
    if (afterHeader + static_cast<std::size_t>(colours) * entryBytes > offBits || offBits > b.size())
        return false;
    const std::size_t available = b.size() - offBits;
    if (sizeImage > available)
        return false;
    const std::string_view data = b.substr(offBits);

    if (compression == 1 || compression == 2) {
        if (!CheckRle(data, static_cast<int>(bits), static_cast<int>(width), static_cast<int>(rows), colours))
            return false;
        // RLE files leave Plain false and carry no offset or stride.
        shape = {static_cast<int>(width), static_cast<int>(rows), static_cast<int>(bits)};
        return true;
    }

    // Rows are padded to whole 4-byte words. For example, a width of 10 at 24 bits gives (240 +
    // 31) / 32 = 8 words, which is 32 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    if (stride * static_cast<std::size_t>(rows) > available)
        return false;
    if (bits <= 8) {
        for (long long y = 0; y < rows; ++y) {
            const std::string_view row = data.substr(static_cast<std::size_t>(y) * stride, stride);
            for (long long x = 0; x < width; ++x) {
                const std::size_t bit = static_cast<std::size_t>(x) * bits;
                const auto byte = static_cast<std::uint8_t>(row[bit / 8]);
                // The leftmost pixel is held in a byte's high bits. For example, at 4 bits with x
                // = 1, bit is 4 and the shift is 0, which gives the low nibble.
                const std::uint32_t idx = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
                if (idx >= colours)
                    return false;
            }
        }
    }
    // Bit-field files (compression 3) carry an offset and stride but are not Plain.
    shape = {static_cast<int>(width), static_cast<int>(rows), static_cast<int>(bits), compression == 0, topDown,
             offBits, stride};
    return true;
}

} // namespace veyra
