// veyra-assets GAME_FOLDER: writes the demo data set into the game folder (see README.md).
#include "DataSet.h"

#include <chrono>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: veyra-assets GAME_FOLDER\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        const veyra::assets::DataSetReport report = veyra::assets::WriteDataSet(argv[1]);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::printf("veyra-assets: %d files written, %d unchanged, %d of the player's kept (%lld ms)\n",
                    report.filesWritten, report.filesUnchanged, report.filesKept, static_cast<long long>(ms.count()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veyra-assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
