/*
 * Builds short pieces of music as Standard MIDI File bytes. ComposePiece picks a Score, and Render
 * parses the score's chord and melody strings into Chords and Tones. Render then lays them out bar
 * by bar into MidiTrack objects: a conductor, melody, chords and bass, plus optional bells and
 * drums. MidiFileBytes joins the tracks' chunks behind a format 1 header. Each MidiTrack stores
 * events with an absolute tick and a tie-break order, and ChunkBytes sorts them before writing
 * delta times, so events may be added in any order.
 */
#include "Music.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace veyra::assets {
namespace {

// Writes a MIDI variable-length number with seven bits per byte, most significant group first and
// the high bit set on every byte but the last. For 200 the low group 0x48 is taken first, then
// 0x81; they are emitted reversed as 0x81 0x48. Five bytes hold 35 bits, enough for any 32-bit
// value.
void PutVarLen(std::string& out, std::uint32_t value)
{
    std::uint8_t bytes[5];
    int n = 0;
    bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
    while ((value >>= 7) != 0)
        bytes[n++] = static_cast<std::uint8_t>((value & 0x7F) | 0x80);
    while (n > 0)
        out.push_back(static_cast<char>(bytes[--n]));
}

// Big-endian, as the lengths in MIDI chunk headers need.
void PutU32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Tick lengths of an eighth and of a 4/4 bar; Render places every chord in one Bar.
constexpr std::uint32_t Eighth = TicksPerQuarter / 2;
constexpr std::uint32_t Bar = TicksPerQuarter * 4;

// "C5", "F#4", "Bb3" to a MIDI key (C4 = 60).
int Key(const std::string& name)
{
    // Semitones above C for each letter, indexed from 'A'.
    static constexpr int Steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        throw std::runtime_error("bad note " + name);
    int key = Steps[name[0] - 'A'];
    std::size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        ++key;
        ++i;
    } else if (i < name.size() && name[i] == 'b') {
        --key;
        ++i;
    }
    // Octave n starts at 12 * (n + 1): "C4" gives 60, "F#4" gives 5 + 1 + 60 = 66, "Bb3" gives 11
    // - 1 + 48 = 58. If no octave digits follow, stoi throws.
    return key + 12 * (std::stoi(name.substr(i)) + 1);
}

struct Tone {
    int key;              // -1 for a rest
    std::uint32_t length; // ticks
};

// A melody written as "E5/2 G5/2 r/2 ..." (note or r for a rest, then its length in eighths); "|" marks
// bars for the reader and is skipped.
std::string WithoutBars(std::string text)
{
    std::replace(text.begin(), text.end(), '|', ' ');
    return text;
}

std::vector<Tone> Melody(const std::string& text)
{
    std::vector<Tone> tones;
    std::istringstream in(WithoutBars(text));
    std::string token;
    while (in >> token) {
        const std::size_t slash = token.find('/');
        const std::string note = token.substr(0, slash);
        // The length counts eighths, so "C6/3" becomes a tone of 3 * Eighth ticks.
        const std::uint32_t eighths = static_cast<std::uint32_t>(std::stoi(token.substr(slash + 1)));
        tones.push_back({note == "r" ? -1 : Key(note), eighths * Eighth});
    }
    return tones;
}

// A chord symbol ("C", "Am", "E7", "Bb", "G") as its root key in octave 3 and the intervals above it.
struct Chord {
    int root;
    std::vector<int> intervals;
};

// "Am" gives Key("A3") = 57 with intervals {0, 3, 7}, and "E7" gives {0, 4, 7, 10}. Any other
// suffix throws. The first character is read unchecked; tokens from Chords are never empty.
Chord ParseChord(const std::string& symbol)
{
    std::size_t i = 1;
    std::string root(1, symbol[0]);
    if (i < symbol.size() && (symbol[i] == '#' || symbol[i] == 'b'))
        root += symbol[i++];
    const std::string quality = symbol.substr(i);
    Chord c{Key(root + "3"), {0, 4, 7}};
    if (quality == "m")
        c.intervals = {0, 3, 7};
    else if (quality == "7")
        c.intervals = {0, 4, 7, 10};
    else if (quality == "m7")
        c.intervals = {0, 3, 7, 10};
    else if (!quality.empty())
        throw std::runtime_error("bad chord " + symbol);
    return c;
}

std::vector<Chord> Chords(const std::string& text)
{
    std::vector<Chord> chords;
    std::istringstream in(WithoutBars(text));
    std::string token;
    while (in >> token)
        chords.push_back(ParseChord(token));
    return chords;
}

enum class BassStyle { Walking, Halves, Pedal };
enum class AccompanimentStyle { Arpeggio, Pad, PadAndBells };

