#pragma once
// Wave sound effects: sounds the server asks for by number and ambient sounds started at random.
#include "audio/Audio.h"
#include "shell/Settings.h"

#include <cstdint>
#include <string>

namespace veyra {

// Folder & "Snd" & n & ".wav".
std::string SoundFileName(const std::string& soundFolder, long long n);

// Plays the file once in the first empty slot; with every slot taken, or a file that cannot be read or
// played, nothing happens.
void PlayWave(Audio& audio, const std::string& path);

// For "PLW": plays Snd<n>.wav of the sound folder unless sounds are off.
void PlaySoundNumber(Audio& audio, const Settings& settings, long long n);

// For "SWG": stores the chance and the three ambient sound numbers; starts nothing.
void SetAmbientSounds(Audio& audio, std::int16_t chance, std::int16_t first, std::int16_t second,
                      std::int16_t third);

// Every 250 ms (MainTimer): frees the slots of finished sounds and perhaps starts an ambient sound.
void AmbientTick(Audio& audio, const Settings& settings);

// Sets the effects' volume (0 to 100) for every wave, playing or to come.
void SetEffectsVolume(Audio& audio, int percent);
// Silences music and effects, or gives them back their volumes.
void SetQuiet(Audio& audio, bool quiet);

// Frees every slot, stopping what plays.
void ReleaseSoundBuffers(Audio& audio);

} // namespace veyra
