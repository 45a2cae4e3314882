#include "audio/SdlAudio.h"

#include "audio/ConvertedWaves.h"
#include "audio/Sound.h"
#include "audio/Wave.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace veyra {
namespace {

// The most a converted sound may take: a few minutes of stereo at the device's rate, far beyond any
// sound effect, so that a file with an absurd rate cannot make the conversion take gigabytes.
constexpr std::size_t MaxConvertedBytes = 64u * 1024u * 1024u;

// The converted samples of the waves played lately, at most this many bytes: the ambient sounds of a place
// and the usual sounds of a fight, a few seconds each.
constexpr std::size_t ConvertedBudgetBytes = 4u * 1024u * 1024u;

// A wave that becomes more sample frames than this at the output's rate (about three quarters of a second)
// is converted on the device's own thread, since that takes a few milliseconds or more; a shorter one at
// once, which takes well under one.
constexpr std::uint64_t ConvertAtOnceFrames = 32768;

// What a buffer and the converting thread share: the samples and the mixer's chunk over them once they
// are converted, and whether the buffer was played or has gone meanwhile.
struct SoundState {
    std::mutex mutex;
    std::shared_ptr<const ConvertedSamples> samples;
    Mix_Chunk* chunk = nullptr;
    bool played = false;   // Play was called
    bool failed = false;   // the conversion gave nothing
    bool released = false; // the buffer has gone
};

class SdlSoundBuffer final : public SoundBuffer {
public:
    SdlSoundBuffer(int channel, std::shared_ptr<SoundState> state) : channel_(channel), state_(std::move(state)) {}
    ~SdlSoundBuffer() override
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        // Freeing the chunk halts every channel that plays it before the samples go away.
        if (state_->chunk)
            Mix_FreeChunk(state_->chunk);
        state_->chunk = nullptr;
    }
    SdlSoundBuffer(const SdlSoundBuffer&) = delete;
    SdlSoundBuffer& operator=(const SdlSoundBuffer&) = delete;

    // Samples still being converted start when they are ready.
    void Play() override
    {
        std::lock_guard lock(state_->mutex);
        state_->played = true;
        if (state_->chunk)
            Mix_PlayChannel(channel_, state_->chunk, 0);
    }
    // A sound played while its samples are converted counts as playing.
    bool IsPlaying() const override
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->chunk)
            return state_->played && !state_->failed;
        return Mix_Playing(channel_) != 0 && Mix_GetChunk(channel_) == state_->chunk;
    }

    // Gives the buffer its converted samples (nothing when the conversion failed), and starts them when
    // the buffer was played meanwhile. False when the mixer refuses them.
    static bool Fill(SoundState& state, int channel, std::shared_ptr<const ConvertedSamples> samples)
    {
        std::lock_guard lock(state.mutex);
        if (state.released)
            return true;
        if (samples) {
            // The mixer only reads the samples of a chunk it does not own.
            state.chunk = Mix_QuickLoad_RAW(const_cast<Uint8*>(samples->data()), static_cast<Uint32>(samples->size()));
            state.samples = std::move(samples);
        }
        state.failed = state.chunk == nullptr;
        if (state.chunk && state.played)
            Mix_PlayChannel(channel, state.chunk, 0);
        return !state.failed;
    }

private:
    int channel_;
    std::shared_ptr<SoundState> state_;
};

class SdlWaveDevice final : public WaveDevice {
public:
    SdlWaveDevice(int rate, Uint16 format, int channels) : rate_(rate), format_(format), channels_(channels) {}
    ~SdlWaveDevice() override
    {
        {
            std::lock_guard lock(jobsMutex_);
            stopping_ = true;
        }
        jobsChanged_.notify_all();
        if (converter_.joinable())
            converter_.join();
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
        auto state = std::make_shared<SoundState>();
        const std::uint64_t frames = wave.Samples.size() / std::max<std::uint16_t>(wave.Format.BlockAlign, 1);
        const bool atOnce = frames * static_cast<std::uint64_t>(rate_) <= ConvertAtOnceFrames * wave.Format.SamplesPerSec;
        std::shared_ptr<const ConvertedSamples> samples;
        {
            std::lock_guard lock(convertedMutex_);
            samples = atOnce ? converted_.Find(wave, [this](const WaveData& w) { return Convert(w); })
                             : converted_.Kept(wave);
        }
        if (!atOnce && !samples) {
            std::lock_guard lock(jobsMutex_);
            if (!converter_.joinable())
                converter_ = std::thread([this] { ConvertJobs(); });
            jobs_.push_back(Job{wave, slot, state});
            jobsChanged_.notify_one();
            return std::make_unique<SdlSoundBuffer>(slot, std::move(state));
        }
        if (!SdlSoundBuffer::Fill(*state, slot, std::move(samples)))
            return nullptr;
        return std::make_unique<SdlSoundBuffer>(slot, std::move(state));
    }

