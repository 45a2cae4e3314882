#include "net/WorldMessages.h"

#include "audio/Music.h"
#include "audio/Sound.h"
#include "net/Commands.h"
#include "net/Framing.h"
#include "net/MapTransfer.h"
#include "shell/Folders.h"
#include "shell/Numbers.h"
#include "world/Body.h"
#include "world/GrhTable.h"
#include "world/MapFile.h"
#include "world/Movement.h"
#include "world/World.h"

#include <optional>

// Every field is checked before anything is changed: a message with an index, a cell or an integer
// field that does not hold is dropped whole, so no table is ever written with a value that came in bad.

namespace veyra {
namespace {

constexpr char Comma = ',';
constexpr char Dash = '-';

// A field of the kind "integer": the whole text must be a number.
VEYRA_ALWAYS_INLINE std::optional<std::int16_t> IntegerField(const MessageFields& fields, int n)
{
    return StrictInt16(fields(n));
}

// A field of the kind "number": its leading number, 0 when there is none; nothing when that does not fit.
VEYRA_ALWAYS_INLINE std::optional<std::int16_t> NumberField(const MessageFields& fields, int n)
{
    return LeadingInt16(fields(n));
}

VEYRA_ALWAYS_INLINE std::optional<std::uint8_t> ByteNumberField(const MessageFields& fields, int n)
{
    return LeadingByte(fields(n));
}

VEYRA_ALWAYS_INLINE std::optional<int> CharIndex(std::optional<std::int16_t> index)
{
    if (index && CharacterTable::Contains(*index))
        return *index;
    return std::nullopt;
}

bool InGrid(std::optional<std::int16_t> x, std::optional<std::int16_t> y)
{
    return x && y && WorldGrid::Contains(*x, *y);
}

void Send(ProtocolContext& context, const std::string& message)
{
    if (context.connection != nullptr)
        SendData(*context.connection, message);
}

} // namespace

void HandleSetUserCharacter(ProtocolContext& context, std::string_view body)
{
    const auto index = CharIndex(LeadingInt16(body));
    if (!index || context.world == nullptr)
        return;
    World& world = *context.world;
    world.UserCharIndex = static_cast<std::int16_t>(*index);
    world.UserX = world.Chars[*index].Pos.X;
    world.UserY = world.Chars[*index].Pos.Y;
}

void HandleSetUserPosition(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    const auto x = IntegerField(fields, 1);
    const auto y = IntegerField(fields, 2);
    if (!InGrid(x, y) || context.world == nullptr)
        return;
    context.world->UserX = *x;
    context.world->UserY = *y;
}

void HandlePlaceUser(ProtocolContext& context, std::string_view body)
{
    const NumberFields<2> fields(body, Comma);
    const auto x = fields.Strict16(1);
    const auto y = fields.Strict16(2);
    if (!InGrid(x, y) || context.world == nullptr)
        return;
    World& world = *context.world;
    world.UserX = *x;
    world.UserY = *y;
    // The user's figure leaves the cell its slot stands on, which "SSP" or a walk may have made another
    // cell than the view centre; before "SUC" there is no figure to place.
    if (CharacterTable::Contains(world.UserCharIndex)) {
        TakeCharOffCell(world, world.UserCharIndex);
        world.Grid.Walk(*x, *y).CharIndex = world.UserCharIndex;
        world.Chars[world.UserCharIndex].Pos = {*x, *y};
    }
}

void HandleChangeMap(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    const std::string_view mapText = fields(1);
    if (!IsMapNumberText(mapText) || context.world == nullptr || context.settings == nullptr)
        return;
    const double version = RoundHalfEven(ReadNumberLenient(fields(2)));
    if (context.inGame != nullptr)
        *context.inGame = false;
    if (context.protocol != nullptr)
        context.protocol->ChangingMap = true;

    // One file is checked and loaded: the one named by the map number's value, so "007" and "7" are the
    // same map; the player's downloaded copy comes before one shared with the game's data. A copy that
    // cannot be loaded is asked for again, under the text as sent, and stored with the downloads.
    const std::optional<std::int16_t> mapNum = MapNumberOf(mapText);
    const Settings& settings = *context.settings;
    const std::string folder =
        mapNum ? FolderOfCopyToRead(settings.MapsFolder, settings.SharedMapsFolder, MapPath({}, *mapNum))
               : settings.MapsFolder;
    const std::optional<std::int16_t> stored =
        mapNum ? StoredMapVersionOf(MapPath(folder, *mapNum)) : std::optional<std::int16_t>();
    if (stored && *stored == version && LoadMap(*context.world, folder, *mapNum) == MapLoad::Loaded) {
        Send(context, MapLoadedCommand());
        return;
    }
    Send(context, MapRequestCommand(mapText));
}

void HandleMapTransferStart(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Dash);
    const auto version = NumberField(fields, 1);
    const auto overlayEven = NumberField(fields, 2);
    const auto overlayOdd = NumberField(fields, 3);
    if (!version || !overlayEven || !overlayOdd || context.world == nullptr)
        return;
    World& world = *context.world;
    world.MapVersion = *version;
    world.MapOverlayEven.GrhIndex = *overlayEven;
    world.MapOverlayOdd.GrhIndex = *overlayOdd;
    ClearMap(world);
    if (context.ui != nullptr)
        context.ui->SetDownloadLabelVisible(true);
}

