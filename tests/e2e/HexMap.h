#pragma once
// The test's own reading of a stored map file and of the hex grid, written apart from the client's and
// the server's code: where a player may stand and how to walk there.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veyra::e2e {

struct Cell {
    int x = 0;
    int y = 0;
    auto operator<=>(const Cell&) const = default;
};

// Heading 1 north, then clockwise to 6 north-west; odd columns sit half a cell higher than even ones.
Cell Neighbour(Cell c, int heading);

class HexMap {
public:
    // Empty when the bytes are not a map file (28060 bytes).
    static std::optional<HexMap> FromBytes(const std::string& bytes);

    bool Blocked(Cell c) const;
    // Inside the band characters may stand in and not blocked.
    bool Open(Cell c) const;
    // Headings of the shortest walk from start to goal over open cells that avoids the occupied ones;
    // empty when there is none (or start is goal).
    std::vector<int> Path(Cell start, Cell goal, const std::set<Cell>& occupied) const;

private:
    std::array<std::uint8_t, 50 * 51> blocked_{};
};

} // namespace veyra::e2e