    void SetVolume(int percent) override
    {
        // -1: every channel, so sounds already playing change too.
        Mix_Volume(-1, (std::clamp(percent, 0, 100) * MIX_MAX_VOLUME + 50) / 100);
    }

private:
    struct Job {
        WaveData wave;
        int slot = 0;
        std::shared_ptr<SoundState> state;
    };

    // The converting thread: each wave in turn, unless its buffer has gone meanwhile.
    void ConvertJobs()
    {
        std::unique_lock lock(jobsMutex_);
        for (;;) {
            jobsChanged_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            bool wanted = false;
            {
                std::lock_guard stateLock(job.state->mutex);
                wanted = !job.state->released;
            }
            if (wanted) {
                // Converted without holding the kept samples, which the window thread may look in meanwhile.
                std::shared_ptr<const ConvertedSamples> samples;
                {
                    std::lock_guard keptLock(convertedMutex_);
                    samples = converted_.Kept(job.wave);
                }
                if (!samples) {
                    if (std::optional<ConvertedSamples> converted = Convert(job.wave)) {
                        samples = std::make_shared<const ConvertedSamples>(std::move(*converted));
                        std::lock_guard keptLock(convertedMutex_);
                        converted_.Keep(job.wave, samples);
                    }
                }
                SdlSoundBuffer::Fill(*job.state, job.slot, std::move(samples));
            }
            lock.lock();
        }
    }

    // The wave's samples in the output's format.
    std::optional<ConvertedSamples> Convert(const WaveData& wave) const
    {
        const SDL_AudioFormat source = wave.Format.BitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, source, static_cast<Uint8>(wave.Format.Channels),
                              static_cast<int>(wave.Format.SamplesPerSec), format_,
                              static_cast<Uint8>(channels_), rate_) < 0)
            return std::nullopt;
        const std::size_t length = wave.Samples.size();
        const std::size_t multiple = cvt.len_mult > 0 ? static_cast<std::size_t>(cvt.len_mult) : 1;
        if (length > MaxConvertedBytes / multiple)
            return std::nullopt;
        ConvertedSamples samples(length * multiple);
        std::memcpy(samples.data(), wave.Samples.data(), length);
        if (cvt.needed) {
            cvt.buf = samples.data();
            cvt.len = static_cast<int>(length);
            if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt <= 0)
                return std::nullopt;
            samples.resize(static_cast<std::size_t>(cvt.len_cvt));
        } else {
            samples.resize(length);
        }
        return samples;
    }

    int rate_;
    Uint16 format_;
    int channels_;
    std::mutex convertedMutex_;
    ConvertedWaves converted_{ConvertedBudgetBytes};
    std::mutex jobsMutex_;
    std::condition_variable jobsChanged_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread converter_; // started with the first long wave
};

// The music player: one FluidSynth synthesizer for the whole run, fed into SDL_mixer's music stream
// through its music hook. Reading the sound font takes far longer than anything else about a piece, so it
// is read once, on a thread of its own, and every later piece only parses its MIDI file. It is read when
// the first piece is opened: a player who keeps the music off never pays its memory (about 12 MB for the
// usual General MIDI font). Commands given before the synthesizer is ready are kept and carried out by
// the loading thread when it is done.
class SdlMidiPlayer final : public MidiPlayer {
public:
    SdlMidiPlayer(std::string soundFont, int rate, int channels)
        : channels_(channels), soundFont_(std::move(soundFont)), rate_(rate)
    {
    }
    ~SdlMidiPlayer() override
    {
        if (loader_.joinable())
            loader_.join();
        Close();
        if (synth_)
            delete_fluid_synth(synth_);
        if (settings_)
            delete_fluid_settings(settings_);
    }
    SdlMidiPlayer(const SdlMidiPlayer&) = delete;
    SdlMidiPlayer& operator=(const SdlMidiPlayer&) = delete;

    void Close() override
    {
        std::lock_guard lock(mutex_);
        Detach();
        if (player_) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
            player_ = nullptr;
        }
        // Notes the old piece left sounding, and its instruments and controllers, go with it.
        if (synth_)
            fluid_synth_system_reset(synth_);
        open_ = false;
        playWanted_ = false;
        started_ = false;
    }
    void SetFileName(const std::string& path) override
    {
        std::lock_guard lock(mutex_);
        fileName_ = path;
    }
    void Open() override
    {
        Close();
        if (!loader_.joinable())
            loader_ = std::thread([this] { Load(soundFont_, rate_); });
        std::lock_guard lock(mutex_);
        std::error_code error;
        if (!std::filesystem::is_regular_file(fileName_, error) || !fluid_is_midifile(fileName_.c_str()))
            return;
        open_ = true;
        if (synth_)
            CreatePlayer();
    }
    void Play() override
    {
        std::lock_guard lock(mutex_);
        if (!open_)
            return;
        if (synth_)
            StartPlayer();
        else
            playWanted_ = true;
    }
    void Stop() override
    {
        std::lock_guard lock(mutex_);
        Detach();
        if (player_)
            fluid_player_stop(player_);
        if (synth_)
            fluid_synth_all_sounds_off(synth_, -1);
        playWanted_ = false;
        started_ = false;
    }
    bool AtEnd() const override
    {
        std::lock_guard lock(mutex_);
        return player_ && started_ && fluid_player_get_status(player_) == FLUID_PLAYER_DONE;
    }
    void SetOutputVolume(std::uint32_t word) override
    {
        std::lock_guard lock(mutex_);
        volume_ = MixVolumeFromWord(word);
        if (synth_)
            fluid_synth_set_gain(synth_, GainFor(volume_));
    }

