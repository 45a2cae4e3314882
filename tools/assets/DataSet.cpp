/*
 * Writes the demo data set through a Writer that compares each file with what is already on disk,
 * so a run over an up-to-date folder rewrites none of the compared files and counts them as
 * unchanged. WriteDataSet builds the world and the Grh index first, in an order that matters.
 * Ground transitions set the maps' layer 1, and only after that are the map versions hashed from
 * the map bytes, so the versions in server/World.ini match the map files written later. Body art
 * is added before Grh.ini is written, so LastGrh and LastGrhFile include it.
 */
#include "DataSet.h"

#include "Art.h"
#include "DemoWorld.h"
#include "FigureArt.h"
#include "GrhIndex.h"
#include "GrhNumbers.h"
#include "Icon.h"
#include "Music.h"
#include "Sounds.h"
#include "shell/Ini.h"
#include "shell/Numbers.h"
#include "shell/Settings.h"

#include <filesystem>
#include <stdexcept>

namespace veyra::assets {
namespace {

namespace fs = std::filesystem;

// The folders as the index files name them, the Windows way; the client turns them into paths.
constexpr const char* GraphicsPath = "\\Graphics\\";
constexpr const char* SoundPath = "\\Sound\\";
constexpr const char* MapsPath = "\\Maps\\";

class Writer {
public:
    explicit Writer(fs::path root) : root_(std::move(root)) {}

    // Parent folders are created first. If the file reads back and equals the bytes exactly, it is
    // not touched at all. A missing or unreadable file falls through and is written.
    void File(const std::string& relative, const std::string& bytes)
    {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::string existing;
        if (ReadWholeFile(path.string(), existing) && existing == bytes) {
            ++report_.filesUnchanged;
            return;
        }
        // The error ends the whole data set, and files already written are left as they are.
        if (!WriteFileAtomically(path.string(), bytes))
            throw std::runtime_error("cannot write " + path.string());
        ++report_.filesWritten;
    }

    // The player's own files: only a missing one is written, by the given function.
    template <class F>
    void IfMissing(const std::string& relative, F write)
    {
        // The function must create the file at the path; success is judged only by the file
        // existing afterwards, not by what it holds. An existing file counts as kept whatever its
        // content.
        const fs::path path = root_ / relative;
        if (fs::exists(path)) {
            ++report_.filesKept;
            return;
        }
        fs::create_directories(path.parent_path());
        write(path.string());
        if (!fs::exists(path))
            throw std::runtime_error("cannot write " + path.string());
        ++report_.filesWritten;
    }

    const DataSetReport& Report() const { return report_; }

private:
    fs::path root_;
    DataSetReport report_;
};

std::string IniLine(const std::string& key, const std::string& value) { return key + "=" + value + "\r\n"; }

// Builds one [BODYn] section per body, with one key per action word and heading 1 to 6, each
// holding that animation's Grh from BodyAnimGrh. For example, body 2 with the first action word
// and heading 3 gives the key ActionWords[0] + "3". Lines end in CRLF, and a blank line ends each
// section.
std::string BodyDatText()
{
    std::string out;
    for (int body = 1; body <= BodyCount; ++body) {
        out += "[BODY" + std::to_string(body) + "]\r\n";
        for (int word = 1; word <= ActionWordCount; ++word) {
            for (int heading = 1; heading <= 6; ++heading)
                out += IniLine(ActionWords[word - 1] + std::to_string(heading),
                               std::to_string(grh::BodyAnimGrh(body, word, heading)));
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

DataSetReport WriteDataSet(const std::string& gameFolder)
{
    Writer w{fs::path(gameFolder)};

    DemoWorld world = BuildDemoWorld();
    GrhIndex index;
    AddWorldArt(index);
    AddGroundTransitions(index, world.Maps);
    StampMapVersions(world);
    AddBodyArt(index);
    // LastGrh and LastGrhFile are read only after every group of art has been added, so all art
    // must be added above this line.
    w.File("Grh.ini", "[INIT]\r\n" + IniLine("Path", GraphicsPath) + IniLine("LastGrh", std::to_string(index.LastGrh())) +
                          IniLine("LastGrhFile", std::to_string(index.LastFile())));
    w.File("Grh.dat", index.DatBytes());
    // Sheets are numbered from 1 to LastFile, and each one is written as a BMP of the index's
    // sheet image.
    for (int file = 1; file <= index.LastFile(); ++file)
        w.File("Graphics/Grh" + std::to_string(file) + ".bmp", BmpBytes(index.SheetImage(file)));
    w.File("Body.dat", BodyDatText());
    // The windows' icon, read by the client from its folder.
    w.File("Veyra.png", IconPngBytes(256));

    // The sound index holds only its folder.
    w.File("Sound.dat", "[INIT]\r\n" + IniLine("Path", SoundPath));
    for (int n = 1; n <= snd::Count; ++n)
        w.File("Sound/Snd" + std::to_string(n) + ".wav", WaveFileBytes(SynthesiseSound(n)));
    for (int n = 1; n <= MusicCount; ++n)
        w.File("Sound/Mus" + std::to_string(n) + ".mid", ComposePiece(n));

    for (const GameMap& map : world.Maps)
        w.File("server/Maps/Map" + std::to_string(map.Number) + ".map", MapFileBytes(map));
    w.File("server/World.ini", WorldIniText(world));

    // Written with the client's own writers, so they read exactly as if the client had made them.
    w.IfMissing("Map.dat", [](const std::string& path) {
        // LastMap starts at 0.
        WriteSettings(path, "INIT", {{"Path", MapsPath}, {"LastMap", SettingNumber(0)}});
    });
    w.IfMissing("Veyra.ini", [](const std::string& path) {
        Settings defaults;
        // Only the port is changed from the Settings defaults.
        defaults.ServerPort = 7777;
        SaveSettings(defaults, path);
    });
    return w.Report();
}

} // namespace veyra::assets
