// A picture as the mask tool opens it (BMP, GIF, JPEG or PNG, recognised by its content), masked, written
// as the mask file and read back: the mask is white exactly where the picture is black.
#include "FuzzSupport.h"

#include "stencilor/Graphics.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

using namespace veyra::stencilor;

// Pictures up to this many pixels also go through the written mask file and back.
constexpr long long RoundTripPixels = 64 * 64;

// Pictures whose header announces more pixels are not decoded. The tool decodes sheets of up to
// 32767 x 32767, gigabytes that a fuzzing run's memory limit takes for a crash (with its copies, one of
// 32 Mi pixels already took a run to 1.4 GB of its 2); a header announcing a smaller picture reaches the
// same reading code.
constexpr long long MaxDecodedPixels = 8LL << 20;

bool IsWhite(const QImage& mask, int x, int y)
{
    return (mask.pixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The image format plug-ins (GIF, JPEG) are found through the application object.
    static int argc = 1;
    static char name[] = "fuzz_mask";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);

    const QString input = QString::fromStdString(
        veyra::fuzz::WriteScratchFile("picture", std::string_view(reinterpret_cast<const char*>(data), size)));
    const QSize announced = QImageReader(input).size();
    if (static_cast<long long>(announced.width()) * announced.height() > MaxDecodedPixels)
        return 0;
    const std::optional<QImage> picture = LoadPicture(input);
    if (!picture)
        return 0;
    const int w = picture->width();
    const int h = picture->height();
    VEYRA_FUZZ_CHECK(w > 0 && h > 0 && w <= MaxPictureSide && h <= MaxPictureSide);
    VEYRA_FUZZ_CHECK(picture->depth() == 32);

    QImage mask = NewMaskPicture(w, h);
    VEYRA_FUZZ_CHECK(!mask.isNull());
    MaskPixels(mask, *picture, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w));
    // Every pixel when the picture is small; otherwise its border rows and columns, where cut rows and
    // the last partly used byte of a mask row show up.
    const bool small = static_cast<long long>(w) * h <= RoundTripPixels;
    for (int y = 0; y < h; ++y) {
        const bool borderRow = y == 0 || y == h - 1;
        for (int x = 0; x < w; ++x) {
            if (!small && !borderRow && x != 0 && x != w - 1)
                continue;
            const bool black = (picture->pixel(x, y) & 0x00FFFFFFu) == 0;
            VEYRA_FUZZ_CHECK(IsWhite(mask, x, y) == black);
        }
    }

    // Counts larger than either picture are cut to them; a smaller mask is filled only where it lies.
    QImage smaller = NewMaskPicture(std::max(1, w / 2), std::max(1, h / 2));
    MaskPixels(smaller, *picture, 32767, 32767);
    MaskPixels(smaller, *picture, -1, -32768);

    if (small) {
        const QString output = QString::fromStdString(veyra::fuzz::ScratchFolder() + "pictureM.bmp");
        VEYRA_FUZZ_CHECK(SavePicture(mask, output));
        const std::optional<QImage> back = LoadPicture(output);
        VEYRA_FUZZ_CHECK(back && back->size() == mask.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                VEYRA_FUZZ_CHECK(((back->pixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu) == IsWhite(mask, x, y));
    }
    return 0;
}
