// Movement: steps, turns and sitting, and the map change with its download of the new map, cell by cell
// inside a window of acknowledgements.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>

namespace veyra::devserver {

void Game::OnMove(Session& s, std::string_view body)
{
    if (s.phase != Phase::InWorld || s.sitting)
        return;
    const auto heading = ReadInteger(body);
    if (!heading || *heading < 1 || *heading > 6)
        return;
    Character& c = chars_.at(s.charIndex);
    const Cell target = StepFrom(c.at, *heading);
    if (!CanEnter(c.map, target)) {
        // The client moved on its own copy of the world; put it back where the server has it.
        Send(s, "SUP" + N(c.at.x) + "," + N(c.at.y));
        return;
    }
    MoveCharacter(c, target, *heading, s.conn);
    s.positionDirty = true;
    SendSound(s, world_.sndStep);
    if (const ExitDef* exit = ExitAt(c.map, target))
        ChangeMap(s, exit->toMap, exit->to);
}

void Game::OnPositionRequest(Session& s, std::string_view)
{
    if (s.phase != Phase::InWorld)
        return;
    const Character& c = chars_.at(s.charIndex);
    Send(s, "SUP" + N(c.at.x) + "," + N(c.at.y));
}

void Game::OnSit(Session& s, std::string_view)
{
    if (s.phase != Phase::InWorld)
        return;
    const Character& c = chars_.at(s.charIndex);
    s.sitting = !s.sitting;
    ToMapViewers(c.map, "SCA" + N(c.index) + (s.sitting ? ",9" : ",10"));
    Send(s, s.sitting ? "SLK1" : "SLK0");
}

void Game::OnTurnLeft(Session& s, std::string_view)
{
    Turn(s, -1);
}

void Game::OnTurnRight(Session& s, std::string_view)
{
    Turn(s, 1);
}

void Game::Turn(Session& s, int delta)
{
    if (s.phase != Phase::InWorld)
        return;
    Character& c = chars_.at(s.charIndex);
    c.heading = (c.heading - 1 + delta + 6) % 6 + 1;
    ToMapViewers(c.map, "CHC" + N(c.index) + "," + N(c.body) + "," + c.colour + "," + N(c.heading));
}

void Game::BeginMapChange(Session& s)
{
    const Character& c = chars_.at(s.charIndex);
    s.phase = Phase::Loading;
    s.mapText = N(c.map);
    s.merchant.reset();
    Send(s, "SCM" + s.mapText + "," + N(MapOf(c.map).def->file.version));
}

void Game::OnRequestMap(Session& s, std::string_view body)
{
    if (s.phase != Phase::Loading || body != s.mapText)
        return;
    const MapFileData& file = MapOf(chars_.at(s.charIndex).map).def->file;
    s.phase = Phase::Downloading;
    s.cellsSent = 0;
    s.cellsAcked = 0;
    // The client takes an overlay of 0 or less as none; a minus sign would shift the fields split at "-".
    const auto overlay = [](std::int16_t grh) { return N(std::max<int>(grh, 0)); };
    Send(s, "SMT" + N(file.version) + "-" + overlay(file.overlayEven) + "-" + overlay(file.overlayOdd));
    SendCells(s);
}

void Game::SendCells(Session& s)
{
    const MapFileData& file = MapOf(chars_.at(s.charIndex).map).def->file;
    constexpr int total = MapWidth * MapHeight;
    while (s.cellsSent < total && s.cellsSent - s.cellsAcked < DownloadWindow) {
        const Cell cell{s.cellsSent % MapWidth + 1, s.cellsSent / MapWidth + 1};
        const MapCellData& data = file.At(cell);
        std::string text = "CMT" + N(cell.x) + "," + N(cell.y) + "," + N(data.blocked);
        // Layers left out stay empty: the client cleared the grid when the header arrived.
        for (int l = 0; l < 5; ++l)
            if (data.layers[static_cast<std::size_t>(l)] != 0)
                text += "," + N(l + 1) + N(data.layers[static_cast<std::size_t>(l)]);
        Send(s, std::move(text));
        ++s.cellsSent;
    }
}

void Game::OnCellReceived(Session& s, std::string_view)
{
    if (s.phase != Phase::Downloading || s.cellsAcked >= s.cellsSent)
        return;
    ++s.cellsAcked;
    SendCells(s);
    if (s.cellsAcked == MapWidth * MapHeight) {
        s.phase = Phase::Loading;
        Send(s, "EMT" + s.mapText);
    }
}

void Game::OnMapLoaded(Session& s, std::string_view)
{
    if (s.phase != Phase::Loading)
        return;
    SendArrival(s);
}

void Game::SendArrival(Session& s)
{
    const Character& self = chars_.at(s.charIndex);
    const MapState& m = MapOf(self.map);
    const MapDef& def = *m.def;
    // Loading the map wiped objects and characters on the client. Objects may come back at once; the
    // character messages must wait for "DSM", as the client drops them during a map change.
    Send(s, "SMN" + def.name);
    Send(s, "SSP" + N(self.at.x) + "," + N(self.at.y));
    for (int y = 1; y <= MapHeight; ++y)
        for (int x = 1; x <= MapWidth; ++x) {
            const GroundItem& g = m.ground[CellIndex({x, y})];
            if (g.obj == 0)
                continue;
            const ObjectDef* obj = world_.Object(g.obj);
            Send(s, "MOB" + N(obj->grh) + "," + obj->colour + "," + N(x) + "," + N(y));
        }
    Send(s, "SMG" + N(def.musicMode) + "-" + N(def.music[0]) + "-" + N(def.music[1]) + "-" + N(def.music[2]));
    Send(s, "SWG" + N(def.ambientChance) + "-" + N(def.ambient[0]) + "-" + N(def.ambient[1]) + "-" +
                N(def.ambient[2]));
    Send(s, "DSM");
    s.phase = Phase::InWorld;
    for (const auto& [index, c] : chars_)
        if (c.map == self.map)
            Send(s, MakeCharMessage(c));
    Send(s, "SUC" + N(self.index));
    // A character is made standing: those sitting, the arriving player too, are shown so.
    for (const auto& [index, c] : chars_) {
        if (c.map != self.map || c.kind != Kind::Player)
            continue;
        if (const auto other = sessions_.find(c.conn); other != sessions_.end() && other->second.sitting)
            Send(s, "SCA" + N(index) + ",9");
    }
}

void Game::ChangeMap(Session& s, int toMap, Cell to)
{
    Character& c = chars_.at(s.charIndex);
    const int fromMap = c.map;
    const Cell from = c.at;
    Remove(c);
    const auto free = CanEnter(toMap, to) ? std::optional<Cell>(to) : FindFreeCell(toMap, to);
    if (!free) {
        Place(c, fromMap, from);
        Notice(s, "The way is crowded; try again in a moment.", RefusalColour.r, RefusalColour.g, RefusalColour.b);
        return;
    }
    Place(c, toMap, *free);
    // A map change is written at once: the position inside a map may lag a few seconds, the map may not.
    SaveAccount(s);
    BeginMapChange(s);
}

} // namespace veyra::devserver
