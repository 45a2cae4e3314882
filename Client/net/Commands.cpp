/*
 * Builds each outgoing message as a string: a fixed code, then fields joined by commas, with
 * numbers written by std::to_string. Nothing here sends; the caller hands the result to SendData.
 * The chat helpers decide which typed lines stay local and which get the talk prefix.
 */
#include "net/Commands.h"

#include <charconv>
#include <cmath>

namespace veyra {
namespace {

// Commas go only between fields, never between the code and the first field: Join("DRP", {"3",
// "10"}) gives "DRP3,10".
std::string Join(std::string_view code, std::initializer_list<std::string_view> fields)
{
    std::string text(code);
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first)
            text.push_back(',');
        text.append(field);
        first = false;
    }
    return text;
}

std::string Num(long long value)
{
    return std::to_string(value);
}

std::string Version(int major, int minor, int revision)
{
    return Num(major) + "." + Num(minor) + "." + Num(revision);
}

// Zero (including negative zero), infinities and NaN all become "0".
std::string ShortestDecimal(double value)
{
    if (value == 0 || !std::isfinite(value))
        return "0";
    // The 400 characters hold the longest fixed form of any finite double, about 310 digits.
    char buffer[400];
    // Fixed notation never writes an exponent. Without a precision, to_chars writes the shortest
    // digits that read back to the same double, so 2.5 gives "2.5" and 3.0 gives "3".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string LoginCommand(std::string_view name, std::string_view password, int major, int minor, int revision)
{
    // The code's trailing blank is kept, so the name follows it directly: "(TGH29
    // name,pass,1.2.3".
    return Join("(TGH29 ", {name, password, Version(major, minor, revision)});
}

std::string NewCharacterCommand(std::string_view name, std::string_view password, int bodyNumber,
                                std::string_view appearanceCode, int major, int minor, int revision)
{
    return Join("(NTGH29 ", {name, password, Num(bodyNumber), appearanceCode, Version(major, minor, revision)});
}

std::string DescriptionCommand(std::string_view description)
{
    return Join(DescriptionCode, {description});
}

// The heading follows the code with no separator: heading 4 gives "MOV4".
std::string MoveCommand(int heading) { return "MOV" + Num(heading); }
std::string PositionRequestCommand() { return "RPU"; }
std::string MapLoadedCommand() { return "DLM"; }
std::string MapRequestCommand(std::string_view mapNumberAsSent) { return Join("RMU", {mapNumberAsSent}); }
std::string MapCellReceivedCommand() { return "RNT"; }
std::string LeftClickCommand(int column, int row) { return Join("LCK", {Num(column), Num(row)}); }

std::string GetCommand() { return "GET"; }
std::string AttackCommand() { return "ATT"; }
std::string SitCommand() { return "SIT"; }
std::string TurnLeftCommand() { return "<"; }
std::string TurnRightCommand() { return ">"; }

std::string UseCommand(int slot) { return "USE" + Num(slot); }
std::string DropCommand(int slot, int amount) { return Join("DRP", {Num(slot), Num(amount)}); }
// Same message as the integer overload; only the amount's text differs.
std::string DropCommand(int slot, double amount) { return Join("DRP", {Num(slot), ShortestDecimal(amount)}); }
std::string MoveItemUpCommand(int slot) { return "MIU" + Num(slot); }
std::string MoveItemDownCommand(int slot) { return "MID" + Num(slot); }
std::string ViewObjectCommand(int objectNumber) { return "VOB" + Num(objectNumber); }

std::string QuickUseCommand(int quick1, int quick2, int quick3, int quick4)
{
    return Join("QUO", {Num(quick1), Num(quick2), Num(quick3), Num(quick4)});
}

std::string RequestStatsCommand() { return "RQS"; }
std::string StatsCommand() { return "\\STATS"; }
std::string WhoCommand() { return "\\WHO"; }

// Only ASCII letters are upper-cased before comparing, so "\fps" and "\Fps" match, while "\FPS "
// and " \FPS" fail on length.
bool IsLocalFpsCommand(std::string_view line)
{
    constexpr std::string_view fps = "\\FPS";
    if (line.size() != fps.size())
        return false;
    for (std::size_t i = 0; i < fps.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != fps[i])
            return false;
    }
    return true;
}

std::string ChatLineCommand(std::string_view line)
{
    // A line starting with any of these five characters is sent as typed; any other line becomes
    // ";" followed by the line, so "hi" gives ";hi".
    if (!line.empty() && std::string_view("\\'-/:").find(line.front()) != std::string_view::npos)
        return std::string(line);
    return Join(";", {line});
}

std::string BuyCommand(int goodsAmount, int entry, int amount)
{
    return Join("BOB", {Num(goodsAmount), Num(entry), Num(amount)});
}

std::string SellCommand(int entry, int amount) { return Join("SOB", {Num(entry), Num(amount)}); }
std::string ViewMerchantObjectCommand(int objectNumber) { return "(VO " + Num(objectNumber); }
std::string MerchantUseCommand(int entry) { return "(USE " + Num(entry); }
std::string ChallengeCommand(int position) { return "(CU " + Num(position); }

} // namespace veyra
