#pragma once
// The server's own reading and writing of the wire: messages end with the character code 1, fields are
// split at one separator character, numbers are plain decimal text. Kept apart from the client's protocol
// code on purpose, so that a mistake on one side shows up as a failure on the other.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veyra::devserver {

inline constexpr char MessageTerminator = '\x01';

// A client never sends more than 299 characters before the terminator; anything longer is not a command
// of a real client and is ignored.
inline constexpr std::size_t MaxCommandLength = 299;

// Unterminated input a connection may keep waiting; a peer that sends more is dropped.
inline constexpr std::size_t MaxPendingInput = 64 * 1024;

// Cuts a byte stream into messages at the terminator; the bytes after the last terminator wait for the
// next arrival.
class MessageSplitter {
public:
    // Appends every completed message to out. Returns false when more than MaxPendingInput characters
    // came without a terminator; the connection must then be dropped.
    bool Feed(std::string_view bytes, std::vector<std::string>& out);
    std::size_t Pending() const { return pending_.size(); }

private:
    std::string pending_;
};

// Every field of the text split at sep; an empty text gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view text, char sep);

// A whole field of digits with an optional leading minus sign (at most nine digits): no blanks, no
// fraction. Commands write their numbers this way.
std::optional<int> ReadInteger(std::string_view text);

// The text with everything a message could not carry removed: control characters, characters above 125
// and '~' (the separator of chat lines) become nothing, and the result is cut to maxLength.
std::string CleanText(std::string_view text, std::size_t maxLength);

// Names, colour codes and other texts that travel inside comma-, dash- or tilde-separated messages.
bool IsSafeFieldText(std::string_view text);

// Hex grid of 50 columns by 51 rows, odd columns half a cell higher than even ones.
inline constexpr int MapWidth = 50;
inline constexpr int MapHeight = 51;
inline constexpr int LegalMinX = 6;
inline constexpr int LegalMaxX = 45;
inline constexpr int LegalMinY = 4;
inline constexpr int LegalMaxY = 47;

struct Cell {
    int x = 0;
    int y = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

bool InGrid(Cell c);
// Characters may only be moved into this band: the client refuses any move outside it.
bool InLegalBand(Cell c);
// The neighbour in heading 1 (north) to 6 (north-west), clockwise; the cell itself for other headings.
Cell StepFrom(Cell c, int heading);
// Steps between two cells.
int HexDistance(Cell a, Cell b);

} // namespace veyra::devserver
