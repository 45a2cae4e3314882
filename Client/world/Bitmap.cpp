#include "world/Bitmap.h"

#include "world/BitmapCheck.h"

#include <QByteArray>
#include <QImage>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace veyra {

bool LoadBitmapSurface(const std::string& path, Surface& out)
{
    out.Release();
    struct stat st {};
    // Header, the largest palette and four bytes per pixel bound any sheet we accept.
    constexpr long long maxFileBytes = MaxBitmapPixels * 4 + 65536;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > maxFileBytes)
        return false;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size())
        return false;

    BitmapShape shape;
    if (!CheckBitmapFile(bytes, MaxBitmapSide, MaxBitmapPixels, shape))
        return false;
    // Sheets are Windows bitmaps: no other decoder gets to see the bytes.
    QImage image = QImage::fromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), "BMP");
    if (image.isNull() || image.width() != shape.Width || image.height() != shape.Height)
        return false;
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    out.Allocate(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t* row = out.Row(y);
        // Drop the alpha byte: black must read as 0, the transparent colour.
        for (int x = 0; x < image.width(); ++x)
            row[x] = line[x] & 0x00FFFFFFu;
    }
    return true;
}

} // namespace veyra
