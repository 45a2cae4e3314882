/*
 * Synthesises the data set's sounds in floating point and packs them as WAVE data. Each generator
 * fills a buffer at SampleRate using sine oscillators and noise; the noise comes from one Rng and
 * is shaped by small stateful filters, and layers are mixed with AddAt. SynthesiseSound seeds a
 * fresh Rng for each sound number, so a sound's noise does not depend on which other sounds were
 * made. Finish then scales the buffer to that sound's peak, fades its tail and converts it to
 * 16-bit samples, and WaveFileBytes wraps the result in a RIFF container.
 */
#include "Sounds.h"

#include "DemoWorld.h"
#include "Rng.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veyra::assets {
namespace {

constexpr double Pi = std::numbers::pi;

using Buffer = std::vector<double>;

// The length is truncated to whole samples: 0.16 s gives 3528.
Buffer Silence(double seconds) { return Buffer(static_cast<std::size_t>(seconds * SampleRate), 0.0); }
double Time(std::size_t i) { return static_cast<double>(i) / SampleRate; }

// A one-pole low-pass filter; cutoff in hertz.
struct LowPass {
    double state = 0;
    double Step(double in, double cutoff)
    {
        // The smoothing factor is recomputed from the cutoff on each call, so the cutoff may
        // change from sample to sample. At 1800 Hz, a is about 0.40: the output moves 40% of the
        // way toward each new input.
        const double a = 1 - std::exp(-2 * Pi * cutoff / SampleRate);
        state += a * (in - state);
        return state;
    }
};

// A resonant band-pass (state-variable filter).
struct BandPass {
    double low = 0, band = 0;
    double Step(double in, double centre, double q)
    {
        // A state-variable filter step in which f is the tuning coefficient; at 900 Hz, f is about
        // 0.256. The centre is capped at SampleRate / 6 (3675 Hz). A larger q shrinks the damping
        // term band / q and narrows the peak.
        const double f = 2 * std::sin(Pi * std::min(centre, SampleRate / 6.0) / SampleRate);
        low += f * band;
        const double high = in - low - band / q;
        band += f * high;
        return band;
    }
};

void AddAt(Buffer& target, const Buffer& source, double at, double gain = 1)
{
    // The offset is truncated to a whole sample, so 0.07 s lands at sample 1543. The target is
    // padded with zeros when the source runs past its end, so callers need not size it exactly.
    const std::size_t start = static_cast<std::size_t>(at * SampleRate);
    if (target.size() < start + source.size())
        target.resize(start + source.size(), 0.0);
    for (std::size_t i = 0; i < source.size(); ++i)
        target[start + i] += source[i] * gain;
}

// Scales the sound to the given peak and fades its last milliseconds, so no sound ends on a click.
std::vector<std::int16_t> Finish(Buffer b, double peak)
{
    // Starts just above zero, so an all-silent buffer is divided by a tiny number rather than by
    // zero.
    double most = 1e-9;
    for (double v : b)
        most = std::max(most, std::abs(v));
    // The fade covers the last 220 samples (10 ms), or the whole sound if it is shorter. The gain
    // falls linearly from 1 to 1 / fade at the final sample, and an empty buffer skips the loop.
    const std::size_t fade = std::min<std::size_t>(b.size(), SampleRate / 100);
    std::vector<std::int16_t> out(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        double v = b[i] / most * peak;
        if (i >= b.size() - fade)
            v *= static_cast<double>(b.size() - i) / static_cast<double>(fade);
        // Clamping before scaling keeps a value beyond ±1 from wrapping around the 16-bit range.
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return out;
}

Buffer Footstep(Rng& rng)
{
    Buffer b = Silence(0.16);
    LowPass lp, lp2;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i);
        // A noise crunch low-passed at 1800 Hz that falls by a factor of e every 25 ms, under a 70
        // Hz sine thump that is softened by a 400 Hz low-pass.
        const double crunch = lp.Step(rng.Uniform(-1, 1), 1800) * std::exp(-t * 40);
        const double thump = std::sin(2 * Pi * 70 * t) * std::exp(-t * 30);
        b[i] = crunch * 1.6 + lp2.Step(thump, 400) * 1.2;
    }
    return b;
}

