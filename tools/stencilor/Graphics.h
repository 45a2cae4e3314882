#pragma once

// The pixel work of the mask tool: reading a sprite picture, turning it into its mask and writing the
// mask. Nothing here touches a window, so the batch form and the tests use it as it is.

#include <QImage>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

namespace veyra::stencilor {

// Widths and heights travel as signed 16-bit counts, so a larger picture cannot be masked at all.
inline constexpr int MaxPictureSide = std::numeric_limits<std::int16_t>::max();

// Colour-table indexes of a mask picture.
inline constexpr int MaskBlackIndex = 0;
inline constexpr int MaskWhiteIndex = 1;

// Decodes a BMP, GIF (first frame), JPEG or PNG file, recognised by its content, to 32-bit pixels whose
// low 24 bits are the colour (alpha is ignored by the mask; 16-bit PNG channels are rounded to 8 bits).
// Refuses, with a reason in *error, anything that is not one of those four formats, a picture wider or
// taller than MaxPictureSide, and a BMP whose headers or compressed data do not fit together (see
// BmpCheck.h).
std::optional<QImage> LoadPicture(const QString& path, QString* error = nullptr);

// A two-colour picture of the given size, every pixel black. The mask is kept at one bit per pixel:
// it has only two colours, and a 24-bit copy of a big sheet costs far more to allocate and to write.
QImage NewMaskPicture(int width, int height);

// Row by row: a pixel of `input` whose colour is exactly 0 becomes white in `output`, every other pixel
// black. `input` must hold 32-bit pixels (as LoadPicture gives) and `output` be a picture from
// NewMaskPicture. The counts are clamped to both pictures, so wrong counts never write outside them.
void MaskPixels(QImage& output, const QImage& input, std::int16_t height, std::int16_t width);

// The bytes of `picture` as a BMP file.
std::optional<QByteArray> EncodeBmp(const QImage& picture, QString* error = nullptr);

enum class FileFlush {
    ToDisk,    // the file is on the disk before it takes the name
    WhenDue,   // the system writes it out in its own time, as compilers' output files
};

// Writes `bytes` to a temporary file in the folder of `path` and renames it to `path`, so a failure
// leaves whatever was at `path` untouched and nobody ever sees half a file. With FileFlush::ToDisk
// a power cut cannot leave a short file either; WhenDue saves a wait for the disk per file, and after
// a power cut the file may be found empty. Either way a file already at `path` is refused when the
// user may not write it, and otherwise keeps its permissions; a link at `path` stays, and the file it
// leads to is replaced.
bool SaveFile(const QByteArray& bytes, const QString& path, QString* error = nullptr,
              FileFlush flush = FileFlush::ToDisk);

// Writes `picture` as a BMP file. The bytes go to a temporary file in the same folder that replaces
// `path` only once it is complete, so a failure leaves whatever was at `path` untouched.
bool SavePicture(const QImage& picture, const QString& path, QString* error = nullptr);

// The input path without its last four characters, followed by "M.bmp" (Hero.bmp -> HeroM.bmp,
// pic.jpeg -> pic.M.bmp). The cut never reaches past the file name into its folder, and a character
// beyond the first plane (two UTF-16 units) counts as one.
QString ProposeMaskPath(const QString& inputPath);

} // namespace veyra::stencilor
