#pragma once
// A strict structure check of a Windows bitmap file, run before the bytes reach the image decoder: the
// decoder is forgiving, and a damaged sheet must be refused rather than shown half-read.
#include <string_view>

namespace veyra {

struct BitmapShape {
    int Width = 0;
    int Height = 0; // rows, whatever the file's row order
};

// True when the file is a well-formed, uncompressed, RLE or bit-field bitmap whose every size, offset,
// palette index and run lies inside the file and the picture, no side above maxSide and no more than
// maxPixels pixels.
bool CheckBitmapFile(std::string_view bytes, int maxSide, long long maxPixels, BitmapShape& shape);

} // namespace veyra