void HandleMapCell(ProtocolContext& context, std::string_view body)
{
    if (context.world == nullptr)
        return;
    const bool changingMap = context.protocol != nullptr && context.protocol->ChangingMap;
    const ReceivedCell cell = ReceiveMapCell(*context.world, body, changingMap);
    if (!cell.Progress.empty() && context.ui != nullptr)
        context.ui->SetDownloadLabelText(std::string(cell.Progress));
    // Every cell is acknowledged, a dropped one too: the server paces the download by these answers, and
    // one left unanswered would leave the map change hanging.
    Send(context, MapCellReceivedCommand());
}

void HandleMapTransferEnd(ProtocolContext& context, std::string_view body)
{
    const auto mapNum = LeadingInt16(body);
    if (!mapNum || context.world == nullptr || context.settings == nullptr)
        return;
    Settings& settings = *context.settings;
    const bool stored =
        EndMapDownload(*context.world, settings.MapsFolder, context.appFolder + "Map.dat", *mapNum, settings.LastMap);
    if (context.ui != nullptr) {
        context.ui->SetDownloadLabelVisible(false);
        if (!stored)
            context.ui->AppendChatLine(MapNotSavedText, 255, 200, 0, true);
    }
    Send(context, MapLoadedCommand());
}

void HandleDoneSwitchingMap(ProtocolContext& context, std::string_view)
{
    if (context.protocol != nullptr)
        context.protocol->ChangingMap = false;
    if (context.inGame != nullptr)
        *context.inGame = true;
}

void HandleMapName(ProtocolContext& context, std::string_view body)
{
    // The whole body is the name, separators included.
    context.protocol->MapName.assign(body);
    if (context.ui != nullptr)
        context.ui->SetMapName(context.protocol->MapName);
}

void HandleMakeCharacter(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    const auto x = IntegerField(fields, 1);
    const auto y = IntegerField(fields, 2);
    const auto index = CharIndex(IntegerField(fields, 3));
    const auto bodyNum = IntegerField(fields, 4);
    const auto heading = ByteNumberField(fields, 6);
    if (!InGrid(x, y) || !index || !bodyNum || !heading || context.world == nullptr)
        return;
    MakeChar(*context.world, *x, *y, *index, *bodyNum, fields(5), ActionWalk, *heading);
}

void HandleEraseCharacter(ProtocolContext& context, std::string_view body)
{
    const auto index = CharIndex(LeadingInt16(body));
    if (!index || context.world == nullptr)
        return;
    EraseChar(*context.world, *index);
}

namespace {

// What "MOC" does with its numbers once read. A field that did not hold comes as a value every check here
// refuses: index 0, heading -1, a cell of 0.
VEYRA_ALWAYS_INLINE void MoveCharacter(ProtocolContext& context, int index, int heading, int x, int y)
{
    if (!CharacterTable::Contains(index) || heading < 0 || heading > 255 || !WorldGrid::Contains(x, y) ||
        context.world == nullptr)
        return;
    World& world = *context.world;
    // A slot that was never made stands on no cell and has nothing to move.
    const WorldPos from = world.Chars[index].Pos;
    if (!WorldGrid::Contains(from.X, from.Y))
        return;
    world.Chars[index].Heading = static_cast<std::uint8_t>(heading);
    MoveCharTo(world, index, x, y);
}

VEYRA_ALWAYS_INLINE void CharacterAction(ProtocolContext& context, int index, int action)
{
    if (!CharacterTable::Contains(index) || action < 0 || action > 255 || context.world == nullptr)
        return;
    SetCharAction(*context.world, index, static_cast<std::uint8_t>(action));
}

} // namespace

