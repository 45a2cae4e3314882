#pragma once
// The engine's surfaces (the back buffer, one per bitmap sheet, the presented view, the recolour cache)
// and the three primitives that draw one GrhAnim.
#include "world/Surface.h"
#include "world/Types.h"

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace veyra {

struct World;
class GrhTable;

inline constexpr int RecolourCacheSize = 100;
inline constexpr int RecolourSurfaceSide = 200;
inline constexpr int RecolourShades = 15;
inline constexpr int RecolourRamps = 11;

// The pixels x in [Left, Right), y in [Top, Bottom).
struct PixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    static constexpr PixelRect Everything() { return {INT_MIN, INT_MIN, INT_MAX, INT_MAX}; }
    // Whether the w x h rectangle at (x, y) shares a pixel with it.
    constexpr bool Meets(int x, int y, int w, int h) const
    {
        return x < Right && y < Bottom && static_cast<long long>(x) + w > Left && static_cast<long long>(y) + h > Top;
    }
};

struct RecolourCacheEntry {
    std::int16_t GrhIndex = 0; // 0: empty key
    ColourCodeText ColourCode;
    Surface Pixels; // 200 x 200, the recoloured frame at (0, 0)
    OpaqueRuns Runs; // of the recoloured frame, for keyed draws
};

// Where each item of a cell was drawn this frame (view column, view row), both 0 when it was not.
struct DrawnCell {
    std::array<std::int8_t, 3> Column{}; // items: 0 object, 1 character, 2 layer 5
    std::array<std::int8_t, 3> Row{};
};
inline constexpr int DrawnObject = 0;
inline constexpr int DrawnCharacter = 1;
inline constexpr int DrawnLayer5 = 2;

struct Graphics {
    std::string GrhFolder; // the "Path" of Grh.ini made native; begins and ends with '/'
    int LastGrhFile = 0;
    std::vector<Surface> GrhSurfaces; // sheet N is GrhSurfaces[N]; empty when the file was missing
    Surface BackBuffer;               // 950 x 750, never cleared
    // The presented 550 x 350 window of the back buffer: its top-left corner there, as the last PresentView
    // placed it. The window is shown straight from the back buffer, never copied out first.
    int ViewX = 0;
    int ViewY = 0;
    // RecolourTable[s][r]: shade s (0..14) of ramp r (0..10).
    std::array<std::array<std::uint32_t, RecolourRamps>, RecolourShades> RecolourTable{};
    std::array<RecolourCacheEntry, RecolourCacheSize> RecolourCache; // entry n is RecolourCache[n - 1]
    std::uint8_t RecolourNext = 1;
    std::array<DrawnCell, MapWidth * MapHeight> Drawn; // the drawn-position record of the current frame
    std::vector<int> DrawnCells;                       // the cells of Drawn that the frame recorded
    // FrameRuns[g]: the opaque runs of still Grh g's rectangle, made at its first keyed draw. Cleared when
    // the sheets are loaded again.
    std::vector<OpaqueRuns> FrameRuns;
    // While a scene is drawn: the part of the back buffer the view can show. A draw onto the back buffer
    // that lies wholly outside it still steps its animation but copies no pixels.
    PixelRect Shown = PixelRect::Everything();
    bool Started = false;
};

struct GraphicsStart {
    bool Ok = false;
    std::string Message; // for the player, when not Ok
};

// Reads the Grh index and every sheet named by Grh.ini of appFolder (ending with '/'), builds the recolour
// table from Grh 1 and makes the back buffer, the view and the cache. Also points the world's body
// definitions at appFolder's Body.dat. Fails only when the Grh index cannot be read.
GraphicsStart StartGraphics(World& world, Graphics& graphics, const std::string& appFolder);
// StartGraphics in two halves, for a start-up that shows a window in between. The first is the part that
// can fail: the Grh index and the body file. The second makes the back buffer and the view and reads
// Grh.ini, every sheet and the recolour ramps; nothing may be drawn before it has run.
GraphicsStart OpenGraphics(World& world, Graphics& graphics, const std::string& appFolder);
void LoadGraphicsSheets(World& world, Graphics& graphics, const std::string& appFolder);
void ReleaseGraphics(Graphics& graphics);

// Loads sheets 1..LastGrhFile of the folder; a missing file leaves its surface empty.
void LoadGrhBitmaps(Graphics& graphics, const std::string& sheetFolder, int lastGrhFile);
// The ramps: one per pixel row, one shade per pixel column of the top-left 15 x 11 pixels of Grh 1.
void LoadRecolourTable(Graphics& graphics, const GrhTable& table);

// The frame recoloured by the code, at (0, 0) of a cache surface; from the cache when the pair was drawn
// before. The frame must fit a 200 x 200 cache surface and its sheet must hold its rectangle.
const Surface& GetRecolouredSurface(Graphics& graphics, const GrhTable& table, std::int16_t frame,
                                    const ColourCodeText& colourCode);

// Draw one GrhAnim at (x, y) of a surface: black transparent. A graphic is drawn whole or not at all.
void DrawGrh(Graphics& graphics, const GrhTable& table, Surface& dst, GrhAnim& anim, int x, int y, bool centre,
             bool animate);
// The same, opaque.
void CopyGrh(Graphics& graphics, const GrhTable& table, Surface& dst, GrhAnim& anim, int x, int y, bool centre,
             bool animate);
// Opaque into a caller's image (window previews), clipped to the image instead of refused.
void DrawGrhToDC(Graphics& graphics, const GrhTable& table, PixelBuffer dst, GrhAnim& anim, int x, int y,
                 bool centre, bool animate);

} // namespace veyra
