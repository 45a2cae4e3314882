#include "net/Framing.h"

namespace veyra {

std::string ReadField(int n, std::string_view text, char separator)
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
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void SplitArrival(ReceiveBuffer& buffer, std::string_view bytes, std::vector<std::string>& messages)
{
    std::size_t start = 0;
    while (start <= bytes.size()) {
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

    const std::string_view tail = bytes.substr(start);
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
