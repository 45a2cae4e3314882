#pragma once
// Writes the whole demo data set into a game folder: the client's indexes, bitmap sheets, bodies,
// sounds and music, and the demo server's folder (server/World.ini and server/Maps/).
#include <string>

namespace veyra::assets {

struct DataSetReport {
    int filesWritten = 0;   // files created or changed
    int filesUnchanged = 0; // files already holding exactly what would be written
    int filesKept = 0;      // the player's own files, left alone because they exist
};

// Files that the client rewrites itself (Veyra.ini, Map.dat) are written only when missing; every
// other file is written when its content differs. Throws std::runtime_error on a failed write.
DataSetReport WriteDataSet(const std::string& gameFolder);

} // namespace veyra::assets
