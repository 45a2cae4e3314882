#pragma once
// The sound state of the client: the eight sound slots, the ambient sounds, the music selection and the
// music volume, with the two outputs behind small interfaces (SDL_mixer in the game, doubles in tests).
#include "shell/Random.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace veyra {

struct WaveData;

// One loaded sound; destroying it releases it, cutting it off if it still plays.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    virtual void Play() = 0; // once, from the start, mixed with the others
    virtual bool IsPlaying() const = 0;
};

class WaveDevice {
public:
    virtual ~WaveDevice() = default;
    // A stopped buffer holding the samples, which plays on the mixer channel of the slot; nullptr when
    // the device refuses it.
    virtual std::unique_ptr<SoundBuffer> CreateBuffer(int slot, const WaveData& wave) = 0;
    // The loudness of every sound, playing or to come, in per cent of the full volume.
    virtual void SetVolume(int percent) = 0;
};

// Plays one piece at a time, taking commands the way the game gives them: close, file name, open, play.
class MidiPlayer {
public:
    virtual ~MidiPlayer() = default;
    virtual void Close() = 0; // harmless when nothing is open
    virtual void SetFileName(const std::string& path) = 0;
    virtual void Open() = 0; // a file that cannot be opened leaves the player with nothing open
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // True while an opened piece has played to its end and stays open.
    virtual bool AtEnd() const = 0;
    // The 32-bit MIDI volume word: left channel in the low half, right channel in the high half.
    virtual void SetOutputVolume(std::uint32_t word) = 0;
};

inline constexpr int SoundSlotCount = 8;

struct Audio {
    // Declared first so that they outlive the buffers and pieces they hand out. Empty when no sound
    // output could be opened: every sound and piece is then silently skipped.
    std::unique_ptr<WaveDevice> Device;
    std::unique_ptr<MidiPlayer> Player;

    std::array<std::unique_ptr<SoundBuffer>, SoundSlotCount> SoundBuffers;
    std::int16_t AmbientChance = 0;
    std::array<std::int16_t, 3> AmbientSounds{}; // positions 1 to 3

    std::uint8_t MusicMode = 0;
    std::array<std::int16_t, 3> MusicPieces{}; // positions 1 to 3
    std::int16_t MusicIndex = 0;               // 0 until a selection exists

    // Music plays at full volume until the player moves the bar, so the bar starts there too.
    std::uint32_t MidiVolume = 0xFFFEFFFEu;
    // The effects' loudness in per cent; while Quiet (the client is in the background and the player
    // asked for quiet then) music and effects are silent and keep their volumes for afterwards.
    int EffectsVolume = 100;
    bool Quiet = false;

    RandomSource Random; // empty: the shared generator
};

// Integer part of RandomRange (low, high) drawn from the audio's source.
int DrawInteger(const Audio& audio, float low, float high);

} // namespace veyra
