#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "render/SynthClip.h"

namespace platform {

// A small software mixer: a fixed number of voices, each a clip with its own volume, summed
// under a global volume and mute. Mix() runs on the audio thread, the rest on the game's
// thread; a mutex keeps them apart (held only for short, allocation-free work).
class AudioMixer {
public:
    using VoiceId = uint32_t;  // 0 means none
    static constexpr VoiceId kNoVoice = 0;

    explicit AudioMixer(int outputRate = 48000, int voiceCount = 16);

    // Starts a clip; when every voice is busy the one that has played longest gives way.
    VoiceId Play(std::shared_ptr<const PcmClip> clip, float volume = 1.0f, bool loop = false);
    void Stop(VoiceId voice);
    void StopAll();
    bool IsPlaying(VoiceId voice) const;
    void SetVoiceVolume(VoiceId voice, float volume);
    int ActiveVoices() const;

    void SetVolume(float volume);  // 0..1
    float Volume() const;
    // Muted voices keep running, so a sound does not resume half-way when the mute lifts.
    void SetMuted(bool muted);
    bool Muted() const;

    // Writes interleaved frames (every channel gets the mono mix), clamped to -1..1.
    void Mix(float* out, int frames, int channels);
    int OutputRate() const { return outputRate; }
    // For a device that settled on another rate than asked for; playing voices keep their pitch.
    void SetOutputRate(int rate);

private:
    struct Voice {
        std::shared_ptr<const PcmClip> clip;
        double position = 0.0;  // in clip samples
        double step = 1.0;      // clip samples per output sample
        float volume = 1.0f;
        bool loop = false;
        VoiceId id = kNoVoice;
        uint64_t started = 0;
    };
    Voice* FindVoice(VoiceId id);
    const Voice* FindVoice(VoiceId id) const;

    mutable std::mutex mutex;
    std::vector<Voice> voices;
    int outputRate;
    float volume = 1.0f;
    bool muted = false;
    VoiceId nextId = 1;
    uint64_t playCounter = 0;
};

}  // namespace platform
