/*
 * Plays numbered sound effects into a fixed row of slots held in the Audio state. PlayWave takes
 * the first empty slot, reads the wave file and gets a buffer for it from the device. It starts
 * that buffer and keeps it in the slot. Each AmbientTick frees buffers that have stopped so their
 * slots can be reused, then, by the chance SetAmbientSounds stored, may play one of three ambient
 * sounds. The device volume follows EffectsVolume unless the game is quiet.
 */
#include "audio/Sound.h"

#include "audio/Wave.h"

#include <algorithm>

namespace veyra {

std::string SoundFileName(const std::string& soundFolder, long long n)
{
    return soundFolder + "Snd" + std::to_string(n) + ".wav";
}

void PlayWave(Audio& audio, const std::string& path)
{
    int slot = 0;
    // A slot counts as taken while it holds a buffer, even one that has finished and not yet been
    // freed by AmbientTick.
    while (slot < SoundSlotCount && audio.SoundBuffers[slot])
        ++slot;
    // When every slot is taken or there is no device, the sound is dropped before any file is
    // read.
    if (slot == SoundSlotCount || !audio.Device)
        return;
    const std::optional<WaveData> wave = ReadWaveFile(path);
    if (!wave)
        return;
    std::unique_ptr<SoundBuffer> buffer = audio.Device->CreateBuffer(slot, *wave);
    // A failed read or buffer leaves the slot empty for the next sound.
    if (!buffer)
        return;
    buffer->Play();
    audio.SoundBuffers[slot] = std::move(buffer);
}

void SetEffectsVolume(Audio& audio, int percent)
{
    audio.EffectsVolume = std::clamp(percent, 0, 100);
    if (audio.Device && !audio.Quiet)
        audio.Device->SetVolume(audio.EffectsVolume);
}

void SetQuiet(Audio& audio, bool quiet)
{
    audio.Quiet = quiet;
    // Quiet sends volume 0 but leaves EffectsVolume unchanged, so ending quiet restores the chosen
    // level.
    if (audio.Device)
        audio.Device->SetVolume(quiet ? 0 : audio.EffectsVolume);
    if (audio.Player)
        audio.Player->SetOutputVolume(quiet ? 0 : audio.MidiVolume);
}

void PlaySoundNumber(Audio& audio, const Settings& settings, long long n)
{
    if (settings.NoSound == 0)
        PlayWave(audio, SoundFileName(settings.SoundFolder, n));
}

void SetAmbientSounds(Audio& audio, std::int16_t chance, std::int16_t first, std::int16_t second,
                      std::int16_t third)
{
    audio.AmbientChance = chance;
    audio.AmbientSounds = {first, second, third};
}

void AmbientTick(Audio& audio, const Settings& settings)
{
    // With sounds off even finished buffers are kept: they are freed on the first tick after sounds
    // are switched on again.
    if (settings.NoSound != 0)
        return;
    for (auto& buffer : audio.SoundBuffers) {
        if (buffer && !buffer->IsPlaying())
            buffer.reset();
    }
    // For example, chance 96 draws from 96 to 100, so a sound fires on about one tick in five.
    const int chance = audio.AmbientChance;
    // A chance of zero or less turns ambient sounds off.
    if (chance <= 0)
        return;
    // Fires with probability 1 / (101 - chance): the draw lies in [chance, 101).
    if (DrawInteger(audio, static_cast<float>(chance), 100.0f) != chance)
        return;
    // k picks one of the three stored ambient sounds; a draw outside 1 to 3 plays nothing.
    const int k = DrawInteger(audio, 1.0f, 3.0f);
    if (k < 1 || k > 3)
        return;
    PlayWave(audio, SoundFileName(settings.SoundFolder, audio.AmbientSounds[k - 1]));
}

void ReleaseSoundBuffers(Audio& audio)
{
    for (auto& buffer : audio.SoundBuffers)
        buffer.reset();
}

} // namespace veyra
