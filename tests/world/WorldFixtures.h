#pragma once
// Small game folders written by the tests: Grh.ini, Grh.dat, Body.dat and bitmap sheets in a fresh
// temporary folder, and the helpers to read pixels back.
#include "world/Graphics.h"
#include "world/Surface.h"
#include "world/World.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace veyra::test {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veyra-world-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // With a trailing '/'.
    std::string Path() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian 16-bit numbers, as Grh.dat and the map files hold them.
inline std::string Words(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// The records of a Grh.dat after its 10-byte header.
class GrhDat {
public:
    GrhDat& Still(int grh, int file, int x, int y, int w, int h)
    {
        body_ += Words({grh, 1, file, x, y, w, h});
        return *this;
    }
    GrhDat& Anim(int grh, std::initializer_list<int> frames, int speed)
    {
        body_ += Words({grh, static_cast<int>(frames.size())});
        for (int f : frames)
            body_ += Words({f});
        body_ += Words({speed});
        return *this;
    }
    GrhDat& Raw(std::initializer_list<int> values)
    {
        body_ += Words(values);
        return *this;
    }
    // The whole file, terminated by a 0 unless asked not to.
    std::string Bytes(bool terminate = true) const { return Words({0, 0, 0, 0, 0}) + body_ + (terminate ? Words({0}) : ""); }

private:
    std::string body_;
};

inline Surface SolidSurface(int w, int h, std::uint32_t colour)
{
    Surface s;
    s.Allocate(w, h);
    for (auto& p : s.Pixels)
        p = colour;
    return s;
}

inline void SaveBmp(const Surface& s, const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(s.Width, s.Height, QImage::Format_RGB32);
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x)
            image.setPixel(x, y, 0xFF000000u | s.At(x, y));
    image.save(QString::fromStdString(path), "BMP");
}

// Ramp r (0..10), shade s (0..14): distinct, never black.
inline std::uint32_t RampColour(int ramp, int shade)
{
    return 0x00100000u * static_cast<std::uint32_t>(ramp + 1) + 0x00000100u * static_cast<std::uint32_t>(shade * 16 + 8) + 0x40u;
}

// A game folder: sheets in "Graphics", Grh 1 holding the ramps (sheet 1).
class GameFolder {
public:
    GameFolder()
    {
        Surface ramps = SolidSurface(15, 11, 0);
        for (int r = 0; r < 11; ++r)
            for (int s = 0; s < 15; ++s)
                ramps.Row(r)[s] = RampColour(r, s);
        Sheet(1, ramps);
        grh.Still(1, 1, 0, 0, 15, 11);
    }

    void Sheet(int n, const Surface& s)
    {
        SaveBmp(s, folder.Path() + "Graphics/Grh" + std::to_string(n) + ".bmp");
        if (n > lastGrhFile)
            lastGrhFile = n;
    }
    void Body(const std::string& text) { WriteBytes(folder.Path() + "Body.dat", text); }
    // Writes Grh.ini and Grh.dat.
    void Write(int lastGrh, bool terminate = true)
    {
        WriteBytes(folder.Path() + "Grh.ini", "[INIT]\r\nPath=\\Graphics\\\r\nLastGrh=" + std::to_string(lastGrh) +
                                                   "\r\nLastGrhFile=" + std::to_string(lastGrhFile) + "\r\n");
        WriteBytes(folder.Path() + "Grh.dat", grh.Bytes(terminate));
    }
    std::string Path() const { return folder.Path(); }

    TempFolder folder;
    GrhDat grh;
    int lastGrhFile = 0;
};

// A started engine on a game folder.
struct Engine {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::unique_ptr<Graphics> graphics = std::make_unique<Graphics>();
    GraphicsStart start;

    explicit Engine(const GameFolder& game) { start = StartGraphics(*world, *graphics, game.Path()); }
    Surface& Back() { return graphics->BackBuffer; }
};

// Counts the pixels of a surface inside a rectangle that equal a colour.
inline int CountColour(const Surface& s, std::uint32_t colour, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    if (x1 < 0)
        x1 = s.Width;
    if (y1 < 0)
        y1 = s.Height;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += s.At(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace veyra::test
