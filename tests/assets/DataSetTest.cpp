// The graphics of the demo data set read back through the client's own loaders.
#include "AssetsTestSupport.h"

#include "DataSet.h"
#include "Icon.h"
#include "shell/Ini.h"
#include "shell/Numbers.h"
#include "shell/Settings.h"
#include "world/Graphics.h"
#include "world/World.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

namespace veyra::assets::test {
namespace {

namespace fs = std::filesystem;

// The ten action words of a body section; each is combined with a heading from 1 to 6, giving
// sixty keys. Index 0, Walk, is the word the recolouring test picks out.
const char* const Words[10] = {"Walk", "Pickup", "Manip", "Hit", "Die", "Sit", "Stand", "Shoot", "Fist", "PSI"};

// Holds the world, the graphics and the start result together, so that a test can inspect all
// three after StartGraphics.
struct Started {
    std::unique_ptr<World> world = std::make_unique<World>();
    Graphics graphics;
    GraphicsStart start;
};

std::unique_ptr<Started> StartClientGraphics()
{
    auto s = std::make_unique<Started>();
    // Starts from the build's game folder, not from a fresh copy.
    s->start = StartGraphics(*s->world, s->graphics, DataFolder());
    return s;
}

TEST(AssetsGraphics, GrhIndexLoadsAndEveryStillLiesInsideItsSheet)
{
    auto s = StartClientGraphics();
    ASSERT_TRUE(s->start.Ok) << s->start.Message;
    const GrhTable& table = s->world->Grh;
    // The index's last number must equal the LastGrh value in Grh.ini, read the same lenient way.
    EXPECT_EQ(table.LastGrh(), LenientInt16(GetSetting(DataFolder() + "Grh.ini", "INIT", "LastGrh")));
    // Sheets are numbered from 1; each one up to LastGrhFile must have been loaded.
    for (int file = 1; file <= s->graphics.LastGrhFile; ++file)
        EXPECT_FALSE(s->graphics.GrhSurfaces[static_cast<std::size_t>(file)].IsEmpty()) << "sheet " << file;

    int stills = 0, animations = 0;
    for (int n = 1; n <= table.LastGrh(); ++n) {
        const GrhEntry& e = *table.Find(n);
        // One frame marks a still and more than one an animation; entries with 0 frames are
        // counted as neither.
        if (e.NumFrames == 1) {
            ++stills;
            ASSERT_TRUE(e.FileNum >= 1 && e.FileNum <= s->graphics.LastGrhFile) << "Grh " << n;
            const Surface& sheet = s->graphics.GrhSurfaces[static_cast<std::size_t>(e.FileNum)];
            EXPECT_TRUE(RectInside(e.SrcX, e.SrcY, e.PixelWidth, e.PixelHeight, sheet.Width, sheet.Height))
                << "Grh " << n << " lies outside sheet " << e.FileNum;
        } else if (e.NumFrames > 1) {
            ++animations;
            // Every frame is a still of the animation's size, so a centred animation does not jump.
            for (int f = 0; f < e.NumFrames; ++f) {
                // An animation's frames hold Grh numbers, each of which must resolve to a still.
                const GrhEntry* frame = table.Find(e.Frames[static_cast<std::size_t>(f)]);
                ASSERT_NE(frame, nullptr) << "Grh " << n;
                EXPECT_EQ(frame->NumFrames, 1) << "Grh " << n << " frame " << f + 1;
                EXPECT_EQ(frame->PixelWidth, e.PixelWidth) << "Grh " << n << " frame " << f + 1;
                EXPECT_EQ(frame->PixelHeight, e.PixelHeight) << "Grh " << n << " frame " << f + 1;
            }
        }
    }
    // Printed for the test log only; the assertions below just require at least one of each kind.
    std::printf("Grh index: %d stills and %d animations in %d sheets\n", stills, animations, s->graphics.LastGrhFile);
    EXPECT_GT(stills, 0);
    EXPECT_GT(animations, 0);
}

TEST(AssetsGraphics, RampsAreElevenDistinctRampsOfFifteenShades)
{
    auto s = StartClientGraphics();
    ASSERT_TRUE(s->start.Ok) << s->start.Message;
    std::set<std::uint32_t> colours;
    for (const auto& shade : s->graphics.RecolourTable) {
        for (std::uint32_t c : shade) {
            // Black is the transparent colour, so a ramp shade that was black could never be
            // drawn.
            EXPECT_NE(c & 0xFFFFFFu, 0u) << "a ramp holds black, the transparent colour";
            colours.insert(c & 0xFFFFFFu);
        }
    }
    // 11 ramps times 15 shades is 165, so this count holds only if no colour is repeated anywhere
    // in the table.
    EXPECT_EQ(colours.size(), 165u);
}

TEST(AssetsGraphics, EveryBodyGivesAnimatedGrhsForAllSixtyKeys)
{
    auto s = StartClientGraphics();
    ASSERT_TRUE(s->start.Ok) << s->start.Message;
    const IniDocument bodies = IniDocument::Load(DataFolder() + "Body.dat");
    for (int body = 1; body <= 4; ++body) {
        // Makes a character with this body, then reads back slot Chars[body] to get the animation
        // sets it was given.
        ASSERT_TRUE(MakeChar(*s->world, 20 + body, 20, body, body, ColourCodeText(), 1, 4));
        CharacterSlot& slot = s->world->Chars[body];
        for (int action = 1; action <= 10; ++action) {
            for (int heading = 1; heading <= 6; ++heading) {
                // SetForAction gives the set for actions 1 to 10, indexed by heading 1 to 6: 60
                // checks per body.
                const GrhAnim& anim = (*slot.SetForAction(action))[heading];
                const GrhEntry* e = s->world->Grh.Find(anim.GrhIndex);
                ASSERT_NE(e, nullptr) << "body " << body << " action " << action << " heading " << heading;
                // At least 3 frames, so that every action really animates.
                EXPECT_GE(e->NumFrames, 3) << "body " << body << " action " << action << " heading " << heading;
                // Recoloured frames are made on 200 x 200 cache surfaces.
                EXPECT_LE(e->PixelWidth, RecolourSurfaceSide);
                EXPECT_LE(e->PixelHeight, RecolourSurfaceSide);
            }
        }
        // The walk cycle has a rest frame and several steps.
        EXPECT_GE(s->world->Grh.Find(slot.Walk[3].GrhIndex)->NumFrames, 5);
        // Every key the body defines is one of the sixty the client reads.
        for (const char* word : Words) {
            for (int heading = 1; heading <= 6; ++heading)
                EXPECT_FALSE(bodies.Get("BODY" + std::to_string(body), word + std::to_string(heading)).empty());
        }
    }
    // Only four bodies exist, matching the loop bounds above.
    EXPECT_FALSE(bodies.HasSection("BODY5"));
}

// The creation window's colour buttons recolour the four areas of a body: every frame of every body is
// painted in exact shades of ramps 1 to 4 (an almost-matching colour would stay unrecoloured), all four
// areas show in the walk frames, and a code moving every area to other ramps leaves none of ramps 1 to 4.
TEST(AssetsGraphics, BodiesRecolourInAllFourAreas)
{
    auto s = StartClientGraphics();
    ASSERT_TRUE(s->start.Ok) << s->start.Message;
    Graphics& g = s->graphics;
    // Columns 0 to 3 of every shade row are ramps 1 to 4; each of those colours maps to its area
    // number.
    std::map<std::uint32_t, int> areaOf; // colour -> ramp 1..4
    for (const auto& shade : g.RecolourTable) {
        for (int r = 0; r < 4; ++r)
            areaOf[shade[static_cast<std::size_t>(r)] & 0xFFFFFFu] = r + 1;
    }
    // Looks for a colour within 3 per channel of a ramp shade without matching it exactly; for
    // example 0x824121 next to a shade 0x804020 differs by 2, 1 and 1. Such a pixel would not be
    // recoloured.
    auto nearArea = [&](std::uint32_t c) {
        for (const auto& [ramp, area] : areaOf) {
            const int dr = static_cast<int>((c >> 16) & 0xFF) - static_cast<int>((ramp >> 16) & 0xFF);
            const int dg = static_cast<int>((c >> 8) & 0xFF) - static_cast<int>((ramp >> 8) & 0xFF);
            const int db = static_cast<int>(c & 0xFF) - static_cast<int>(ramp & 0xFF);
            if (c != ramp && std::abs(dr) <= 3 && std::abs(dg) <= 3 && std::abs(db) <= 3)
                return true;
        }
        return false;
    };
    const GrhTable& table = s->world->Grh;
    const IniDocument bodies = IniDocument::Load(DataFolder() + "Body.dat");
    for (int body = 1; body <= 4; ++body) {
        for (int word = 0; word < 10; ++word) {
            for (int heading = 1; heading <= 6; ++heading) {
                // The animation's number is read straight from Body.dat, not through a character.
                const int anim = LenientInt16(bodies.Get("BODY" + std::to_string(body), Words[word] + std::to_string(heading)));
                const GrhEntry& a = *table.Find(anim);
                for (int f = 0; f < a.NumFrames; ++f) {
                    const std::int16_t frame = a.Frames[static_cast<std::size_t>(f)];
                    const GrhEntry& e = *table.Find(frame);
                    const Surface& sheet = g.GrhSurfaces[static_cast<std::size_t>(e.FileNum)];
                    // Entries 1 to 4 count the pixels of each area; entry 0 stays unused.
                    std::array<int, 5> count{};
                    int nearMisses = 0;
                    for (int y = 0; y < e.PixelHeight; ++y) {
                        for (int x = 0; x < e.PixelWidth; ++x) {
                            const std::uint32_t c = sheet.At(e.SrcX + x, e.SrcY + y) & 0xFFFFFFu;
                            auto it = areaOf.find(c);
                            if (it != areaOf.end())
                                ++count[static_cast<std::size_t>(it->second)];
                            else if (c != 0 && nearArea(c))
                                ++nearMisses;
                        }
                    }
                    const std::string where = "body " + std::to_string(body) + " " + Words[word] + std::to_string(heading) +
                                              " frame " + std::to_string(f + 1);
                    EXPECT_EQ(nearMisses, 0) << where;
                    // Only walk frames must show every area, with at least 4 pixels each.
                    if (word == 0) {
                        for (int area = 1; area <= 4; ++area)
                            EXPECT_GE(count[static_cast<std::size_t>(area)], 4) << where << " area " << area;
                    }
                    if (word == 0 && f == 0) {
                        // Uses only the first walk frame; code "05060708" sends areas 1 to 4 to
                        // other ramps.
                        const Surface& recoloured = GetRecolouredSurface(g, table, frame, ColourCodeText("05060708"));
                        int moved = 0;
                        for (int y = 0; y < e.PixelHeight; ++y) {
                            for (int x = 0; x < e.PixelWidth; ++x) {
                                // The recoloured surface holds just this frame, so it is read from
                                // (0, 0), while the sheet is read from the frame's source offset.
                                const std::uint32_t c = recoloured.At(x, y) & 0xFFFFFFu;
                                EXPECT_EQ(areaOf.count(c), 0u) << where << " keeps a shade of ramps 1 to 4";
                                moved += c != (sheet.At(e.SrcX + x, e.SrcY + y) & 0xFFFFFFu);
                            }
                        }
                        // The number of changed pixels must equal the number of area pixels, so no
                        // pixel outside the four areas is altered.
                        EXPECT_EQ(moved, count[1] + count[2] + count[3] + count[4]) << where;
                    }
                }
            }
        }
    }
}

TEST(AssetsFiles, IndexFilesReadThroughTheClientsSettingsReaders)
{
    const std::string app = FreshDataFolder();
    Settings settings;
    ReadSettings(settings, app + "Veyra.ini");
    // The generated settings use port 7777, sound and music on, and empty login fields.
    EXPECT_EQ(settings.ServerPort, 7777);
    EXPECT_EQ(settings.NoSound, 0);
    EXPECT_EQ(settings.NoMusic, 0);
    EXPECT_EQ(settings.LoginName, "");
    EXPECT_EQ(settings.LoginPassword, "");
    // Written as the client writes its settings: one blank before a number.
    EXPECT_NE(ReadFileBytes(app + "Veyra.ini").find("Port= 7777\r\n"), std::string::npos);
    // The index files set the sound and map folders relative to the data folder.
    ReadSoundIndex(settings, app, app + "Sound.dat");
    ReadMapIndex(settings, app, app + "Map.dat");
    EXPECT_TRUE(fs::is_regular_file(settings.SoundFolder + "Snd1.wav")) << settings.SoundFolder;
    EXPECT_TRUE(fs::is_regular_file(settings.SoundFolder + "Mus1.mid")) << settings.SoundFolder;
    EXPECT_EQ(settings.MapsFolder, app + "Maps/");
    EXPECT_EQ(settings.LastMap, 0);
    // Clients download their maps: the client's own folder holds none.
    EXPECT_FALSE(fs::exists(settings.MapsFolder));
}

std::map<std::string, std::string> FilesUnder(const std::string& folder)
{
    // Maps each file's path relative to the folder, with forward slashes, to its bytes, so that
    // two trees can be compared with one equality check.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = ReadFileBytes(entry.path().string());
    }
    return files;
}

TEST(AssetsFiles, RerunWritesTheSameBytesAndKeepsThePlayersFiles)
{
    const fs::path other = fs::temp_directory_path() / ("veyra-assets-rerun-" + std::to_string(::getpid()));
    fs::remove_all(other);
    // A first write into an empty folder has no player files to keep.
    const DataSetReport first = WriteDataSet(other.string());
    EXPECT_EQ(first.filesKept, 0);
    EXPECT_EQ(FilesUnder(other.string()), FilesUnder(FreshDataFolder())) << "the generator is not deterministic";

    // Simulates a player's edits to the two settings files, then deletes one generated index to
    // check that a rerun restores it.
    WriteFileAtomically((other / "Veyra.ini").string(), "[INIT]\r\nName=Ada\r\nPort= 7000\r\n");
    WriteSetting((other / "Map.dat").string(), "INIT", "LastMap", " 12");
    fs::remove(other / "Grh.dat");
    const DataSetReport again = WriteDataSet(other.string());
    // A rerun must write only the missing Grh.dat and leave both edited files as they are.
    EXPECT_EQ(again.filesWritten, 1); // only the deleted index
    EXPECT_EQ(again.filesKept, 2);
    EXPECT_EQ(GetSetting((other / "Veyra.ini").string(), "INIT", "Name"), "Ada");
    // The value is written with a leading blank, as the client writes numbers, and the test
    // expects it to read back as "12".
    EXPECT_EQ(GetSetting((other / "Map.dat").string(), "INIT", "LastMap"), "12");
    EXPECT_EQ(ReadFileBytes((other / "Grh.dat").string()), ReadFileBytes(FreshDataFolder() + "Grh.dat"));
    fs::remove_all(other);
}

// The build runs the generator into the game folder: what is there is what the generator makes now.
TEST(AssetsFiles, GameFolderHoldsTheCurrentDataSet)
{
    const std::string game = VEYRA_GAME_DIR;
    for (const auto& [name, bytes] : FilesUnder(FreshDataFolder())) {
        // These two hold player settings that a rerun keeps, so they only need to exist.
        if (name == "Veyra.ini" || name == "Map.dat") {
            EXPECT_TRUE(fs::is_regular_file(game + "/" + name)) << name;
            continue;
        }
        // Compared with == inside EXPECT_TRUE, so a failure reports the file name without printing
        // whole files.
        EXPECT_TRUE(ReadFileBytes(game + "/" + name) == bytes) << name << " differs in " << game;
    }
}

} // namespace
} // namespace veyra::assets::test

namespace veyra::assets {
namespace {

TEST(AssetsIcon, PngAtEachPackageSizeShowsTheSamePicture)
{
    // The sizes desktops ask for; each is drawn at that size, not scaled from another.
    for (const int size : {48, 128, 256}) {
        // Each size is produced directly and must decode as a square PNG of exactly that size.
        const std::string png = IconPngBytes(size);
        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"))
            << size;
        ASSERT_EQ(image.size(), QSize(size, size));
        image = image.convertToFormat(QImage::Format_ARGB32);
        // The corner pixel is fully transparent, the centre fully opaque, and its red exceeds its
        // blue by more than 60.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corner, size " << size;
        const QRgb centre = image.pixel(size / 2, size / 2);
        EXPECT_EQ(qAlpha(centre), 255) << size;
        EXPECT_GT(qRed(centre), qBlue(centre) + 60) << "the gold cell in the middle, size " << size;
    }
}

} // namespace
} // namespace veyra::assets
