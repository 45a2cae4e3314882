#pragma once
#include "world/World.h"

#include <string>
#include <vector>

namespace veyra::assets::test {

// The build's game folder (ends with '/'), where the build has written the demo data set. The test of
// the game folder checks that it matches what the generator makes now.
std::string DataFolder();
// A data set freshly written into a temporary folder (ends with '/'), once per test program; removed
// when the program ends.
const std::string& FreshDataFolder();

std::string ReadFileBytes(const std::string& path);

// Cells of one map reachable from a cell over open cells of the band (hex neighbours).
struct OpenMap {
    std::vector<unsigned char> blocked; // 50 x 51, row by row
    bool Open(int x, int y) const;
};
OpenMap ReadOpenMap(const std::string& path);

} // namespace veyra::assets::test
