#pragma once
// The sound output of the game: SDL's audio subsystem with SDL_mixer, eight mixer channels for the
// eight sound slots and SDL_mixer's music stream (FluidSynth with a General MIDI SoundFont) as the MIDI
// player.
#include "audio/Audio.h"

#include <cstdint>
#include <memory>
#include <string>

namespace veyra {

// Debian's timgm6mb-soundfont.
inline constexpr const char* DefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// Opens the default audio output; nullptr when there is none.
std::unique_ptr<WaveDevice> OpenSdlWaveDevice();
// The music player over an opened SDL wave device; soundFont is used when that file exists.
std::unique_ptr<MidiPlayer> CreateSdlMidiPlayer(const std::string& soundFont = DefaultSoundFont);

// SDL_mixer's music volume (0 to 128) for a MIDI volume word: the mean of its two halves.
int MixVolumeFromWord(std::uint32_t word);

// At start-up: opens the output and the music player into the audio state. When no output can be
// opened both stay empty and the game runs on silently.
void OpenWaveDevice(Audio& audio);
// At shutdown: releases every sound slot, the music player, then the output.
void CloseWaveDevice(Audio& audio);

} // namespace veyra
