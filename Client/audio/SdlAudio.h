#pragma once
// The sound output of the game: SDL's audio subsystem with SDL_mixer, eight mixer channels for the
// eight sound slots and, as the MIDI player, a FluidSynth synthesizer with a General MIDI SoundFont
// playing into SDL_mixer's music stream.
#include "audio/Audio.h"

#include <cstdint>
#include <memory>
#include <string>

namespace veyra {

// Debian's timgm6mb-soundfont.
inline constexpr const char* DefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// Opens the default audio output; nullptr when there is none.
std::unique_ptr<WaveDevice> OpenSdlWaveDevice();
// The music player over an opened SDL wave device; soundFont is used when that file exists. The sound
// font is read on a thread of its own, once: the call returns at once and the player can be given
// commands straight away. nullptr when the output's sample format is not 16-bit.
std::unique_ptr<MidiPlayer> CreateSdlMidiPlayer(const std::string& soundFont = DefaultSoundFont);

// SDL_mixer's music volume (0 to 128) for a MIDI volume word: the mean of its two halves.
int MixVolumeFromWord(std::uint32_t word);

// At start-up: opens the output and the music player into the audio state. When no output can be
// opened both stay empty and the game runs on silently.
void OpenWaveDevice(Audio& audio);
// At shutdown: releases every sound slot, the music player, then the output.
void CloseWaveDevice(Audio& audio);

} // namespace veyra
