#include "audio/SdlAudio.h"

#include "audio/Sound.h"
#include "audio/Wave.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

namespace veyra {
namespace {

// The most a converted sound may take: a few minutes of stereo at the device's rate, far beyond any
// sound effect, so that a file with an absurd rate cannot make the conversion take gigabytes.
constexpr std::size_t MaxConvertedBytes = 64u * 1024u * 1024u;

class SdlSoundBuffer final : public SoundBuffer {
public:
    SdlSoundBuffer(int channel, std::vector<Uint8> samples)
        : channel_(channel), samples_(std::move(samples))
    {
        chunk_ = Mix_QuickLoad_RAW(samples_.data(), static_cast<Uint32>(samples_.size()));
    }
    ~SdlSoundBuffer() override
    {
        // Freeing the chunk halts every channel that plays it before the samples go away.
        if (chunk_)
            Mix_FreeChunk(chunk_);
    }
    SdlSoundBuffer(const SdlSoundBuffer&) = delete;
    SdlSoundBuffer& operator=(const SdlSoundBuffer&) = delete;

    bool IsValid() const { return chunk_ != nullptr; }
    void Play() override { Mix_PlayChannel(channel_, chunk_, 0); }
    bool IsPlaying() const override { return Mix_Playing(channel_) != 0 && Mix_GetChunk(channel_) == chunk_; }

private:
    int channel_;
    std::vector<Uint8> samples_;
    Mix_Chunk* chunk_ = nullptr;
};

class SdlWaveDevice final : public WaveDevice {
public:
    SdlWaveDevice(int rate, Uint16 format, int channels) : rate_(rate), format_(format), channels_(channels) {}
    ~SdlWaveDevice() override
    {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlWaveDevice(const SdlWaveDevice&) = delete;
    SdlWaveDevice& operator=(const SdlWaveDevice&) = delete;

    std::unique_ptr<SoundBuffer> CreateBuffer(int slot, const WaveData& wave) override
    {
        if (slot < 0 || slot >= SoundSlotCount || !IsPlayableFormat(wave.Format) || wave.Samples.empty())
            return nullptr;
        const SDL_AudioFormat source = wave.Format.BitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, source, static_cast<Uint8>(wave.Format.Channels),
                              static_cast<int>(wave.Format.SamplesPerSec), format_,
                              static_cast<Uint8>(channels_), rate_) < 0)
            return nullptr;
        const std::size_t length = wave.Samples.size();
        const std::size_t multiple = cvt.len_mult > 0 ? static_cast<std::size_t>(cvt.len_mult) : 1;
        if (length > MaxConvertedBytes / multiple)
            return nullptr;
        std::vector<Uint8> samples(length * multiple);
        std::memcpy(samples.data(), wave.Samples.data(), length);
        if (cvt.needed) {
            cvt.buf = samples.data();
            cvt.len = static_cast<int>(length);
            if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0)
                return nullptr;
            samples.resize(static_cast<std::size_t>(cvt.len_cvt));
        } else {
            samples.resize(length);
        }
        auto buffer = std::make_unique<SdlSoundBuffer>(slot, std::move(samples));
        if (!buffer->IsValid())
            return nullptr;
        return buffer;
    }

private:
    int rate_;
    Uint16 format_;
    int channels_;
};

class SdlMidiPlayer final : public MidiPlayer {
public:
    ~SdlMidiPlayer() override { Close(); }

    void Close() override
    {
        if (music_) {
            Mix_HaltMusic();
            Mix_FreeMusic(music_);
            music_ = nullptr;
        }
        started_ = false;
    }
    void SetFileName(const std::string& path) override { fileName_ = path; }
    void Open() override
    {
        Close();
        music_ = Mix_LoadMUS(fileName_.c_str());
    }
    void Play() override
    {
        if (!music_)
            return;
        started_ = Mix_PlayMusic(music_, 0) == 0;
    }
    void Stop() override
    {
        if (music_)
            Mix_HaltMusic();
        started_ = false;
    }
    bool AtEnd() const override { return music_ && started_ && Mix_PlayingMusic() == 0; }
    void SetOutputVolume(std::uint32_t word) override { Mix_VolumeMusic(MixVolumeFromWord(word)); }

private:
    std::string fileName_;
    Mix_Music* music_ = nullptr;
    bool started_ = false; // played and not stopped since it was opened
};

} // namespace

int MixVolumeFromWord(std::uint32_t word)
{
    const std::uint32_t mean = ((word & 0xFFFFu) + (word >> 16)) / 2;
    return static_cast<int>((mean * MIX_MAX_VOLUME + 32767u) / 65535u);
}

std::unique_ptr<WaveDevice> OpenSdlWaveDevice()
{
    // SDL would otherwise take over Ctrl+C and turn it into an event that nobody here reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Veyra");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    Mix_Init(MIX_INIT_MID);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(SoundSlotCount);
    return std::make_unique<SdlWaveDevice>(rate, format, channels);
}

std::unique_ptr<MidiPlayer> CreateSdlMidiPlayer(const std::string& soundFont)
{
    std::error_code error;
    if (!soundFont.empty() && std::filesystem::is_regular_file(soundFont, error))
        Mix_SetSoundFonts(soundFont.c_str());
    return std::make_unique<SdlMidiPlayer>();
}

void OpenWaveDevice(Audio& audio)
{
    audio.Device = OpenSdlWaveDevice();
    if (audio.Device) {
        audio.Player = CreateSdlMidiPlayer();
        audio.Player->SetOutputVolume(audio.MidiVolume);
    }
}

void CloseWaveDevice(Audio& audio)
{
    ReleaseSoundBuffers(audio);
    audio.Player.reset();
    audio.Device.reset();
}

} // namespace veyra