Buffer Hit(Rng& rng)
{
    Buffer b = Silence(0.4);
    BandPass bp;
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i);
        // The pitch glides from 200 Hz toward 60 Hz. Phase is accumulated sample by sample, rather
        // than computed as f times t, so the wave stays continuous while f changes.
        phase += 2 * Pi * (60 + 140 * std::exp(-t * 18)) / SampleRate;
        const double body = std::sin(phase) * std::exp(-t * 9);
        // The slap is noise through a 900 Hz band-pass, gone within about 0.1 s and weighted 2.5
        // times over the body.
        const double slap = bp.Step(rng.Uniform(-1, 1), 900, 1.5) * std::exp(-t * 35);
        b[i] = body + slap * 2.5;
    }
    return b;
}

Buffer Blip(double from, double to, double seconds, double decay)
{
    Buffer b = Silence(seconds);
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i);
        // The frequency moves linearly from 'from' to 'to' across the sound. A 4 ms attack, about
        // 88 samples, avoids an onset click, and weaker second and third harmonics brighten the
        // tone.
        const double f = from + (to - from) * (t / seconds);
        phase += 2 * Pi * f / SampleRate;
        const double attack = std::min(1.0, t / 0.004);
        b[i] = (std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase)) * attack * std::exp(-t * decay);
    }
    return b;
}

Buffer PickUp()
{
    Buffer b = Silence(0.3);
    // The second, higher blip starts at 0.07 s while the 0.1 s first one is still sounding. It
    // ends at 0.25 s, inside the 0.3 s buffer.
    AddAt(b, Blip(660, 700, 0.1, 20), 0.0);
    AddAt(b, Blip(990, 1040, 0.18, 14), 0.07);
    return b;
}

Buffer Drop(Rng& rng)
{
    // A falling blip of 4851 samples, then a noise thud that starts at sample 4410 and lasts 2646
    // samples. AddAt stretches the buffer to 7056 samples to hold it.
    Buffer b = Blip(420, 160, 0.22, 12);
    LowPass lp;
    Buffer thud = Silence(0.12);
    for (std::size_t i = 0; i < thud.size(); ++i)
        thud[i] = lp.Step(rng.Uniform(-1, 1), 600) * std::exp(-Time(i) * 45) * 3;
    AddAt(b, thud, 0.2);
    return b;
}

// A small bell-like strike: inharmonic partials, each fading at its own pace.
Buffer Chime(double base, double seconds)
{
    Buffer b = Silence(seconds);
    // The partial ratios are not whole multiples, which gives the bell colour. Partial k decays at
    // 6 + 5k per second (6, 11, 16, 21), so the higher partials die first.
    static constexpr double Ratios[] = {1.0, 2.76, 5.4, 8.93};
    static constexpr double Gains[] = {1.0, 0.55, 0.3, 0.15};
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i);
        double v = 0;
        for (int k = 0; k < 4; ++k)
            v += Gains[k] * std::sin(2 * Pi * base * Ratios[k] * t) * std::exp(-t * (6 + 5 * k));
        // A 2 ms attack softens the onset of the strike.
        b[i] = v * std::min(1.0, t / 0.002);
    }
    return b;
}

Buffer Buy()
{
    Buffer b = Silence(0.8);
    // The second, higher chime enters 90 ms later at full gain over the first, which plays at 0.8.
    AddAt(b, Chime(1318.5, 0.5), 0.0, 0.8);
    AddAt(b, Chime(1760, 0.6), 0.09, 1.0);
    return b;
}

