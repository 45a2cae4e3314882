#include "net/Framing.h"

#include <atomic>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace veyra {

namespace {

// The part of a text CharacterBits looks at.
std::size_t WindowOf(std::string_view text)
{
    return text.size() < CharacterBitsWindow ? text.size() : CharacterBitsWindow;
}

std::uint64_t LoadWord(const char* at)
{
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

#if defined(__x86_64__)
// A masked load reads only the characters it is asked for, so the text's end needs no special case.
__attribute__((target("avx512bw,bmi2"))) std::uint64_t CharacterBitsAvx512(const char* text, std::size_t size, char c)
{
    const __mmask64 inside = _bzhi_u64(~0ULL, static_cast<unsigned>(size));
    const __m512i bytes = _mm512_maskz_loadu_epi8(inside, text);
    return _mm512_mask_cmpeq_epi8_mask(inside, bytes, _mm512_set1_epi8(c));
}

bool HasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2");
}
#endif

// Whole words from the start, then one word that ends with the text's last character, overlapping the
// words before it: no character outside the text is read, and no character is looked at one by one
// unless the text is shorter than a word.
std::uint64_t CharacterBitsWords(const char* text, std::size_t size, char c)
{
    const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(c);
    if (size < 8) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < size; ++i)
            bits |= static_cast<std::uint64_t>(text[i] == c) << i;
        return bits;
    }
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8)
        bits |= framing_detail::WordBits(LoadWord(text + i), pattern) << i;
    if (i < size)
        bits |= framing_detail::WordBits(LoadWord(text + size - 8), pattern) << (size - 8);
    return bits;
}

using CharacterBitsKernel = std::uint64_t (*)(const char*, std::size_t, char);

CharacterBitsKernel WidestKernel()
{
#if defined(__x86_64__)
    if (HasAvx512())
        return CharacterBitsAvx512;
#endif
    return CharacterBitsWords;
}

std::uint64_t ChooseKernel(const char* text, std::size_t size, char c);

// Starts as the chooser, which looks at the processor on the first call and puts the widest kernel in its
// place: the pointer is constant-initialised, so no start-up code has to run first, and every later call
// costs one load. A relaxed atomic, as two threads may choose at once (they choose the same).
std::atomic<CharacterBitsKernel> ActiveKernel{ChooseKernel};

std::uint64_t ChooseKernel(const char* text, std::size_t size, char c)
{
    const CharacterBitsKernel kernel = WidestKernel();
    ActiveKernel.store(kernel, std::memory_order_relaxed);
    return kernel(text, size, c);
}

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

std::uint64_t CharacterBits(std::string_view text, char c)
{
    return ActiveKernel.load(std::memory_order_relaxed)(text.data(), WindowOf(text), c);
}

namespace framing_detail {

std::uint64_t CharacterBitsPortable(std::string_view text, char c)
{
    return CharacterBitsWords(text.data(), WindowOf(text), c);
}

std::optional<std::uint64_t> CharacterBitsWide(std::string_view text, char c)
{
#if defined(__x86_64__)
    if (HasAvx512())
        return CharacterBitsAvx512(text.data(), WindowOf(text), c);
#endif
    return std::nullopt;
}

} // namespace framing_detail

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
