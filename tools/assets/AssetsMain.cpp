// veyra-assets GAME_FOLDER: writes the demo data set into the game folder (see README.md).
// veyra-assets --icon SIZE FILE: writes the game's icon, SIZE pixels square (16 to 1024), as a PNG file.
#include "DataSet.h"
#include "Icon.h"
#include "shell/Ini.h"

#include <cstdlib>
#include <string>

#include <chrono>
#include <cstdio>
#include <exception>

namespace {

// The size is parsed strictly: strtol must read at least one digit and stop at the end of the
// text, so "64px" and an empty argument are refused. A bad size exits with 2, a failed write with
// 1, and success with 0.
int WriteIcon(const char* sizeText, const char* path)
{
    char* end = nullptr;
    const long size = std::strtol(sizeText, &end, 10);
    if (end == sizeText || *end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "veyra-assets: the icon size must be 16 to 1024 pixels\n");
        return 2;
    }
    if (!veyra::WriteFileAtomically(path, veyra::assets::IconPngBytes(static_cast<int>(size)))) {
        std::fprintf(stderr, "veyra-assets: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The icon form is taken only with exactly three arguments after the program name. Any count
    // other than one ends at the usage message.
    if (argc == 4 && std::string(argv[1]) == "--icon")
        return WriteIcon(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: veyra-assets GAME_FOLDER | veyra-assets --icon SIZE FILE\n");
        return 2;
    }
    // The timing spans building and writing the whole data set. Any std::exception thrown on the
    // way, a failed write included, is printed on stderr and exits with 1; files written before
    // the failure stay on disk.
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
