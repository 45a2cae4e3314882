/*
 * Turns a colour code's two-character parts into numbers, maps the server's action numbers to a
 * character's Grh sets, and empties the map. ClearMap walks every cell row by row, resetting its
 * block, object and layers, and erases any character the cell names through EraseChar, which frees
 * the slot and then takes the mark off the cell the slot records.
 */
#include "world/World.h"

#include "shell/Numbers.h"

namespace veyra {

int ColourCodeText::Part(int k) const
{
    if (k < 1 || k > 4 || !Recolours())
        return 0;
    // Part k starts at character 2(k - 1) from zero: k = 3 reads the fifth and sixth characters.
    const std::string_view part(chars_.data() + 2 * (k - 1), 2);
    return static_cast<int>(RoundHalfEven(ReadNumberLenient(part)));
}

HeadingSet* CharacterSlot::SetForAction(int action)
{
    switch (action) {
    case ActionWalk: return &Walk;
    case ActionPickup: return &Pickup;
    case ActionManip: return &Manip;
    case ActionShoot: return &Shoot;
    case ActionFist: return &Fist;
    case ActionPSI: return &PSI;
    case ActionHit: return &Hit;
    case ActionDie: return &Die;
    case ActionSit: return &Sit;
    case ActionStand: return &Stand;
    default: return nullptr;
    }
}

void EraseChar(World& world, int charIndex)
{
    if (!CharacterTable::Contains(charIndex))
        return;
    // The slot's Pos is left as it was, so TakeCharOffCell still finds the recorded cell.
    world.Chars[charIndex].Active = 0;
    TakeCharOffCell(world, charIndex);
}

void ClearMap(World& world)
{
    for (int y = 1; y <= MapHeight; ++y) {
        for (int x = 1; x <= MapWidth; ++x) {
            MapCell& cell = world.Grid(x, y);
            CellWalk& walk = world.Grid.Walk(x, y);
            walk.Blocked = 0;
            cell.ObjGrh.GrhIndex = 0;
            cell.ObjGrh.ColourCode = ColourCodeText();
            if (walk.CharIndex > 0) {
                EraseChar(world, walk.CharIndex);
                // The character's recorded cell may be another one; this cell is emptied either way.
                walk.CharIndex = 0;
            }
            for (GrhAnim& layer : cell.Layers) {
                layer.GrhIndex = 0;
                layer.ColourCode = ColourCodeText();
            }
        }
    }
}

} // namespace veyra