struct Score {
    std::string title;
    int tempo;
    std::string chords;
    std::string melody;
    int melodyProgram, accompanimentProgram, bassProgram;
    BassStyle bass;
    AccompanimentStyle accompaniment;
    bool drums;
};

std::string Render(const Score& s)
{
    const std::vector<Chord> chords = Chords(s.chords);
    const std::vector<Tone> melody = Melody(s.melody);
    // One bar per chord, so the melody must fill exactly this many ticks.
    const std::uint32_t end = static_cast<std::uint32_t>(chords.size()) * Bar;

    // Room for every track up front: the references below must survive later additions.
    std::vector<MidiTrack> tracks;
    tracks.reserve(6);
    // The conductor, melody, chords and bass exist from the start; bells and drums are appended
    // later, within the reserved six.
    tracks.resize(4);
    MidiTrack& conductor = tracks[0];
    conductor.Name(s.title);
    // A numerator of 4 and a denominator power of 2 make 4/4.
    conductor.TimeSignature(0, 4, 2);
    conductor.Tempo(0, s.tempo);

    MidiTrack& lead = tracks[1];
    lead.Name("Melody");
    lead.Program(0, 0, s.melodyProgram);
    // Controller 7 is channel volume and 91 is reverb depth.
    lead.Control(0, 0, 7, 110);
    lead.Control(0, 0, 91, 50);
    std::uint32_t t = 0;
    for (const Tone& tone : melody) {
        if (tone.key >= 0)
            lead.Note(t, tone.length - tone.length / 10, 0, tone.key, t % Bar == 0 ? 100 : 90);
        t += tone.length;
    }
    // For Greenhollow, 16 chords make 16 bars, so the melody must total 128 eighths.
    if (t != end)
        throw std::runtime_error(s.title + ": the melody and the chords differ in length");

    MidiTrack& accompaniment = tracks[2];
    accompaniment.Name("Chords");
    accompaniment.Program(0, 1, s.accompanimentProgram);
    accompaniment.Control(0, 1, 7, 80);
    accompaniment.Control(0, 1, 91, 70);
    MidiTrack& bass = tracks[3];
    bass.Name("Bass");
    bass.Program(0, 2, s.bassProgram);
    bass.Control(0, 2, 7, 105);
    for (std::size_t b = 0; b < chords.size(); ++b) {
        const Chord& c = chords[b];
        const std::uint32_t bar = static_cast<std::uint32_t>(b) * Bar;
        // Every chord from ParseChord has at least three intervals, so indexes 1 and 2 exist.
        const int third = c.intervals[1], fifth = c.intervals[2];
        switch (s.accompaniment) {
        case AccompanimentStyle::Arpeggio: {
            // Indexes into tones: root, third and fifth an octave above the chord root, then the
            // octave above that, one per eighth. Even eighths get velocity 62 and odd ones 52.
            static constexpr int Pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
            const int tones[4] = {c.root + 12, c.root + 12 + third, c.root + 12 + fifth, c.root + 24};
            for (int k = 0; k < 8; ++k)
                accompaniment.Note(bar + static_cast<std::uint32_t>(k) * Eighth, Eighth, 1, tones[Pattern[k]], k % 2 ? 52 : 62);
            break;
        }
        case AccompanimentStyle::Pad:
        case AccompanimentStyle::PadAndBells:
            for (int interval : c.intervals)
                accompaniment.Note(bar, Bar - Eighth / 4, 1, c.root + 12 + interval, 58);
            break;
        }
        switch (s.bass) {
        case BassStyle::Walking: {
            // Low root, the fifth above it, the root an octave up, then the fifth again, one per
            // quarter, each shortened by 40 ticks.
            const int notes[4] = {c.root - 12, c.root - 12 + fifth, c.root, c.root - 12 + fifth};
            for (int k = 0; k < 4; ++k)
                bass.Note(bar + static_cast<std::uint32_t>(k) * TicksPerQuarter, TicksPerQuarter - 40, 2, notes[k], k == 0 ? 96 : 80);
            break;
        }
        case BassStyle::Halves:
            bass.Note(bar, 2 * TicksPerQuarter - 40, 2, c.root - 12, 92);
            bass.Note(bar + 2 * TicksPerQuarter, TicksPerQuarter - 40, 2, c.root - 12 + fifth, 80);
            bass.Note(bar + 3 * TicksPerQuarter, TicksPerQuarter - 40, 2, c.root, 78);
            break;
        case BassStyle::Pedal:
            bass.Note(bar, 3 * TicksPerQuarter, 2, c.root - 12, 88);
            bass.Note(bar + 3 * TicksPerQuarter, TicksPerQuarter - 40, 2, c.root - 12 + fifth, 72);
            break;
        }
    }
    if (s.accompaniment == AccompanimentStyle::PadAndBells) {
        // Bells like falling drops: a fixed sprinkle of chord tones high up.
        MidiTrack& bells = tracks.emplace_back();
        bells.Name("Bells");
        bells.Program(0, 3, 8); // celesta
        bells.Control(0, 3, 7, 70);
        bells.Control(0, 3, 91, 90);
        // Each step sets the chord tone (step modulo the interval count), the eighth within the
        // bar (step modulo 8) and the velocity (40 + 2 * step). Three steps are taken per bar, so
        // the sprinkle repeats every ten bars. In bar 0, k = 0 takes step 1: the third, on the
        // second eighth, at velocity 42, three octaves above the root.
        static constexpr int Steps[] = {1, 6, 3, 11, 5, 14, 9, 2, 12, 7};
        for (std::size_t b = 0; b < chords.size(); ++b) {
            const Chord& c = chords[b];
            for (int k = 0; k < 3; ++k) {
                const int step = Steps[(b * 3 + static_cast<std::size_t>(k)) % 10];
                const int interval = c.intervals[static_cast<std::size_t>(step) % c.intervals.size()];
                bells.Note(static_cast<std::uint32_t>(b) * Bar + static_cast<std::uint32_t>(step % 8) * Eighth, Eighth, 3,
                           c.root + 36 + interval, 40 + step * 2);
            }
        }
    }
    if (s.drums) {
        MidiTrack& drums = tracks.emplace_back();
        drums.Name("Drums");
        for (std::uint32_t bar = 0; bar < end; bar += Bar) {
            for (int k = 0; k < 8; ++k) {
                const std::uint32_t at = bar + static_cast<std::uint32_t>(k) * Eighth;
                drums.Note(at, Eighth / 2, 9, 42, k % 2 ? 44 : 64); // closed hi-hat
                // The bass drum falls on beats one and three, plus the off-beat after beat three
                // in every odd bar (bars 1, 3, 5...).
                if (k == 0 || k == 4 || (k == 5 && bar % (2 * Bar) != 0))
                    drums.Note(at, Eighth / 2, 9, 36, 90); // bass drum
                if (k == 2 || k == 6)
                    drums.Note(at, Eighth / 2, 9, 37, 70); // side stick
            }
        }
    }
    return MidiFileBytes(tracks);
}

} // namespace

