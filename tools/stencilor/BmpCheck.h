#pragma once

// Qt's BMP reader makes the best of many damaged files: a header that claims more bytes than the file
// holds, pixel rows cut short, run-length data that runs off the picture, a blue mask of no bits,
// palette indexes past the palette. Whatever it guesses for the missing pixels would end up in the
// mask as if the artist had drawn it, so the tool refuses such files instead. These checks only
// compare header fields with each other and with the file; the pixels still come from Qt.

#include <QImage>
#include <QString>

#include <optional>

class QIODevice;

namespace veyra::stencilor {

// Reads the headers of the BMP file in `file` (and, for run-length files, the compressed data) and
// returns what is wrong with them, or nothing when they fit together. `file` must be open for reading
// at its start; its position afterwards is unspecified.
std::optional<QString> FindBmpDamage(QIODevice& file);

// GIF and JPEG decoders make up the pixels of a file that ends too early (transparent or grey) and call
// it read; the PNG decoder's library prints a line of its own. Returns why `file`, a GIF, JPEG or PNG
// file (`format` "gif", "jpeg" or "png") open for reading at its start, ends before its first picture
// does, or nothing. Its position afterwards is unspecified.
std::optional<QString> FindCutShort(const QByteArray& format, QIODevice& file);

// True when a palette picture uses an index that its colour table does not have.
bool HasIndexOutsidePalette(const QImage& picture);

} // namespace veyra::stencilor
