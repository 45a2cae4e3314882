#pragma once
// A strict structure check of a Windows bitmap file, run before the bytes reach the image decoder: the
// decoder is forgiving, and a damaged sheet must be refused rather than shown half-read.
#include <cstddef>
#include <string_view>

namespace veyra {

struct BitmapShape {
    int Width = 0;
    int Height = 0; // rows, whatever the file's row order
    int BitsPerPixel = 0;
    bool Plain = false;    // uncompressed: rows of whole bytes and no palette from 16 bits per pixel up
    bool TopDown = false;  // the file's first row is the picture's top one
    std::size_t DataOffset = 0; // where the rows begin
    std::size_t Stride = 0;     // bytes per row in the file, padding included
};

// True when the file is a well-formed, uncompressed, RLE or bit-field bitmap whose every size, offset,
// palette index and run lies inside the file and the picture, no side above maxSide and no more than
// maxPixels pixels.
bool CheckBitmapFile(std::string_view bytes, int maxSide, long long maxPixels, BitmapShape& shape);

} // namespace veyra