Buffer Chirp(double from, double to, double seconds)
{
    Buffer b = Silence(seconds);
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i), u = t / seconds;
        // A linear sweep with a ±120 Hz wobble at 38 Hz. The sin(π u) envelope is zero at both
        // ends, so every chirp starts and stops in silence.
        const double f = from + (to - from) * u + 120 * std::sin(2 * Pi * 38 * t);
        phase += 2 * Pi * f / SampleRate;
        b[i] = std::sin(phase) * std::sin(Pi * u);
    }
    return b;
}

Buffer Bird()
{
    Buffer b = Silence(1.3);
    // Five chirps in two phrases, the last two at 0.7 gain. The final chirp ends at 1.11 s, inside
    // the 1.3 s buffer.
    AddAt(b, Chirp(2600, 4100, 0.09), 0.05);
    AddAt(b, Chirp(2700, 4300, 0.09), 0.2);
    AddAt(b, Chirp(3900, 2500, 0.16), 0.36);
    AddAt(b, Chirp(2600, 4200, 0.08), 0.85, 0.7);
    AddAt(b, Chirp(4000, 2700, 0.14), 0.97, 0.7);
    return b;
}

Buffer Warble()
{
    Buffer b = Silence(1.6);
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i);
        // A fast ±450 Hz trill at 14 Hz around 2100 Hz, plus a slow ±300 Hz drift at 1.3 Hz.
        const double f = 2100 + 450 * std::sin(2 * Pi * 14 * t) + 300 * std::sin(2 * Pi * 1.3 * t);
        phase += 2 * Pi * f / SampleRate;
        // The arch peaks at 0.75 s and returns to zero at 1.5 s. Because t / 1.5 is capped at 1,
        // the envelope stays at zero for the last 0.1 s. A 3.5 Hz tremolo swings the level between
        // 0.2 and 1.0 of the arch.
        const double env = std::sin(Pi * std::min(1.0, t / 1.5)) * (0.6 + 0.4 * std::sin(2 * Pi * 3.5 * t));
        b[i] = std::sin(phase) * std::max(0.0, env);
    }
    return b;
}

Buffer Wind(Rng& rng)
{
    Buffer b = Silence(4.0);
    BandPass bp;
    LowPass smooth;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i);
        // At t = 0 the slow sine is -1, so gust is 0.55 - 0.45 × 0.8 = 0.19. Near t = 2 s it
        // reaches about 0.96, giving one swell over the four seconds.
        const double gust = 0.55 + 0.45 * std::sin(2 * Pi * t / 4.0 - Pi / 2) * (0.8 + 0.2 * std::sin(2 * Pi * 1.7 * t));
        const double centre = 350 + 500 * gust;
        // The band-pass centre follows the gust, about 445 Hz to 830 Hz. The outer sin(π t / 4)
        // brings the whole sound in from silence and back out.
        b[i] = smooth.Step(bp.Step(rng.Uniform(-1, 1), centre, 4), 2500) * gust * std::sin(Pi * t / 4.0);
    }
    return b;
}

Buffer RainSound(Rng& rng)
{
    Buffer b = Silence(4.0);
    LowPass hiss;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i);
        // Each hiss sample is a noise draw minus a separate noise draw low-passed at 600 Hz. It
        // fades in over the first 0.5 s and out over the last 0.5 s.
        b[i] = (rng.Uniform(-1, 1) - hiss.Step(rng.Uniform(-1, 1), 600)) * 0.25 * std::min({1.0, t / 0.5, (4.0 - t) / 0.5});
    }
    // Drops: short bright ticks scattered over the hiss.
    for (int k = 0; k < 160; ++k) {
        // Drops start no later than 3.9 s and last 441 samples, so they end inside the 4 s buffer.
        // By their end they have decayed to about exp(-6).
        const double at = rng.Uniform(0.1, 3.9), f = rng.Uniform(1800, 5200), g = rng.Uniform(0.2, 0.7);
        Buffer drop = Silence(0.02);
        for (std::size_t i = 0; i < drop.size(); ++i)
            drop[i] = std::sin(2 * Pi * f * Time(i)) * std::exp(-Time(i) * 300);
        AddAt(b, drop, at, g);
    }
    return b;
}

