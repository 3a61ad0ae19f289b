#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// Mono float PCM in -1..1.
struct PcmClip {
    std::vector<float> samples;
    int sampleRate = 48000;
    float Duration() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// A one-shot sound described by a few numbers: the game ships no recorded audio.
struct SynthParams {
    Waveform wave = Waveform::Sine;
    float duration = 0.2f;   // seconds
    float startHz = 440.0f;  // pitch sweeps exponentially from start to end
    float endHz = 440.0f;
    float stepTime = 0.0f;   // seconds; from here on the pitch is multiplied by stepRatio (a coin's second note)
    float stepRatio = 1.0f;
    float attack = 0.005f;   // seconds of linear rise
    float decay = 8.0f;      // exponential fall per second after the attack
    float overtone = 0.0f;   // level of a sine partial at overtoneRatio x the pitch
    float overtoneRatio = 2.0f;
    float noise = 0.0f;      // 0..1 share of white noise
    float lowpassHz = 0.0f;  // two-pole low-pass over the whole sound; 0 = off
    float volume = 0.8f;     // peak level after normalising, at most 1
    uint32_t seed = 1;       // the noise is repeatable
};

PcmClip SynthClip(const SynthParams& params, int sampleRate);

// The game's sounds.
enum class SoundKind { PickUp, Pay, Shoot, Explosion, Button };
inline constexpr SoundKind kAllSoundKinds[] = {SoundKind::PickUp, SoundKind::Pay, SoundKind::Shoot,
                                               SoundKind::Explosion, SoundKind::Button};
SynthParams SoundPreset(SoundKind kind);
const char* SoundName(SoundKind kind);  // the clip name the device registers it under

}  // namespace platform
