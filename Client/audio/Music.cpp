/*
 * Runs background music from the server's selection, which is a mode and three piece numbers kept
 * in the Audio state. SetMusic stores the selection and starts the current piece. MusicStatusTick
 * calls NextMusic once the player reports the open piece finished, and NextMusic chooses what
 * follows by mode. Every piece restarts the shared player through close, rename, open and play.
 * Volume words carry the doubled bar position in both 16-bit halves.
 */
#include "audio/Music.h"

namespace veyra {
namespace {

// One chance in 400 per end-of-piece check, for the rare modes 3 and 4.
bool RareDraw(const Audio& audio) { return DrawInteger(audio, 1.0f, 400.0f) == 1; }

// The clamp keeps MusicIndex within 1 to 3, so MusicPieces[MusicIndex - 1] stays in range whatever
// DrawInteger returns.
std::int16_t RandomPosition(const Audio& audio)
{
    const int k = DrawInteger(audio, 1.0f, 3.0f);
    return static_cast<std::int16_t>(k < 1 ? 1 : (k > 3 ? 3 : k));
}

} // namespace

std::string MusicFileName(const std::string& soundFolder, long long n)
{
    // For example, folder "Sound/" and 7 give "Sound/Mus7.mid".
    return soundFolder + "Mus" + std::to_string(n) + ".mid";
}

void PlayMidi(Audio& audio, const std::string& path)
{
    if (!audio.Player)
        return;
    audio.Player->Close();
    audio.Player->SetFileName(path);
    audio.Player->Open();
    audio.Player->Play();
}

void PlayCurrentPiece(Audio& audio, const Settings& settings)
{
    // MusicIndex 0 means no selection has been made yet, so nothing plays.
    if (audio.MusicIndex < 1 || audio.MusicIndex > 3)
        return;
    PlayMidi(audio, MusicFileName(settings.SoundFolder, audio.MusicPieces[audio.MusicIndex - 1]));
}

void SetMusic(Audio& audio, const Settings& settings, std::uint8_t mode, std::int16_t first,
              std::int16_t second, std::int16_t third)
{
    audio.MusicMode = mode;
    audio.MusicPieces = {first, second, third};
    // Modes 2 and 4 begin at a random piece; every other mode begins at the first.
    audio.MusicIndex = (mode == 2 || mode == 4) ? RandomPosition(audio) : std::int16_t{1};
    // The selection is stored even with music off, so ResumeMusic can play it later.
    if (settings.NoMusic == 0)
        PlayCurrentPiece(audio, settings);
}

void NextMusic(Audio& audio, const Settings& settings)
{
    switch (audio.MusicMode) {
    case 1:
        PlayCurrentPiece(audio, settings);
        break;
    case 2:
        audio.MusicIndex = RandomPosition(audio);
        PlayCurrentPiece(audio, settings);
        break;
    case 3:
        if (RareDraw(audio))
            PlayCurrentPiece(audio, settings);
        break;
    case 4:
        if (RareDraw(audio)) {
            audio.MusicIndex = RandomPosition(audio);
            PlayCurrentPiece(audio, settings);
        }
        break;
    default:
        break;
    }
}

void StopMusic(Audio& audio)
{
    if (!audio.Player)
        return;
    audio.Player->Stop();
    audio.Player->Close();
}

void StartMusic(Audio& audio, const Settings& settings)
{
    if (settings.NoMusic == 0)
        SetMusic(audio, settings, 1, 1, 1, 1);
}

void ResumeMusic(Audio& audio, const Settings& settings)
{
    // MusicIndex stays 0 until SetMusic has run once.
    if (audio.MusicIndex == 0)
        SetMusic(audio, settings, 1, 1, 1, 1);
    else
        PlayCurrentPiece(audio, settings);
}

void MusicStatusTick(Audio& audio, const Settings& settings)
{
    // A finished piece stays open, so in the rare modes the draw is repeated on every check until it
    // succeeds: that is what makes the long pause between pieces.
    if (settings.NoMusic == 0 && audio.Player && audio.Player->AtEnd())
        NextMusic(audio, settings);
}

std::uint32_t VolumeWordFromBar(int position)
{
    // Capping at 32767 keeps twice the position at most 65534, which fits in 16 bits; position
    // 1000 gives 2000 in each half.
    const int clamped = position < 0 ? 0 : (position > 32767 ? 32767 : position);
    const std::uint32_t half = static_cast<std::uint32_t>(clamped) * 2;
    return (half << 16) | half;
}

// A word holding 2000 in its high half gives back bar position 1000.
int VolumeWordToBar(std::uint32_t word) { return static_cast<int>((word >> 16) / 2); }

void SetMidiVolume(Audio& audio, int barPosition)
{
    audio.MidiVolume = VolumeWordFromBar(barPosition);
    // While quiet, the word is stored but not sent, so SetQuiet can restore it later.
    if (audio.Player && !audio.Quiet)
        audio.Player->SetOutputVolume(audio.MidiVolume);
}

} // namespace veyra
