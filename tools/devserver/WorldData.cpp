/*
 * Builds a WorldDef from a folder's World.ini, its binary map files and an optional Motd.txt. Each
 * numbered family of sections (MAPn, OBJn, NPCn, MERCHANTn, GROUNDn) is read from 1 up to the
 * first missing number. SectionReader checks each key against a range, so a bad record is logged
 * and dropped while loading goes on. Order matters: WORLD comes first because placed records
 * default to its start cell, maps come before anything placed on them, and objects come before the
 * merchant and ground records that name them. Only a missing World.ini or no loadable map makes
 * LoadWorld fail.
 */
#include "devserver/WorldData.h"

#include "shell/Ini.h"
#include "shell/Numbers.h"

namespace veyra::devserver {
namespace {

// For object and character names, a longer name makes the record bad; map names are cut to this
// length instead.
constexpr std::size_t MaxNameLength = 60;

// The caller keeps at+1 inside bytes. Bytes 0x34,0x12 give 0x1234; bytes 0xFF,0xFF give -1.
std::int16_t ReadLe16(std::string_view bytes, std::size_t at)
{
    const auto lo = static_cast<unsigned char>(bytes[at]);
    const auto hi = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// Writes the low byte first, the inverse of ReadLe16, so -1 becomes 0xFF,0xFF.
void WriteLe16(std::string& out, std::int16_t value)
{
    const auto u = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

// Empty text counts as digits, which lets a missing Colour key through as an empty code.
bool IsDigits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Reads the keys of one section. A missing key gives the default; a key that is present but not a number
// in range makes the record bad, which the caller then drops.
class SectionReader {
public:
    // Only references to doc and log are kept, so both must outlive the reader, as they do in the
    // loaders below.
    SectionReader(const IniDocument& doc, std::string section, const LogFn& log)
        : doc_(doc), section_(std::move(section)), log_(log)
    {
    }

    std::string Text(std::string_view key) const { return doc_.Get(section_, key); }

    // For example, Number("Kind", 0, 0, 255) gives 0 quietly when the key is missing. For
    // "Kind=300" it logs, marks the record bad and still returns 0.
    int Number(std::string_view key, int fallback, int low, int high)
    {
        const std::string text = Text(key);
        if (text.empty())
            return fallback;
        const auto value = StrictInt32(text);
        if (!value || *value < low || *value > high) {
            Bad(key, std::string(key) + "=" + text + " is not a number from " + std::to_string(low) + " to " +
                         std::to_string(high));
            return fallback;
        }
        return *value;
    }

    std::string Name(std::string_view key, const std::string& fallback)
    {
        const std::string text = Text(key);
        if (text.empty())
            return fallback;
        // A name with a comma, for one, is rejected rather than cleaned, so the whole record goes.
        if (!IsSafeFieldText(text) || text.size() > MaxNameLength) {
            Bad(key, std::string(key) + " holds characters a message cannot carry or is too long");
            return fallback;
        }
        return text;
    }

    std::string Colour(std::string_view key)
    {
        std::string text = Text(key);
        // A colour code is at most 16 digits and is kept as text; a missing key gives an empty
        // code without marking the record bad.
        if (!IsDigits(text) || text.size() > 16) {
            Bad(key, std::string(key) + "=" + text + " is not a colour code");
            return {};
        }
        return text;
    }

    // The message names the line of the key (or only the section for a key that is missing).
    void Bad(std::string_view key, const std::string& why)
    {
        // Once false, Ok stays false for this reader. A check made after the keys are read, as in
        // ReadPlace and ReadGround, therefore rejects the record the same way.
        ok_ = false;
        // A line number of 0 or less is left out of the message.
        const int line = key.empty() ? 0 : doc_.LineOf(section_, key);
        if (log_)
            log_("World.ini " + (line > 0 ? "line " + std::to_string(line) + " " : std::string()) + "[" + section_ +
                 "]: " + why);
    }

    bool Ok() const { return ok_; }
    const std::string& Section() const { return section_; }

private:
    const IniDocument& doc_;
    std::string section_;
    const LogFn& log_;
    bool ok_ = true;
};

void Log(const LogFn& log, const std::string& text)
{
    if (log)
        log(text);
}

std::string Dropped(const SectionReader& r)
{
    return "World.ini [" + r.Section() + "]: record dropped";
}

void ReadExits(const IniDocument& doc, MapDef& map, const std::string& section, const LogFn& log)
{
    // Reads Exit1, Exit2 and so on up to the first missing key. A bad value is skipped and reading
    // goes on, but a gap in the numbering ends the list.
    for (int k = 1;; ++k) {
        const std::string key = "Exit" + std::to_string(k);
        const std::string text = doc.Get(section, key);
        if (text.empty())
            break;
        const auto fields = SplitFields(text, ',');
        std::array<int, 5> v{};
        bool ok = fields.size() == 5;
        for (std::size_t i = 0; ok && i < 5; ++i) {
            std::string_view f = fields[i];
            // Blanks around each field are allowed, so "10, 12, 2, 5, 6" reads as 10,12,2,5,6.
            while (!f.empty() && f.front() == ' ')
                f.remove_prefix(1);
            while (!f.empty() && f.back() == ' ')
                f.remove_suffix(1);
            const auto n = ReadInteger(f);
            ok = n.has_value();
            if (ok)
                v[i] = *n;
        }
        ExitDef exit{{v[0], v[1]}, v[2], {v[3], v[4]}};
        // ToMap is not checked here, since an exit may lead to a higher-numbered map not yet read;
        // ReadMaps removes bad exits after its loop.
        if (!ok || !InGrid(exit.at) || !InGrid(exit.to)) {
            Log(log, "World.ini line " + std::to_string(doc.LineOf(section, key)) + " [" + section + "]: " + key + "=" +
                         text + " dropped (expected X,Y,ToMap,ToX,ToY)");
            continue;
        }
        map.exits.push_back(exit);
    }
}

void ReadMaps(const IniDocument& doc, const std::string& folder, WorldDef& world, const LogFn& log)
{
    for (int n = 1;; ++n) {
        const std::string section = "MAP" + std::to_string(n);
        if (!doc.HasSection(section))
            break;
        SectionReader r(doc, section, log);
        MapDef map;
        map.number = n;
        // Map names are cleaned and cut rather than rejected; an empty result becomes "Map 3" for
        // MAP3.
        map.name = CleanText(r.Text("Name"), MaxNameLength);
        if (map.name.empty())
            map.name = "Map " + std::to_string(n);
        // A value of -1 marks a missing key; only a present value is compared with the file's own
        // version below.
        const int version = r.Number("Version", -1, 0, 32767);
        // Music and sound numbers travel in messages whose fields are split at "-": a negative number
        // would shift every field after it.
        map.musicMode = static_cast<std::uint8_t>(r.Number("MusicMode", 0, 0, 255));
        for (int i = 0; i < 3; ++i)
            map.music[i] = static_cast<std::int16_t>(r.Number("Music" + std::to_string(i + 1), 0, 0, 32767));
        map.ambientChance = static_cast<std::int16_t>(r.Number("AmbientChance", 0, 0, 100));
        for (int i = 0; i < 3; ++i)
            map.ambient[i] = static_cast<std::int16_t>(r.Number("Ambient" + std::to_string(i + 1), 0, 0, 32767));
        // A bad INI section is dropped before its map file is opened.
        if (!r.Ok()) {
            Log(log, Dropped(r));
            continue;
        }
        const std::string path = folder + "/Maps/Map" + std::to_string(n) + ".map";
        std::string bytes;
        if (!ReadWholeFile(path, bytes)) {
            Log(log, "map " + std::to_string(n) + " dropped: cannot read " + path);
            continue;
        }
        auto file = ParseMapFile(bytes);
        // ParseMapFile fails only on a size other than MapFileSize, which is why the message
        // reports the size.
        if (!file) {
            Log(log, "map " + std::to_string(n) + " dropped: " + path + " is " + std::to_string(bytes.size()) +
                         " bytes, not " + std::to_string(MapFileSize));
            continue;
        }
        if (file->version < 0) {
            // As for World.ini's Version: a negative number would shift the fields of the map messages.
            Log(log, "map " + std::to_string(n) + " dropped: " + path + " holds version " +
                         std::to_string(file->version) + ", which may not be negative");
            continue;
        }
        map.file = std::move(*file);
        // The file's own header is what clients store and compare, so it wins over the INI.
        if (version >= 0 && version != map.file.version)
            Log(log, "map " + std::to_string(n) + ": World.ini names version " + std::to_string(version) +
                         ", the map file holds " + std::to_string(map.file.version) + "; using the file's");
        // Exits are read only for maps whose file loaded.
        ReadExits(doc, map, section, log);
        world.maps.emplace(n, std::move(map));
    }
    // Exits into maps that did not load lead nowhere.
    for (auto& [number, map] : world.maps) {
        // This runs once every map is in, so exits to higher-numbered maps survive. Each dropped
        // exit is logged with its map.
        std::erase_if(map.exits, [&](const ExitDef& e) {
            if (world.maps.count(e.toMap))
                return false;
            Log(log, "map " + std::to_string(number) + ": exit to missing map " + std::to_string(e.toMap) + " dropped");
            return true;
        });
    }
}

void ReadObjects(const IniDocument& doc, WorldDef& world, const LogFn& log)
{
    for (int n = 1;; ++n) {
        const std::string section = "OBJ" + std::to_string(n);
        if (!doc.HasSection(section))
            break;
        SectionReader r(doc, section, log);
        ObjectDef obj;
        obj.number = n;
        obj.name = r.Name("Name", "Object " + std::to_string(n));
        obj.grh = static_cast<std::int16_t>(r.Number("Grh", 0, 0, 32767));
        obj.colour = r.Colour("Colour");
        obj.kind = static_cast<std::uint8_t>(r.Number("Kind", 0, 0, 255));
        // Value is the unit price that OnBuy and OnSell multiply by the amount.
        obj.value = r.Number("Value", 0, 0, 1000000);
        obj.restoreHp = r.Number("Health", 0, 0, 1000);
        obj.restoreEnergy = r.Number("Energy", 0, 0, 1000);
        obj.restoreStamina = r.Number("Stamina", 0, 0, 1000);
        // Every key is read before this check, so each problem in the section is logged before the
        // record is dropped.
        if (!r.Ok()) {
            Log(log, Dropped(r));
            continue;
        }
        world.objects.emplace(n, std::move(obj));
    }
}

// Map and position of a character record; false when the record cannot be placed.
bool ReadPlace(SectionReader& r, const WorldDef& world, int& map, Cell& at)
{
    // A missing Map, X or Y falls back to the WORLD start, so WORLD must be read first. The map
    // check runs only when no key has failed yet. The result covers every key read through r,
    // Colour included.
    map = r.Number("Map", world.startMap, 1, 32767);
    at.x = r.Number("X", world.start.x, 1, MapWidth);
    at.y = r.Number("Y", world.start.y, 1, MapHeight);
    if (r.Ok() && !world.maps.count(map))
        r.Bad("Map", "map " + std::to_string(map) + " is not loaded");
    return r.Ok();
}

void ReadCharacters(const IniDocument& doc, WorldDef& world, const LogFn& log)
{
    for (int n = 1;; ++n) {
        const std::string section = "NPC" + std::to_string(n);
        if (!doc.HasSection(section))
            break;
        SectionReader r(doc, section, log);
        NpcDef npc;
        npc.name = r.Name("Name", "Wanderer " + std::to_string(n));
        npc.body = static_cast<std::int16_t>(r.Number("Body", 1, 1, 32767));
        npc.colour = r.Colour("Colour");
        // Only 0 or 1 is accepted, and 1 sets wander.
        npc.wander = r.Number("Wander", 0, 0, 1) == 1;
        if (!ReadPlace(r, world, npc.map, npc.at)) {
            Log(log, Dropped(r));
            continue;
        }
        world.npcs.push_back(std::move(npc));
    }
    for (int n = 1;; ++n) {
        const std::string section = "MERCHANT" + std::to_string(n);
        if (!doc.HasSection(section))
            break;
        SectionReader r(doc, section, log);
        MerchantDef m;
        m.name = r.Name("Name", "Merchant " + std::to_string(n));
        m.body = static_cast<std::int16_t>(r.Number("Body", 1, 1, 32767));
        m.colour = r.Colour("Colour");
        if (!ReadPlace(r, world, m.map, m.at)) {
            Log(log, Dropped(r));
            continue;
        }
        // Goods and Amounts are parallel lists. Goods=3,7 with Amounts=5 gives five of object 3
        // and ten of object 7, since 10 is the default for a missing amount.
        const std::string goods = r.Text("Goods");
        const std::string amounts = r.Text("Amounts");
        const auto goodsFields = goods.empty() ? std::vector<std::string_view>{} : SplitFields(goods, ',');
        const auto amountFields = amounts.empty() ? std::vector<std::string_view>{} : SplitFields(amounts, ',');
        for (std::size_t i = 0; i < goodsFields.size(); ++i) {
            const auto obj = StrictInt32(goodsFields[i]);
            const auto amount = i < amountFields.size() ? StrictInt32(amountFields[i]) : std::optional<std::int32_t>(10);
            // A bad entry, meaning an unknown object or an amount outside 0 to 30000, is logged
            // and skipped. Later entries still keep their own positions in Amounts.
            if (!obj || !world.Object(*obj) || !amount || *amount < 0 || *amount > 30000) {
                Log(log, "World.ini line " + std::to_string(doc.LineOf(section, "Goods")) + " [" + section +
                             "]: goods entry " + std::to_string(i + 1) + " dropped");
                continue;
            }
            // The limit is checked only after an entry passes, so skipped entries do not use it
            // up.
            if (m.goods.size() == static_cast<std::size_t>(MaxMerchantGoods)) {
                Log(log, "World.ini [" + section + "]: more than 20 goods; the rest dropped");
                break;
            }
            m.goods.push_back({*obj, *amount});
        }
        // A merchant whose goods all failed is still kept, with an empty stock.
        world.merchants.push_back(std::move(m));
    }
}

void ReadGround(const IniDocument& doc, WorldDef& world, const LogFn& log)
{
    for (int n = 1;; ++n) {
        const std::string section = "GROUND" + std::to_string(n);
        if (!doc.HasSection(section))
            break;
        SectionReader r(doc, section, log);
        GroundDef g;
        // A missing Obj gives 0 without an error. Objects are numbered from 1, so the object check
        // below rejects it.
        g.obj = r.Number("Obj", 0, 1, 32767);
        // A missing Amount means one.
        g.amount = r.Number("Amount", 1, 1, 30000);
        if (r.Ok() && !world.Object(g.obj))
            r.Bad("Obj", "object " + std::to_string(g.obj) + " does not exist");
        if (!ReadPlace(r, world, g.map, g.at)) {
            Log(log, Dropped(r));
            continue;
        }
        world.ground.push_back(g);
    }
}

// Used when Motd.txt is missing or has no line left after cleaning.
std::vector<std::string> DefaultMotd()
{
    return {"Welcome to Veyra!",
            "Walk with Home, Page Up, Page Down, End, Delete and Insert.",
            "Ctrl+G picks up, Ctrl+D drops, Ctrl+S sits down.",
            "Click a merchant to trade. On the arena map, type \\ARENA to challenge another player.",
            "Type \\HELP for the server's commands."};
}

} // namespace

std::optional<MapFileData> ParseMapFile(std::string_view bytes)
{
    // Layout: three little-endian 16-bit header values (overlayEven, overlayOdd, version) and four
    // bytes that are not read. Then comes one 11-byte record per cell: a blocked byte followed by
    // five 16-bit layers.
    if (bytes.size() != MapFileSize)
        return std::nullopt;
    MapFileData map;
    map.overlayEven = ReadLe16(bytes, 0);
    map.overlayOdd = ReadLe16(bytes, 2);
    map.version = ReadLe16(bytes, 4);
    map.cells.resize(static_cast<std::size_t>(MapWidth * MapHeight));
    // Cells start after the 10-byte header.
    std::size_t at = 10;
    for (MapCellData& cell : map.cells) {
        cell.blocked = static_cast<std::uint8_t>(bytes[at]);
        for (int l = 0; l < 5; ++l)
            cell.layers[static_cast<std::size_t>(l)] = ReadLe16(bytes, at + 1 + 2 * static_cast<std::size_t>(l));
        at += 11;
    }
    return map;
}

// Writes the layout ParseMapFile reads, with zeros in the four header bytes it skips. Missing
// cells are written as default MapCellData and extra cells are left out, so the result always
// holds MapWidth*MapHeight records.
std::string SerializeMapFile(const MapFileData& map)
{
    std::string out;
    out.reserve(MapFileSize);
    WriteLe16(out, map.overlayEven);
    WriteLe16(out, map.overlayOdd);
    WriteLe16(out, map.version);
    WriteLe16(out, 0);
    WriteLe16(out, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(MapWidth * MapHeight); ++i) {
        const MapCellData cell = i < map.cells.size() ? map.cells[i] : MapCellData{};
        out.push_back(static_cast<char>(cell.blocked));
        for (std::int16_t layer : cell.layers)
            WriteLe16(out, layer);
    }
    return out;
}

const ObjectDef* WorldDef::Object(int number) const
{
    const auto it = objects.find(number);
    // The pointer points into objects and is null for a number with no object.
    return it == objects.end() ? nullptr : &it->second;
}

const MapDef* WorldDef::Map(int number) const
{
    const auto it = maps.find(number);
    return it == maps.end() ? nullptr : &it->second;
}

std::optional<WorldDef> LoadWorld(const std::string& folder, const LogFn& log, std::string& error)
{
    const std::string iniPath = folder + "/World.ini";
    // Only a missing World.ini or no loadable map fails the load; every other problem is logged,
    // and the record is skipped or given a default.
    if (!FileExists(iniPath, false)) {
        error = "no World.ini in " + folder;
        return std::nullopt;
    }
    const IniDocument doc = IniDocument::Load(iniPath);
    WorldDef world;

    SectionReader w(doc, "WORLD", log);
    world.startMap = w.Number("StartMap", 1, 1, 32767);
    world.start.x = w.Number("StartX", 25, 1, MapWidth);
    world.start.y = w.Number("StartY", 25, 1, MapHeight);
    const char* bodyKeys[4] = {"BodyTerranMale", "BodyTerranFemale", "BodyTrrlMale", "BodyTrrlFemale"};
    // Bodies default to 1 to 4 in key order.
    for (int i = 0; i < 4; ++i)
        world.bodies[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(w.Number(bodyKeys[i], i + 1, 1, 32767));
    world.sndStep = static_cast<std::int16_t>(w.Number("SndStep", 0, 0, 32767));
    world.sndHit = static_cast<std::int16_t>(w.Number("SndHit", 0, 0, 32767));
    world.sndPickUp = static_cast<std::int16_t>(w.Number("SndPickUp", 0, 0, 32767));
    world.sndDrop = static_cast<std::int16_t>(w.Number("SndDrop", 0, 0, 32767));
    world.sndBuy = static_cast<std::int16_t>(w.Number("SndBuy", 0, 0, 32767));
    // From one minute to a week (10080 minutes).
    world.respawnMinutes = w.Number("RespawnMinutes", 10, 1, 7 * 24 * 60);

    ReadMaps(doc, folder, world, log);
    if (world.maps.empty()) {
        error = "World.ini in " + folder + " names no map that could be loaded";
        return std::nullopt;
    }
    // Falls back to the first entry of world.maps; the start cell itself is kept.
    if (!world.maps.count(world.startMap)) {
        Log(log, "StartMap " + std::to_string(world.startMap) + " is not loaded; starting on map " +
                     std::to_string(world.maps.begin()->first));
        world.startMap = world.maps.begin()->first;
    }

    // Objects come before characters and ground because merchant goods and ground records look up
    // their objects.
    ReadObjects(doc, world, log);
    ReadCharacters(doc, world, log);
    ReadGround(doc, world, log);

    if (doc.HasSection("ARENA")) {
        SectionReader a(doc, "ARENA", log);
        // 0, which is also the result of a missing or bad key, means no arena. A map that did not
        // load leaves arenaMap as WorldDef sets it.
        const int map = a.Number("Map", 0, 0, 32767);
        if (map != 0 && !world.maps.count(map))
            Log(log, "World.ini [ARENA]: map " + std::to_string(map) + " is not loaded; no arena");
        else
            world.arenaMap = map;
    }

    std::string motd;
    if (ReadWholeFile(folder + "/Motd.txt", motd)) {
        for (std::string_view line : SplitFields(motd, '\n')) {
            // CleanText drops '\r' along with other control bytes, so CRLF files work. Lines are
            // cut to 200 characters and empty ones are skipped.
            std::string clean = CleanText(line, 200);
            if (!clean.empty())
                world.motd.push_back(std::move(clean));
        }
    }
    if (world.motd.empty())
        world.motd = DefaultMotd();
    return world;
}

} // namespace veyra::devserver
