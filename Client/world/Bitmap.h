#pragma once
// Reads a bitmap sheet into a surface at its natural size. The only place the world touches an image
// decoder.
#include "world/Surface.h"

#include <string>
#include <vector>

namespace veyra {

// Sheets are refused above this many pixels per side or in all (64 MiB of pixels).
inline constexpr int MaxBitmapSide = 16384;
inline constexpr long long MaxBitmapPixels = 16LL * 1024 * 1024;

// False, with out left empty, when the file is missing, is no readable picture, or is too large.
bool LoadBitmapSurface(const std::string& path, Surface& out);
// A file's bytes. A buffer of a megabyte or more gets its pages from the system in one go, as pixel memory
// does: a sheet file is megabytes, and taking its pages one fault at a time cost more than reading it.
using FileBuffer = std::vector<char, PixelAllocator<char>>;
// The same, reading the file into the caller's buffer: loading many sheets through one buffer spares
// the system handing out fresh memory for every file.
bool LoadBitmapSurface(const std::string& path, Surface& out, FileBuffer& fileBuffer);

} // namespace veyra
