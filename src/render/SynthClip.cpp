/*
 * Turns a small set of sound parameters into mono PCM samples. SoundPreset supplies parameters for
 * a game sound, and SynthClip runs them through oscillator, noise mix, low-pass filter and
 * envelope one sample at a time, then scales the whole clip to the requested peak. Phase, filter
 * and noise state live only inside one SynthClip call, so equal parameters and sample rate repeat
 * the same noise and calls do not affect each other.
 */
#include "render/SynthClip.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Only the fractional part of the phase matters, so the caller can let it grow without wrapping
// it. Triangle starts at its top: f = 0 gives 1, f = 0.5 gives -1.
double Oscillator(Waveform wave, double phase) {  // phase in cycles
    double f = phase - std::floor(phase);
    switch (wave) {
        case Waveform::Sine: return std::sin(kTwoPi * f);
        case Waveform::Square: return f < 0.5 ? 1.0 : -1.0;
        case Waveform::Triangle: return 4.0 * std::abs(f - 0.5) - 1.0;
        case Waveform::Saw: return 2.0 * f - 1.0;
        case Waveform::Noise: return 0.0;  // added separately
    }
    return 0.0;
}

}  // namespace

PcmClip SynthClip(const SynthParams& p, int sampleRate) {
    PcmClip clip;
    // A rate of zero or below falls back to 48000, which keeps the divisions by the rate below
    // finite.
    clip.sampleRate = sampleRate > 0 ? sampleRate : 48000;
    size_t count = static_cast<size_t>(std::max(0.0f, p.duration) * clip.sampleRate);
    clip.samples.resize(count);
    // Past this point the duration is above zero, which the division for progress relies on.
    if (count == 0) return clip;

    // Xorshift can never leave zero, so a seed of 0 becomes 1; otherwise the noise would be a
    // constant -1.
    uint32_t state = p.seed ? p.seed : 1;
    auto white = [&state]() {  // xorshift: cheap and the same on every platform
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    };
    // A Noise wave has a silent oscillator, so it takes the full noise share whatever p.noise
    // says.
    double noiseShare = p.wave == Waveform::Noise ? 1.0 : std::clamp(static_cast<double>(p.noise), 0.0, 1.0);
    double phase = 0.0, overtonePhase = 0.0, filtered = 0.0, filtered2 = 0.0;
    // With alpha at 1 both filter stages pass the sample through unchanged. A 650 Hz cutoff at
    // 48000 gives about 0.08, so each stage moves 8% of the way to its input per sample.
    double alpha = 1.0;
    if (p.lowpassHz > 0.0f) alpha = 1.0 - std::exp(-kTwoPi * p.lowpassHz / clip.sampleRate);
    // The sweep needs two positive pitches; otherwise the ratio stays 1 and the pitch holds at
    // startHz. From 620 to 1500 Hz the halfway pitch is about 964 Hz, the geometric mean.
    double ratio = p.startHz > 0.0f && p.endHz > 0.0f ? static_cast<double>(p.endHz) / p.startHz : 1.0;
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / clip.sampleRate;
        double progress = t / p.duration;
        double hz = p.startHz * std::pow(ratio, progress);
        if (p.stepTime > 0.0f && t >= p.stepTime) hz *= p.stepRatio;
        // Phase is summed step by step rather than computed as hz * t, so a sweep or a pitch step
        // changes the slope of the wave without making it jump.
        phase += hz / clip.sampleRate;
        overtonePhase += hz * p.overtoneRatio / clip.sampleRate;
        double tone = Oscillator(p.wave, phase) + p.overtone * std::sin(kTwoPi * overtonePhase);
        double sample = tone * (1.0 - noiseShare) + white() * noiseShare;
        // Two one-pole stages: a single one lets too much hiss through a rumble.
        filtered += alpha * (sample - filtered);
        filtered2 += alpha * (filtered - filtered2);
        // Both branches meet at 1 when t equals the attack, so the level does not jump there. With
        // no attack the first sample is already at full level.
        double envelope = t < p.attack ? t / std::max(p.attack, 1e-6f) : std::exp(-p.decay * (t - p.attack));
        // A few milliseconds of fade at the end: a cut-off waveform clicks.
        double tail = std::min(1.0, (p.duration - t) / 0.004);
        clip.samples[i] = static_cast<float>(filtered2 * envelope * std::max(tail, 0.0));
        peak = std::max(peak, std::abs(clip.samples[i]));
    }
    // Scaling by the measured peak means overtone, noise and filter settings change the timbre but
    // not the final peak. A silent clip skips the division and stays at zero.
    float target = std::clamp(p.volume, 0.0f, 1.0f);
    if (peak > 0.0f) {
        float gain = target / peak;
        for (float& s : clip.samples) s = std::clamp(s * gain, -1.0f, 1.0f);
    }
    return clip;
}

// Fields a case leaves alone keep the SynthParams defaults, so changing a default also changes the
// presets that rely on it.
SynthParams SoundPreset(SoundKind kind) {
    SynthParams p;
    switch (kind) {
        case SoundKind::PickUp:  // short rising blip
            p.wave = Waveform::Triangle;
            p.duration = 0.12f;
            p.startHz = 620.0f;
            p.endHz = 1500.0f;
            p.attack = 0.003f;
            p.decay = 16.0f;
            p.overtone = 0.25f;
            p.volume = 0.5f;
            break;
        case SoundKind::Pay:  // coin ding: two bell notes a fourth apart
            p.wave = Waveform::Sine;
            p.duration = 0.38f;
            p.startHz = p.endHz = 1318.5f;
            p.stepTime = 0.07f;
            p.stepRatio = 1.335f;
            p.attack = 0.002f;
            p.decay = 7.0f;
            p.overtone = 0.35f;
            p.overtoneRatio = 2.76f;
            p.volume = 0.55f;
            break;
        case SoundKind::Shoot:  // noise burst with a falling edge
            p.wave = Waveform::Square;
            p.duration = 0.16f;
            p.startHz = 900.0f;
            p.endHz = 140.0f;
            p.noise = 0.75f;
            p.attack = 0.001f;
            p.decay = 22.0f;
            p.lowpassHz = 5000.0f;
            p.volume = 0.55f;
            p.seed = 7;
            break;
        case SoundKind::Explosion:  // low rumble that dies away
            p.wave = Waveform::Sine;
            p.duration = 0.95f;
            p.startHz = 95.0f;
            p.endHz = 38.0f;
            p.noise = 0.8f;
            p.attack = 0.004f;
            p.decay = 4.2f;
            p.lowpassHz = 650.0f;
            p.volume = 0.9f;
            p.seed = 11;
            break;
        case SoundKind::Button:  // click
            p.wave = Waveform::Square;
            p.duration = 0.045f;
            p.startHz = 1400.0f;
            p.endHz = 900.0f;
            p.noise = 0.3f;
            p.attack = 0.0005f;
            p.decay = 80.0f;
            p.lowpassHz = 7000.0f;
            p.volume = 0.45f;
            p.seed = 3;
            break;
    }
    return p;
}

// The names are string literals, so the pointers stay valid for the whole run and need no freeing.
const char* SoundName(SoundKind kind) {
    switch (kind) {
        case SoundKind::PickUp: return "PickUp";
        case SoundKind::Pay: return "Pay";
        case SoundKind::Shoot: return "Shoot";
        case SoundKind::Explosion: return "Explosion";
        case SoundKind::Button: return "Button";
    }
    return "";
}

}  // namespace platform
