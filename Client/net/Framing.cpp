#include "net/Framing.h"

#include <bit>
#include <cstring>

namespace veyra {

namespace {

// Keeps an unterminated tail for the next arrival, or starts discarding when it has grown too long.
void KeepTail(ReceiveBuffer& buffer, std::string_view tail)
{
    if (tail.empty() || buffer.DiscardingOversized)
        return;
    if (buffer.ReceiveRemainder.size() + tail.size() > MaxReceiveRemainder) {
        buffer.ReceiveRemainder.clear();
        buffer.ReceiveRemainder.shrink_to_fit();
        buffer.DiscardingOversized = true;
        return;
    }
    buffer.ReceiveRemainder.append(tail);
}

} // namespace

std::string_view FieldView(int n, std::string_view text, char separator)
{
    if (n < 1)
        return {};
    std::size_t start = 0;
    for (int field = 1; field < n; ++field) {
        const std::size_t next = text.find(separator, start);
        if (next == std::string_view::npos)
            return {};
        start = next + 1;
    }
    const std::size_t end = text.find(separator, start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string ReadField(int n, std::string_view text, char separator)
{
    return std::string(FieldView(n, text, separator));
}

MessageFields::MessageFields(std::string_view text, char separator) : text_(text), separator_(separator)
{
    const std::size_t window = text.size() < Window ? text.size() : Window;
    std::uint64_t separators = 0;
    std::size_t i = 0;
    // Eight characters at a time: a byte of the word that equals the separator becomes one bit (the first
    // character is the lowest byte of the word).
    static_assert(std::endian::native == std::endian::little);
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(separator);
    for (; i + 8 <= window; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        const std::uint64_t x = word ^ pattern;                       // zero where a separator is
        const std::uint64_t zero = ~(((x & Low7) + Low7) | x | Low7); // 0x80 in exactly those bytes
        const std::uint64_t bits = ((zero >> 7) * 0x0102040810204080ULL) >> 56;
        separators |= bits << i;
    }
    for (; i < window; ++i)
        separators |= static_cast<std::uint64_t>(text[i] == separator) << i;
    separators_ = separators;
}

void SplitArrival(ReceiveBuffer& buffer, std::string_view bytes, std::vector<std::string>& messages)
{
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find(MessageTerminator, start);
        if (end == std::string_view::npos)
            break;
        const std::string_view piece = bytes.substr(start, end - start);
        if (buffer.DiscardingOversized) {
            buffer.DiscardingOversized = false;
        } else if (buffer.ReceiveRemainder.empty()) {
            messages.emplace_back(piece);
        } else {
            std::string message = std::move(buffer.ReceiveRemainder);
            buffer.ReceiveRemainder.clear();
            message.append(piece);
            messages.push_back(std::move(message));
        }
        start = end + 1;
    }
    KeepTail(buffer, bytes.substr(start));
}

ArrivalInPlace CutArrivalInPlace(ReceiveBuffer& buffer, std::string_view bytes, std::string& joined)
{
    ArrivalInPlace cut;
    const std::size_t last = bytes.rfind(MessageTerminator);
    if (last == std::string_view::npos) {
        KeepTail(buffer, bytes);
        return cut;
    }
    const std::size_t firstEnd = bytes.find(MessageTerminator);
    const std::string_view piece = bytes.substr(0, firstEnd);
    if (buffer.DiscardingOversized) {
        buffer.DiscardingOversized = false;
    } else if (buffer.ReceiveRemainder.empty()) {
        cut.first = piece;
    } else {
        joined.swap(buffer.ReceiveRemainder);
        buffer.ReceiveRemainder.clear();
        joined.append(piece);
        cut.first = joined;
    }
    cut.rest = bytes.substr(firstEnd + 1, last - firstEnd);
    KeepTail(buffer, bytes.substr(last + 1));
    return cut;
}

std::optional<std::string> FrameMessage(std::string_view message)
{
    if (message.size() + 1 > MaxFramedLength)
        return std::nullopt;
    std::string framed;
    framed.reserve(message.size() + 1);
    framed.append(message);
    framed.push_back(MessageTerminator);
    return framed;
}

} // namespace veyra
