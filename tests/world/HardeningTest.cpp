// Cases found while checking the world's readers against hostile and unusual input.
#include "world/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace veyra {
namespace {

// Leaves freed memory full of the pattern, where the next allocations of that size are likely to land.
void DirtyTheHeap(std::size_t blockBytes, unsigned char pattern)
{
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    for (int i = 0; i < 64; ++i) {
        blocks.push_back(std::make_unique<unsigned char[]>(blockBytes));
        std::memset(blocks.back().get(), pattern, blockBytes);
    }
}

// Run-length data may jump over pixels (a delta or an early end of line); the sheet must not keep
// whatever memory the decoder found there, but read palette entry 0 there, the same on every load.
TEST(SheetLoading, PixelsThatRunLengthDataSkipsReadAsPaletteEntryZero)
{
    for (const char* name : {"pal8rlecut.bmp", "pal4rlecut.bmp", "pal4rletrns.bmp"}) {
        const std::string path = std::string(VEYRA_TESTDATA_DIR) + "/bmpsuite/questionable/" + name;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 58u) << name;
        std::uint32_t headerSize = 0;
        std::memcpy(&headerSize, bytes.data() + 14, 4);
        const auto* entry = reinterpret_cast<const unsigned char*>(bytes.data() + 14 + headerSize);
        const std::uint32_t paletteZero = static_cast<std::uint32_t>(entry[2]) << 16 |
                                          static_cast<std::uint32_t>(entry[1]) << 8 | entry[0];

        Surface first;
        DirtyTheHeap(128 * 64 * 4, 0xA5);
        ASSERT_TRUE(LoadBitmapSurface(path, first)) << name;
        Surface second;
        DirtyTheHeap(128 * 64 * 4, 0x5A);
        ASSERT_TRUE(LoadBitmapSurface(path, second)) << name;
        EXPECT_EQ(first.Pixels, second.Pixels) << name;
        std::size_t skipped = 0;
        for (std::uint32_t p : first.Pixels) {
            EXPECT_NE(p, 0xA5A5A5u) << name;
            skipped += p == paletteZero ? 1 : 0;
        }
        EXPECT_GT(skipped, 0u) << name;
    }
}

} // namespace
} // namespace veyra
