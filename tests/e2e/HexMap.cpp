/*
 * Reads a stored map file into a 50-by-51 grid of blocked flags and plans walks over that hex
 * grid: Blocked and Open answer from the grid, and Path searches breadth-first through Neighbour
 * steps, then follows the recorded predecessors back from the goal to list headings.
 */
#include "HexMap.h"

#include <map>
#include <queue>

namespace veyra::e2e {
namespace {

constexpr int Width = 50;
constexpr int Height = 51;
// A 10-byte header, then one 11-byte record per cell, of which FromBytes keeps only the first
// byte.
constexpr std::size_t FileSize = 10 + 2550 * 11;

} // namespace

Cell Neighbour(Cell c, int heading)
{
    // Diagonals from odd columns reach rows y-1 and y, from even ones y and y+1: heading 2 from
    // (3,5) gives (4,4).
    const bool odd = (c.x & 1) != 0;
    switch (heading) {
    case 1: return {c.x, c.y - 1};
    case 2: return {c.x + 1, odd ? c.y - 1 : c.y};
    case 3: return {c.x + 1, odd ? c.y : c.y + 1};
    case 4: return {c.x, c.y + 1};
    case 5: return {c.x - 1, odd ? c.y : c.y + 1};
    case 6: return {c.x - 1, odd ? c.y - 1 : c.y};
    default: return c;
    }
}

std::optional<HexMap> HexMap::FromBytes(const std::string& bytes)
{
    if (bytes.size() != FileSize)
        return std::nullopt;
    HexMap map;
    for (std::size_t i = 0; i < map.blocked_.size(); ++i)
        map.blocked_[i] = static_cast<std::uint8_t>(bytes[10 + i * 11]);
    return map;
}

bool HexMap::Blocked(Cell c) const
{
    if (c.x < 1 || c.x > Width || c.y < 1 || c.y > Height)
        return true;
    // Row-major from 1-based coordinates: (1,2) reads index 50.
    return blocked_[static_cast<std::size_t>((c.y - 1) * Width + (c.x - 1))] != 0;
}

bool HexMap::Open(Cell c) const
{
    return c.x >= 6 && c.x <= 45 && c.y >= 4 && c.y <= 47 && !Blocked(c);
}

std::vector<int> HexMap::Path(Cell start, Cell goal, const std::set<Cell>& occupied) const
{
    std::map<Cell, std::pair<Cell, int>> cameFrom; // cell -> (previous cell, heading taken)
    std::queue<Cell> frontier;
    frontier.push(start);
    cameFrom[start] = {start, 0};
    while (!frontier.empty()) {
        const Cell c = frontier.front();
        frontier.pop();
        if (c == goal)
            break;
        for (int h = 1; h <= 6; ++h) {
            const Cell n = Neighbour(c, h);
            // The first visit wins, so breadth-first order yields a shortest walk; an occupied
            // goal may still be entered.
            if (!Open(n) || cameFrom.count(n) != 0 || (occupied.count(n) != 0 && !(n == goal)))
                continue;
            cameFrom[n] = {c, h};
            frontier.push(n);
        }
    }
    std::vector<int> headings;
    if (cameFrom.count(goal) == 0)
        return headings;
    for (Cell c = goal; !(c == start); c = cameFrom[c].first)
        headings.insert(headings.begin(), cameFrom[c].second);
    return headings;
}

} // namespace veyra::e2e
