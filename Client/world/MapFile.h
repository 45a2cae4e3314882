#pragma once
// Map files ("Map<N>.map" in the maps folder, 28060 bytes) and the cells of a map download.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veyra {

struct World;

// The file of map N is "Map<N>.map" in the maps folder (which ends with a separator): a header of five
// 16-bit numbers (even overlay, odd overlay, version, two reserved), then the 2550 cells row by row, each
// the Blocked byte and the five layers' Grh numbers. 28060 bytes in all.

inline constexpr std::size_t MapHeaderBytes = 10;
inline constexpr std::size_t MapCellBytes = 11;
inline constexpr std::size_t MapFileBytes = MapHeaderBytes + MapCellBytes * 50 * 51;

// The file of map N in the maps folder, named by the number's value ("Map7.map").
std::string MapPath(const std::string& mapsFolder, std::int16_t mapNum);

enum class MapLoad {
    Loaded,
    NotStored, // missing or too short: nothing was changed; ask the server for the map ("RMU")
};

// Reads the map file into the grid: every character disappears, objects are cleared, layers that are
// animations start animating. A file shorter than a map leaves the world untouched.
MapLoad LoadMap(World& world, const std::string& mapsFolder, std::int16_t mapNum);

// Writes LastMap to Map.dat, then the grid to the map file through a temporary file and a rename, so an
// interrupted write never leaves half a map behind. False when the map file could not be written.
bool StoreMap(const World& world, const std::string& mapsFolder, const std::string& mapDatPath,
              std::int16_t mapNum, std::int16_t lastMap);

struct ReceivedCell {
    bool Stored = false;  // false: the text named no cell of the grid and was dropped whole
    std::string_view Progress; // the download label's new caption (lives as long as the program); empty for none
};

// Stores one downloaded cell text "X,Y,Blocked[,<layer><Grh>]...". Only the named layers' Grh numbers
// change; their animation is set up when the stored map is loaded. A layer field naming a layer outside
// 1..5 is skipped. While a map change is under way the progress caption follows the row received.
ReceivedCell ReceiveMapCell(World& world, std::string_view text, bool changingMap);

// The end of a download of map N: LastMap grows to N when N is above it, the grid is stored and set up
// exactly as loading the stored file would. lastMap is updated in place. False when the map file could
// not be written: the map is shown all the same, and the next visit downloads it again.
bool EndMapDownload(World& world, const std::string& mapsFolder, const std::string& mapDatPath, std::int16_t mapNum,
                    std::int16_t& lastMap);

} // namespace veyra
