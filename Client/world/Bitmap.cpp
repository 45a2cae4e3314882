#include "world/Bitmap.h"

#include "world/BitmapCheck.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace veyra {

bool LoadBitmapSurface(const std::string& path, Surface& out)
{
    FileBuffer fileBuffer;
    return LoadBitmapSurface(path, out, fileBuffer);
}

bool LoadBitmapSurface(const std::string& path, Surface& out, FileBuffer& fileBuffer)
{
    out.Release();
    struct stat st {};
    // Header, the largest palette and four bytes per pixel bound any sheet we accept.
    constexpr long long maxFileBytes = MaxBitmapPixels * 4 + 65536;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > maxFileBytes)
        return false;
    FileBuffer& bytes = fileBuffer;
    // Emptied first, so that a buffer that must grow does not copy the last file's bytes over.
    if (bytes.capacity() < static_cast<std::size_t>(st.st_size))
        bytes.clear();
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size())
        return false;

    BitmapShape shape;
    if (!CheckBitmapFile(std::string_view(bytes.data(), bytes.size()), MaxBitmapSide, MaxBitmapPixels, shape))
        return false;
    if (shape.Plain && (shape.BitsPerPixel == 24 || shape.BitsPerPixel == 32)) {
        // The sheets of a start-up are true-colour pictures of megabytes: their rows are read here in
        // one pass, the decoder being several times slower at it. Blue, green, red and, at 32 bits, an
        // unused byte.
        out.Allocate(shape.Width, shape.Height);
        const std::size_t bytesPerPixel = static_cast<std::size_t>(shape.BitsPerPixel / 8);
        for (int y = 0; y < shape.Height; ++y) {
            const auto* in = reinterpret_cast<const unsigned char*>(bytes.data()) + shape.DataOffset +
                             static_cast<std::size_t>(shape.TopDown ? y : shape.Height - 1 - y) * shape.Stride;
            std::uint32_t* row = out.Row(y);
            for (int x = 0; x < shape.Width; ++x, in += bytesPerPixel)
                row[x] = static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
                         static_cast<std::uint32_t>(in[2]) << 16;
        }
        return true;
    }
    // Sheets are Windows bitmaps: no other decoder gets to see the bytes.
    QBuffer device;
    device.setData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!device.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&device, "BMP");
    const QImage::Format format = reader.imageFormat();
    const QSize size(shape.Width, shape.Height);
    // The reader states a top-down picture's height as negative.
    const QSize stated = reader.size();
    if (format == QImage::Format_Invalid || stated.width() != shape.Width || std::abs(stated.height()) != shape.Height)
        return false;
    // The decoder writes into the picture it is given when size and format match. True-colour sheets are
    // decoded straight into the surface (a start-up loads megabytes of them); other sheets into a picture
    // cleared first, since run-length data may jump over pixels and the decoder leaves those as it found
    // them: they must read as 0, not as whatever the memory held.
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    QImage target;
    if (direct) {
        out.Allocate(shape.Width, shape.Height);
        target = QImage(reinterpret_cast<uchar*>(out.Pixels.data()), shape.Width, shape.Height,
                        static_cast<qsizetype>(shape.Width) * 4, format);
    } else {
        target = QImage(size, format);
        if (target.isNull())
            return false;
        target.fill(0);
    }
    if (!reader.read(&target) || target.size() != size) {
        out.Release();
        return false;
    }
    if (direct && target.constBits() == reinterpret_cast<const uchar*>(out.Pixels.data())) {
        // Drop the alpha byte: black must read as 0, the transparent colour.
        for (std::uint32_t& p : out.Pixels)
            p &= 0x00FFFFFFu;
        return true;
    }
    const QImage image = target.format() == QImage::Format_RGB32 ? target : target.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        out.Release();
        return false;
    }
    out.Allocate(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t* row = out.Row(y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = line[x] & 0x00FFFFFFu;
    }
    return true;
}

} // namespace veyra