Buffer Thunder(Rng& rng)
{
    Buffer b = Silence(4.5);
    LowPass lp1, lp2;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i);
        // The crack is raw noise for the first 0.3 s, decaying at 12 per second, and it reuses the
        // same noise sample as the rumble.
        const double crack = t < 0.3 ? std::exp(-t * 12) : 0;
        const double rumble = std::exp(-t * 0.9) * (0.6 + 0.4 * std::sin(2 * Pi * 0.9 * t + std::sin(2 * Pi * 2.3 * t)));
        const double n = rng.Uniform(-1, 1);
        // Two low-passes in series (180 Hz, then 120 Hz) leave only the deep rumble. The factor 6
        // restores the level the filters remove, and a 0.15 s ramp softens its onset.
        b[i] = lp2.Step(lp1.Step(n, 180), 120) * 6 * rumble * std::min(1.0, t / 0.15) + n * crack * 0.15;
    }
    return b;
}

Buffer Stream(Rng& rng)
{
    Buffer b = Silence(3.0);
    BandPass bp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = Time(i);
        // Broad noise around 1400 Hz (q 0.8), faded in and out over 0.4 s at each end.
        b[i] = bp.Step(rng.Uniform(-1, 1), 1400, 0.8) * 0.3 * std::min({1.0, t / 0.4, (3.0 - t) / 0.4});
    }
    // Bubbles: little rising blips.
    for (int k = 0; k < 45; ++k) {
        // Bubbles rise by a factor of 1.6 in 40 ms and start by 2.8 s, so they end within the 3 s
        // buffer.
        const double at = rng.Uniform(0.1, 2.8), f = rng.Uniform(450, 1300);
        AddAt(b, Blip(f, f * 1.6, 0.04, 60), at, rng.Uniform(0.15, 0.45));
    }
    return b;
}

} // namespace

std::string WaveFileBytes(const std::vector<std::int16_t>& samples, int sampleRate)
{
    // Two bytes per 16-bit mono sample.
    const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    auto u16 = [&](unsigned v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "RIFF";
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt header (8) and body
    // (16), and the data header (8), that is 36 + dataSize.
    u32(4 + 8 + 16 + 8 + dataSize);
    out += "WAVE";
    out += "fmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<std::uint32_t>(sampleRate));
    // Byte rate and block align for 16-bit mono: 22050 Hz gives 44100 bytes per second and 2 bytes
    // per frame.
    u32(static_cast<std::uint32_t>(sampleRate * 2));
    u16(2);
    u16(16);
    out += "data";
    u32(dataSize);
    for (std::int16_t s : samples)
        u16(static_cast<std::uint16_t>(s));
    return out;
}

std::vector<std::int16_t> SynthesiseSound(int n)
{
    // Every sound number gets its own seed. The pick-up, purchase, bird and warble sounds draw
    // nothing from the Rng.
    Rng rng(0x534E4400u + static_cast<unsigned>(n));
    switch (n) {
    case snd::Step:
        return Finish(Footstep(rng), 0.6);
    case snd::Hit:
        return Finish(Hit(rng), 0.85);
    case snd::PickUp:
        return Finish(PickUp(), 0.55);
    case snd::Drop:
        return Finish(Drop(rng), 0.6);
    case snd::Buy:
        return Finish(Buy(), 0.6);
    case snd::Bird:
        return Finish(Bird(), 0.35);
    case snd::Warble:
        return Finish(Warble(), 0.3);
    case snd::Wind:
        return Finish(Wind(rng), 0.45);
    case snd::Rain:
        return Finish(RainSound(rng), 0.4);
    case snd::Thunder:
        return Finish(Thunder(rng), 0.8);
    case snd::Stream:
        return Finish(Stream(rng), 0.35);
    // Numbers outside the snd:: cases yield no samples.
    default:
        return {};
    }
}

} // namespace veyra::assets