// The two busiest messages: nearly always plain numbers, which are taken at once and handled as plain
// integers; a result held in an optional would go through memory and stall the next read of it. Any
// other text is read field by field into the same integers.
void HandleMoveCharacter(ProtocolContext& context, std::string_view body)
{
    std::array<std::uint16_t, 4> plain{};
    if (PlainShortFields(body, Comma, plain)) {
        // At most four digits each: an index below 10000, a cell or a heading that fits 16 bits.
        MoveCharacter(context, plain[0], plain[1], plain[2], plain[3]);
        return;
    }
    const NumberFields<4> fields(body, Comma);
    const auto index = CharIndex(fields.Leading16(1));
    const auto heading = fields.LeadingByte(2);
    const auto x = fields.Strict16(3);
    const auto y = fields.Strict16(4);
    MoveCharacter(context, index.value_or(0), heading ? int{*heading} : -1, x.value_or(0), y.value_or(0));
}

void HandleChangeCharacter(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    const auto index = CharIndex(NumberField(fields, 1));
    const auto bodyNum = NumberField(fields, 2);
    const auto heading = ByteNumberField(fields, 4);
    if (!index || !bodyNum || !heading || context.world == nullptr)
        return;
    SetCharBody(*context.world, *index, *bodyNum, fields(3));
    context.world->Chars[*index].Heading = *heading;
}

void HandleCharacterAction(ProtocolContext& context, std::string_view body)
{
    std::array<std::uint16_t, 2> plain{};
    if (PlainShortFields(body, Comma, plain)) {
        CharacterAction(context, plain[0], plain[1]);
        return;
    }
    const NumberFields<2> fields(body, Comma);
    const auto index = CharIndex(fields.Leading16(1));
    const auto action = fields.LeadingByte(2);
    CharacterAction(context, index.value_or(0), action ? int{*action} : -1);
}

void HandleMakeObject(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Comma);
    const auto grh = NumberField(fields, 1);
    const auto x = NumberField(fields, 3);
    const auto y = NumberField(fields, 4);
    if (!grh || !InGrid(x, y) || context.world == nullptr)
        return;
    World& world = *context.world;
    GrhAnim& object = world.Grid(*x, *y).ObjGrh;
    InitGrhAnim(object, world.Grh, *grh, ColourCodeText(fields(2)), 1);
}

void HandleEraseObject(ProtocolContext& context, std::string_view body)
{
    const NumberFields<2> fields(body, Comma);
    const auto x = fields.Leading16(1);
    const auto y = fields.Leading16(2);
    if (!InGrid(x, y) || context.world == nullptr)
        return;
    GrhAnim& object = context.world->Grid(*x, *y).ObjGrh;
    object.GrhIndex = 0;
    object.ColourCode = ColourCodeText();
}

void HandleMusic(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Dash);
    const auto mode = ByteNumberField(fields, 1);
    const auto first = NumberField(fields, 2);
    const auto second = NumberField(fields, 3);
    const auto third = NumberField(fields, 4);
    if (!mode || !first || !second || !third || context.audio == nullptr || context.settings == nullptr)
        return;
    SetMusic(*context.audio, *context.settings, *mode, *first, *second, *third);
}

void HandleAmbientSounds(ProtocolContext& context, std::string_view body)
{
    const MessageFields fields(body, Dash);
    const auto chance = NumberField(fields, 1);
    const auto first = NumberField(fields, 2);
    const auto second = NumberField(fields, 3);
    const auto third = NumberField(fields, 4);
    if (!chance || !first || !second || !third || context.audio == nullptr)
        return;
    SetAmbientSounds(*context.audio, *chance, *first, *second, *third);
}

void HandlePlayWave(ProtocolContext& context, std::string_view body)
{
    const auto number = LeadingInt32(body);
    if (!number || context.audio == nullptr || context.settings == nullptr)
        return;
    PlaySoundNumber(*context.audio, *context.settings, *number);
}

} // namespace veyra
