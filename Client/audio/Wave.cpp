#include "audio/Wave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veyra {
namespace {

constexpr std::uint64_t ChunkHeaderSize = 8;
constexpr std::uint64_t PcmRecordSize = 16;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class MemoryReader {
public:
    explicit MemoryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const { return bytes_.size(); }
    bool Read(std::uint64_t offset, void* out, std::size_t count) const
    {
        if (offset > bytes_.size() || count > bytes_.size() - offset)
            return false;
        std::memcpy(out, bytes_.data() + offset, count);
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

class FileReader {
public:
    explicit FileReader(const std::string& path)
    {
        // Non-blocking so that a pipe put where a sound file belongs cannot hang the game; it is then
        // refused as not being an ordinary file.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            return;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~FileReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    std::uint64_t Size() const { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t count) const
    {
        auto* dst = static_cast<std::uint8_t*>(out);
        while (count > 0) {
            const ssize_t n = ::pread(fd_, dst, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false; // the file shrank under us
            dst += n;
            offset += static_cast<std::uint64_t>(n);
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

struct Chunk {
    std::uint64_t start = 0; // first byte after the chunk header
    std::uint32_t size = 0;
};

// Chunks are padded to an even length; a missing pad byte after the last chunk is tolerated.
std::uint64_t ChunkEnd(const Chunk& chunk, std::uint64_t containerEnd)
{
    return std::min(chunk.start + chunk.size + (chunk.size & 1u), containerEnd);
}

// Searches [from, end) for the chunk with the identifier. A chunk whose size runs past the container
// ends the search: nothing behind a lying size can be found reliably.
template <class Reader>
std::optional<Chunk> FindChunk(const Reader& reader, std::uint64_t from, std::uint64_t end, const char* id)
{
    std::uint64_t pos = from;
    while (pos <= end && end - pos >= ChunkHeaderSize) {
        std::uint8_t header[ChunkHeaderSize];
        if (!reader.Read(pos, header, sizeof header))
            return std::nullopt;
        const Chunk chunk{pos + ChunkHeaderSize, Le32(header + 4)};
        if (chunk.size > end - chunk.start)
            return std::nullopt;
        if (std::memcmp(header, id, 4) == 0)
            return chunk;
        pos = ChunkEnd(chunk, end);
    }
    return std::nullopt;
}

template <class Reader>
std::optional<WaveData> ParseWave(const Reader& reader)
{
    const std::uint64_t fileEnd = reader.Size();

    // The outer "RIFF" chunk: writers that stream often leave its size too large, so the container is
    // cut at the end of the file rather than refused; the chunks inside must still fit.
    std::uint64_t pos = 0;
    std::uint64_t waveStart = 0;
    std::uint64_t waveEnd = 0;
    bool found = false;
    while (!found && fileEnd - pos >= ChunkHeaderSize + 4) {
        std::uint8_t header[ChunkHeaderSize + 4];
        if (!reader.Read(pos, header, sizeof header))
            return std::nullopt;
        const Chunk chunk{pos + ChunkHeaderSize, Le32(header + 4)};
        const bool isRiff = std::memcmp(header, "RIFF", 4) == 0;
        if (isRiff && chunk.size >= 4 && std::memcmp(header + 8, "WAVE", 4) == 0) {
            waveStart = chunk.start + 4;
            waveEnd = std::min<std::uint64_t>(chunk.start + chunk.size, fileEnd);
            found = true;
        } else {
            if (chunk.size > fileEnd - chunk.start)
                return std::nullopt;
            pos = ChunkEnd(chunk, fileEnd);
        }
    }
    if (!found)
        return std::nullopt;

    const std::optional<Chunk> fmt = FindChunk(reader, waveStart, waveEnd, "fmt ");
    if (!fmt || fmt->size < PcmRecordSize)
        return std::nullopt;
    std::uint8_t record[PcmRecordSize];
    if (!reader.Read(fmt->start, record, sizeof record))
        return std::nullopt;
    WaveData wave;
    wave.Format.FormatTag = Le16(record);
    wave.Format.Channels = Le16(record + 2);
    wave.Format.SamplesPerSec = Le32(record + 4);
    wave.Format.AvgBytesPerSec = Le32(record + 8);
    wave.Format.BlockAlign = Le16(record + 12);
    wave.Format.BitsPerSample = Le16(record + 14);
    if (!IsPlayableFormat(wave.Format))
        return std::nullopt;

    const std::optional<Chunk> data = FindChunk(reader, ChunkEnd(*fmt, waveEnd), waveEnd, "data");
    if (!data)
        return std::nullopt;
    // A trailing partial frame cannot be played or converted; a chunk without one whole frame is no
    // sound at all.
    const std::uint32_t usable = data->size - data->size % wave.Format.BlockAlign;
    if (usable == 0)
        return std::nullopt;
    wave.Samples.resize(usable);
    if (!reader.Read(data->start, wave.Samples.data(), usable))
        return std::nullopt;
    return wave;
}

} // namespace

bool IsPlayableFormat(const PcmFormat& format)
{
    if (format.FormatTag != WaveFormatPcm)
        return false;
    if (format.BitsPerSample != 8 && format.BitsPerSample != 16)
        return false;
    if (format.Channels < 1 || format.Channels > 8)
        return false;
    if (format.BlockAlign != format.Channels * (format.BitsPerSample / 8))
        return false;
    return format.SamplesPerSec >= 100 && format.SamplesPerSec <= 200000;
}

std::optional<WaveData> ReadWave(std::span<const std::uint8_t> bytes)
{
    return ParseWave(MemoryReader(bytes));
}

std::optional<WaveData> ReadWaveFile(const std::string& path)
{
    const FileReader reader(path);
    if (!reader.IsOpen())
        return std::nullopt;
    return ParseWave(reader);
}

} // namespace veyra
