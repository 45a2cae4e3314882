#pragma once
// The three music pieces, written as Standard MIDI Files (format 1) for General MIDI instruments: a
// melody over chords and a bass line.
#include <cstdint>
#include <string>
#include <vector>

namespace veyra::assets {

// One MIDI track under construction: events at absolute ticks.
class MidiTrack {
public:
    void Name(const std::string& name);
    void Tempo(std::uint32_t tick, int beatsPerMinute);
    void TimeSignature(std::uint32_t tick, int numerator, int denominatorPower);
    void Program(std::uint32_t tick, int channel, int program);
    void Control(std::uint32_t tick, int channel, int controller, int value);
    void Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);
    // The "MTrk" chunk: events in time order (at one tick, note-offs before note-ons), with delta times,
    // closed by the end-of-track event.
    std::string ChunkBytes() const;

private:
    struct Event {
        std::uint32_t tick;
        int order; // at the same tick: 0 meta, 1 note-off, 2 set-up, 3 note-on
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Event> events_;
};

inline constexpr int TicksPerQuarter = 480;

std::string MidiFileBytes(const std::vector<MidiTrack>& tracks);

// Piece n (1..3), or empty for another number.
std::string ComposePiece(int n);

} // namespace veyra::assets