// A track-name meta event: FF 03, the text length as a variable-length number, then the text, at
// tick 0.
void MidiTrack::Name(const std::string& name)
{
    std::vector<std::uint8_t> bytes{0xFF, 0x03};
    std::string len;
    PutVarLen(len, static_cast<std::uint32_t>(name.size()));
    bytes.insert(bytes.end(), len.begin(), len.end());
    bytes.insert(bytes.end(), name.begin(), name.end());
    events_.push_back({0, 0, bytes});
}

void MidiTrack::Tempo(std::uint32_t tick, int beatsPerMinute)
{
    // Microseconds per quarter note: at 104 beats per minute this is 60000000 / 104 = 576923,
    // stored in three big-endian bytes.
    const std::uint32_t micro = 60000000u / static_cast<std::uint32_t>(beatsPerMinute);
    events_.push_back({tick, 0, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micro >> 16),
                                 static_cast<std::uint8_t>(micro >> 8), static_cast<std::uint8_t>(micro)}});
}

void MidiTrack::TimeSignature(std::uint32_t tick, int numerator, int denominatorPower)
{
    // The final bytes are 24 MIDI clocks per metronome click and 8 thirty-second notes per
    // quarter.
    events_.push_back({tick, 0, {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(numerator),
                                 static_cast<std::uint8_t>(denominatorPower), 24, 8}});
}

void MidiTrack::Program(std::uint32_t tick, int channel, int program)
{
    events_.push_back({tick, 2, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)}});
}

void MidiTrack::Control(std::uint32_t tick, int channel, int controller, int value)
{
    events_.push_back({tick, 2, {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(controller),
                                 static_cast<std::uint8_t>(value)}});
}

void MidiTrack::Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity)
{
    // Velocity 0 is rejected because a note-on with velocity 0 means note-off.
    if (key < 0 || key > 127 || velocity < 1 || velocity > 127 || length == 0)
        throw std::runtime_error("bad note");
    // At equal ticks the orders sort meta events (0) first, then note-offs (1), then program and
    // controller changes (2), then note-ons (3). A note ending where the same key starts again is
    // therefore released before it is struck.
    events_.push_back({tick, 3, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
                                 static_cast<std::uint8_t>(velocity)}});
    events_.push_back({tick + length, 1, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0}});
}

