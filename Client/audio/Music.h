#pragma once
// Background music: the server's selection of a mode and three pieces, and what follows a piece's end.
#include "audio/Audio.h"
#include "shell/Settings.h"

#include <cstdint>
#include <string>

namespace veyra {

// Folder & "Mus" & n & ".mid".
std::string MusicFileName(const std::string& soundFolder, long long n);

// Close, file name, Open, Play: the piece starts from its beginning, cutting off whatever played.
void PlayMidi(Audio& audio, const std::string& path);

// Plays the current piece of the selection; nothing while there is no selection.
void PlayCurrentPiece(Audio& audio, const Settings& settings);

// For "SMG": stores the selection, picks the current piece and starts it at once when music is on.
// Modes: 1 repeat the piece, 2 a random piece each time, 3 rarely repeat the piece, 4 rarely a random
// piece; any other mode plays the first piece once.
void SetMusic(Audio& audio, const Settings& settings, std::uint8_t mode, std::int16_t first,
              std::int16_t second, std::int16_t third);

// What follows the end of a piece, by mode.
void NextMusic(Audio& audio, const Settings& settings);

// Stop, Close. The selection stays.
void StopMusic(Audio& audio);

// At start-up: with music on, the selection mode 1, pieces 1, 1, 1 (Mus1.mid, repeated until the server
// chooses).
void StartMusic(Audio& audio, const Settings& settings);

// Music switched back on: the current piece from its start, or the start-up selection when the server
// has not chosen anything yet.
void ResumeMusic(Audio& audio, const Settings& settings);

// Every 1000 ms: runs NextMusic when music is on and the open piece has played to its end.
void MusicStatusTick(Audio& audio, const Settings& settings);

// The volume word for a volume bar position 0 to 32767: twice the position in both halves.
std::uint32_t VolumeWordFromBar(int position);
// The bar position a stored volume word stands for: half its high (right channel) half.
int VolumeWordToBar(std::uint32_t word);
// Keeps the word in MidiVolume and sends it to the MIDI output.
void SetMidiVolume(Audio& audio, int barPosition);

} // namespace veyra
