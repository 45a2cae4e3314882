/*
 * Wire parsing helpers for the server, plus the geometry of its hex grid. MessageSplitter keeps
 * each connection's leftover bytes between arrivals. Handlers such as OnBuy then cut each message
 * with SplitFields and read its numbers with ReadInteger. CleanText and IsSafeFieldText filter
 * text before it goes into messages.
 */
#include "devserver/Protocol.h"

#include <algorithm>
#include <cstdlib>

namespace veyra::devserver {

// For example, pending "ab" plus bytes "c", terminator, "de" yields the message "abc" and leaves
// "de" pending. On false, messages completed earlier in the same arrival are already in out.
bool MessageSplitter::Feed(std::string_view bytes, std::vector<std::string>& out)
{
    // The limit applies to the text before a terminator however the stream was cut into arrivals, and
    // it is checked before anything is appended, so a flood never grows the buffer past it.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find(MessageTerminator, start);
        const std::size_t stop = end == std::string_view::npos ? bytes.size() : end;
        if (pending_.size() + (stop - start) > MaxPendingInput)
            return false;
        if (end == std::string_view::npos)
            break;
        if (pending_.empty()) {
            out.emplace_back(bytes.substr(start, end - start));
        } else {
            pending_.append(bytes.substr(start, end - start));
            // The clear follows the move because a moved-from string is left in an unspecified
            // state.
            out.push_back(std::move(pending_));
            pending_.clear();
        }
        start = end + 1;
    }
    pending_.append(bytes.substr(start));
    return true;
}

// The views point into text, which must outlive them. "a,,b" gives "a", "", "b", and a trailing
// separator gives a trailing empty field.
std::vector<std::string_view> SplitFields(std::string_view text, char sep)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(sep, start);
        if (end == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::optional<int> ReadInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // At most nine digits keeps the value at or below 999999999, so the loop cannot overflow int.
    // "-" alone and "+5" are rejected.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::string CleanText(std::string_view text, std::size_t maxLength)
{
    std::string out;
    out.reserve(std::min(text.size(), maxLength));
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Only bytes 32 to 125 are kept, so '~', DEL and every byte of non-ASCII UTF-8 text are
        // removed. Dropped bytes do not count toward maxLength.
        if (c < 32 || c > 125)
            continue;
        if (out.size() == maxLength)
            break;
        out.push_back(ch);
    }
    return out;
}

bool IsSafeFieldText(std::string_view text)
{
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 125 || ch == ',' || ch == '~')
            return false;
    }
    return true;
}

bool InGrid(Cell c)
{
    return c.x >= 1 && c.x <= MapWidth && c.y >= 1 && c.y <= MapHeight;
}

bool InLegalBand(Cell c)
{
    return c.x >= LegalMinX && c.x <= LegalMaxX && c.y >= LegalMinY && c.y <= LegalMaxY;
}

Cell StepFrom(Cell c, int heading)
{
    // From odd column (3,5), heading 2 gives (4,4); from even column (4,5), it gives (5,5).
    const bool odd = (c.x & 1) != 0;
    switch (heading) {
    case 1: return {c.x, c.y - 1};
    case 2: return odd ? Cell{c.x + 1, c.y - 1} : Cell{c.x + 1, c.y};
    case 3: return odd ? Cell{c.x + 1, c.y} : Cell{c.x + 1, c.y + 1};
    case 4: return {c.x, c.y + 1};
    case 5: return odd ? Cell{c.x - 1, c.y} : Cell{c.x - 1, c.y + 1};
    case 6: return odd ? Cell{c.x - 1, c.y - 1} : Cell{c.x - 1, c.y};
    default: return c;
    }
}

int HexDistance(Cell a, Cell b)
{
    // Axial coordinates of the layout where even columns sit half a cell lower.
    const auto axialRow = [](Cell c) { return c.y - (c.x + (c.x & 1)) / 2; };
    const int dq = b.x - a.x;
    const int dr = axialRow(b) - axialRow(a);
    // For example, (2,1) to (3,1): the axial rows are 0 and -1, so dq is 1 and dr is -1, giving
    // (1+1+0)/2 = 1 step. That is the same cell StepFrom gives for heading 2.
    return (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2;
}

} // namespace veyra::devserver