std::string MidiTrack::ChunkBytes() const
{
    // The sort runs on a copy so the method can stay const. stable_sort keeps insertion order
    // among events with equal tick and order.
    std::vector<Event> sorted = events_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string body;
    std::uint32_t last = 0;
    for (const Event& e : sorted) {
        // The events are sorted by tick, so each delta is never negative.
        PutVarLen(body, e.tick - last);
        last = e.tick;
        body.append(e.bytes.begin(), e.bytes.end());
    }
    PutVarLen(body, 0);
    // The End of Track meta event that closes every chunk.
    body += std::string("\xFF\x2F\x00", 3);
    std::string out = "MTrk";
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

std::string MidiFileBytes(const std::vector<MidiTrack>& tracks)
{
    std::string out = "MThd";
    PutU32(out, 6);
    // Format 1 holds simultaneous tracks. It is followed by the track count and the ticks per
    // quarter, each as two big-endian bytes.
    out += std::string("\x00\x01", 2); // format 1
    out.push_back(static_cast<char>((tracks.size() >> 8) & 0xFF));
    out.push_back(static_cast<char>(tracks.size() & 0xFF));
    out.push_back(static_cast<char>((TicksPerQuarter >> 8) & 0xFF));
    out.push_back(static_cast<char>(TicksPerQuarter & 0xFF));
    for (const MidiTrack& t : tracks)
        out += t.ChunkBytes();
    return out;
}

std::string ComposePiece(int n)
{
    // Pieces 1 to 3 exist, and any other number yields an empty string. The Score fields are, in
    // order: title, tempo, chords, melody, the melody, accompaniment and bass programs, the bass
    // and accompaniment styles, and drums. Each "|" group of the melody sums to eight eighths, one
    // bar per chord.
    switch (n) {
    case 1:
        return Render({"Greenhollow", 104,
                       "C G Am F | C F G C | Am F C G | F G C C",
                       "E5/2 G5/2 C6/3 B5/1 | D6/4 B5/2 G5/2 | A5/3 G5/1 E5/2 C5/2 | F5/4 A5/2 G5/2 |"
                       "E5/2 G5/2 C6/2 E6/2 | D6/3 C6/1 A5/2 F5/2 | G5/2 B5/2 D6/2 B5/2 | C6/6 r/2 |"
                       "E6/3 D6/1 C6/2 A5/2 | C6/3 A5/1 F5/4 | G5/2 E5/2 G5/2 C6/2 | B5/4 D6/4 |"
                       "C6/2 A5/2 F5/2 A5/2 | B5/2 D6/2 G6/2 F6/2 | E6/4 D6/2 B5/2 | C6/6 r/2",
                       73, 46, 32, BassStyle::Walking, AccompanimentStyle::Arpeggio, true});
    case 2:
        return Render({"Wanderer", 92,
                       "Am Em F C | Dm Am E E7 | Am G F C | Dm E Am Am",
                       "A4/3 C5/1 E5/2 A5/2 | G5/3 E5/1 B4/4 | C5/2 F5/2 A5/3 G5/1 | E5/4 r/2 C5/2 |"
                       "D5/2 F5/2 A5/2 D6/2 | C6/3 B5/1 A5/4 | G#5/2 B5/2 E5/2 G#5/2 | B5/6 r/2 |"
                       "E6/3 D6/1 C6/2 B5/2 | D6/3 C6/1 B5/2 G5/2 | A5/3 G5/1 F5/2 A5/2 | G5/4 E5/4 |"
                       "F5/2 A5/2 D6/2 C6/2 | B5/3 A5/1 G#5/4 | A5/2 E5/2 C5/2 E5/2 | A4/6 r/2",
                       68, 48, 33, BassStyle::Halves, AccompanimentStyle::Pad, false});
    case 3:
        return Render({"Ashfall Rain", 72,
                       "Dm C Dm Am | Bb C Dm Dm | G Bb C Dm",
                       "D5/4 F5/2 A5/2 | G5/6 E5/2 | F5/3 E5/1 D5/4 | C5/4 E5/4 |"
                       "D5/2 F5/2 Bb5/4 | A5/3 G5/1 E5/4 | F5/2 A5/2 D6/4 | C6/2 A5/2 D5/4 |"
                       "B5/4 A5/2 G5/2 | F5/4 D5/4 | E5/2 G5/2 C6/4 | D6/6 r/2",
                       75, 89, 35, BassStyle::Pedal, AccompanimentStyle::PadAndBells, false});
    default:
        return {};
    }
}

} // namespace veyra::assets
