/*
 * Collects still and animated Grhs into sorted maps and packs each still, as it is added, onto its
 * file's sheet by shelf placement. Animations may only name stills that already exist, so stills
 * must be added first. A sheet's width must be set before its first still, or AddStill creates it
 * at the default width. DatBytes serialises the maps into little-endian 16-bit records, SheetImage
 * renders one sheet, and BmpBytes turns any image into a 24-bit BMP.
 */
#include "GrhIndex.h"

#include <QPainter>

#include <algorithm>
#include <stdexcept>

namespace veyra::assets {
namespace {

// Writes two bytes, low byte first; negatives within range are stored in two's complement, so -1
// becomes FF FF.
void PutInt16(std::string& out, int value)
{
    if (value < -32768 || value > 32767)
        throw std::runtime_error("Grh.dat value out of range: " + std::to_string(value));
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

} // namespace

std::pair<int, int> Sheet::Place(const QImage& image)
{
    // A frame exactly as wide as the sheet still fits; only wider frames are rejected.
    if (image.width() > width_)
        throw std::runtime_error("frame wider than its sheet");
    // Example on a 1024-wide sheet: frames 600 and 400 wide leave shelfX at 1000, so a 50-wide
    // frame opens a new shelf below the tallest frame of the previous one.
    if (shelfX_ + image.width() > width_) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    Item item{image, shelfX_, shelfY_};
    items_.push_back(item);
    shelfX_ += image.width();
    shelfHeight_ = std::max(shelfHeight_, image.height());
    return {item.x, item.y};
}

QImage Sheet::Compose() const
{
    // The sheet is cut to the bounding box of the placed frames, and is 1 x 1 when nothing was
    // placed.
    int right = 0, bottom = 0;
    for (const Item& item : items_) {
        right = std::max(right, item.x + item.image.width());
        bottom = std::max(bottom, item.y + item.image.height());
    }
    QImage sheet(std::max(right, 1), std::max(bottom, 1), QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    // Source mode copies each frame's pixels over the black fill instead of blending them with it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const Item& item : items_)
        painter.drawImage(item.x, item.y, item.image);
    return sheet;
}

// emplace leaves an existing sheet untouched, so a width set after the file's first still is
// ignored.
void GrhIndex::SetSheetWidth(int file, int width) { sheets_.emplace(file, Sheet(width)); }

void GrhIndex::AddStill(int number, int file, const QImage& image)
{
    // Stills and animations share one number space, so Has checks both maps.
    if (number < 1 || Has(number))
        throw std::runtime_error("Grh number used twice or invalid: " + std::to_string(number));
    auto [x, y] = sheets_.try_emplace(file).first->second.Place(image);
    stills_[number] = StillGrh{file, x, y, image.width(), image.height()};
}

void GrhIndex::AddAnim(int number, std::vector<int> frames, int speed)
{
    if (number < 1 || Has(number))
        throw std::runtime_error("Grh number used twice or invalid: " + std::to_string(number));
    if (frames.size() < 2 || frames.size() > 16 || speed < 1 || speed > 255)
        throw std::runtime_error("bad animation " + std::to_string(number));
    for (int f : frames) {
        // Only stills count as frames; an animation cannot nest another animation.
        if (stills_.count(f) == 0)
            throw std::runtime_error("animation " + std::to_string(number) + " uses an undefined frame");
    }
    anims_[number] = AnimGrh{std::move(frames), speed};
}

int GrhIndex::LastGrh() const
{
    int last = 0;
    // Both maps are ordered by number, so rbegin holds the largest.
    if (!stills_.empty())
        last = std::max(last, stills_.rbegin()->first);
    if (!anims_.empty())
        last = std::max(last, anims_.rbegin()->first);
    return last;
}

int GrhIndex::LastFile() const { return sheets_.empty() ? 0 : sheets_.rbegin()->first; }

std::string GrhIndex::DatBytes() const
{
    // The 10 header bytes are left zero.
    std::string out(10, '\0');
    for (const auto& [number, s] : stills_) {
        PutInt16(out, number);
        // A still record is seven values, 14 bytes, with a frame count of 1 marking it as a still.
        PutInt16(out, 1);
        PutInt16(out, s.File);
        PutInt16(out, s.X);
        PutInt16(out, s.Y);
        PutInt16(out, s.Width);
        PutInt16(out, s.Height);
    }
    for (const auto& [number, a] : anims_) {
        PutInt16(out, number);
        PutInt16(out, static_cast<int>(a.Frames.size()));
        for (int f : a.Frames)
            PutInt16(out, f);
        PutInt16(out, a.Speed);
    }
    // A zero number marks the end of the records.
    PutInt16(out, 0);
    return out;
}

QImage GrhIndex::SheetImage(int file) const
{
    auto it = sheets_.find(file);
    // An unknown file number yields a null image.
    return it == sheets_.end() ? QImage() : it->second.Compose();
}

std::string BmpBytes(const QImage& image)
{
    // Written by hand rather than through QImage's writer so the layout is fixed: a 54-byte header and
    // bottom-up 24-bit rows padded to four bytes, the plainest form every reader takes.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height();
    // Rows are rounded up to four bytes, e.g. width 5 gives 15 bytes, padded to 16.
    const int rowBytes = (w * 3 + 3) & ~3;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes) * static_cast<std::uint32_t>(h);
    std::string out;
    out.reserve(54 + dataSize);
    auto u16 = [&](unsigned v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "BM";
    u32(54 + dataSize);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(w));
    u32(static_cast<std::uint32_t>(h));
    u16(1);
    u16(24);
    u32(0);
    u32(dataSize);
    u32(2835); // 72 dots per inch
    u32(2835);
    u32(0);
    u32(0);
    // A positive height in the header means rows are stored bottom-up, so the last scan line is
    // written first.
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.push_back(static_cast<char>(qBlue(line[x])));
            out.push_back(static_cast<char>(qGreen(line[x])));
            out.push_back(static_cast<char>(qRed(line[x])));
        }
        out.append(static_cast<std::size_t>(rowBytes - w * 3), '\0');
    }
    return out;
}

} // namespace veyra::assets