private:
    // FluidSynth's own gain is 0.2; the full music volume stands for 1.2.
    static float GainFor(int volume) { return static_cast<float>(volume * 1.2 / MIX_MAX_VOLUME); }

    void Load(const std::string& soundFont, int rate)
    {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* synth = nullptr;
        if (settings) {
            fluid_settings_setnum(settings, "synth.sample-rate", rate);
            // Only the instruments a piece selects are read from the font, when it selects them: a piece
            // uses a handful of the font's instruments, and the rest would take megabytes for nothing.
            fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
            synth = new_fluid_synth(settings);
        }
        std::error_code error;
        if (synth && !soundFont.empty() && std::filesystem::is_regular_file(soundFont, error))
            fluid_synth_sfload(synth, soundFont.c_str(), 1);
        std::lock_guard lock(mutex_);
        settings_ = settings;
        if (!synth)
            return; // no synthesizer: pieces open and never start
        fluid_synth_set_gain(synth, GainFor(volume_));
        synth_ = synth;
        if (open_)
            CreatePlayer();
        if (playWanted_)
            StartPlayer();
    }

    void CreatePlayer()
    {
        player_ = new_fluid_player(synth_);
        if (player_ && fluid_player_add(player_, fileName_.c_str()) != FLUID_OK) {
            delete_fluid_player(player_);
            player_ = nullptr;
        }
    }

    void StartPlayer()
    {
        playWanted_ = false;
        if (!player_ || fluid_player_play(player_) != FLUID_OK)
            return;
        started_ = true;
        Mix_HookMusic(&SdlMidiPlayer::Render, this);
    }

    // Taking the hook away waits for a mix in progress to finish: afterwards the synthesizer and the
    // player belong to this thread alone until the hook is set again.
    static void Detach() { Mix_HookMusic(nullptr, nullptr); }

    // On SDL's audio thread: the synthesizer's next samples straight into the (silent) output, before the
    // sound channels are mixed over them.
    static void Render(void* self, Uint8* stream, int bytes)
    {
        auto* me = static_cast<SdlMidiPlayer*>(self);
        const int channels = me->channels_;
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        int frames = bytes / (2 * channels);
        if (channels == 2) {
            fluid_synth_write_s16(me->synth_, frames, out, 0, 2, out, 1, 2);
            return;
        }
        // Other layouts: stereo rendered aside, then spread (mono gets the mean; further channels stay
        // silent).
        std::int16_t* scratch = me->scratch_.data();
        const int chunk = static_cast<int>(me->scratch_.size() / 2);
        while (frames > 0) {
            const int n = std::min(frames, chunk);
            fluid_synth_write_s16(me->synth_, n, scratch, 0, 2, scratch, 1, 2);
            for (int i = 0; i < n; ++i, out += channels) {
                if (channels == 1) {
                    out[0] = static_cast<std::int16_t>((scratch[2 * i] + scratch[2 * i + 1]) / 2);
                } else {
                    out[0] = scratch[2 * i];
                    out[1] = scratch[2 * i + 1];
                }
            }
            frames -= n;
        }
    }

    const int channels_;
    const std::string soundFont_;
    const int rate_;
    std::array<std::int16_t, 2 * 1024> scratch_{};
    std::thread loader_;
    mutable std::mutex mutex_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;     // set once the sound font is in
    fluid_player_t* player_ = nullptr;   // the open piece, once the synthesizer is ready
    std::string fileName_;
    bool open_ = false;       // Open found a MIDI file
    bool playWanted_ = false; // Play came before the synthesizer was ready
    bool started_ = false;    // played and not stopped since it was opened
    int volume_ = MIX_MAX_VOLUME;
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
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    // The synthesizer writes 16-bit samples, the format the output is opened with.
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || channels < 1)
        return nullptr;
    return std::make_unique<SdlMidiPlayer>(soundFont, rate, channels);
}

void OpenWaveDevice(Audio& audio)
{
    audio.Device = OpenSdlWaveDevice();
    if (audio.Device) {
        audio.Player = CreateSdlMidiPlayer();
        // At the volumes chosen, or silent when the game is quiet already (started in the background).
        SetQuiet(audio, audio.Quiet);
    }
}

void CloseWaveDevice(Audio& audio)
{
    ReleaseSoundBuffers(audio);
    audio.Player.reset();
    audio.Device.reset();
}

} // namespace veyra
