/*
 * Mixes a fixed pool of voices into interleaved float buffers. Play claims a slot and returns an
 * id, Mix advances each busy slot through its clip, and a slot counts as free once its clip
 * pointer is null. Callers hold ids rather than slots, so an id whose voice has ended or been
 * replaced simply finds nothing.
 */
#include "render/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

// At least one voice is kept, so Play always finds a slot to use.
AudioMixer::AudioMixer(int rate, int voiceCount)
    : voices(static_cast<size_t>(std::max(voiceCount, 1))), outputRate(rate > 0 ? rate : 48000) {}

AudioMixer::VoiceId AudioMixer::Play(std::shared_ptr<const PcmClip> clip, float voiceVolume, bool loop) {
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return kNoVoice;
    std::lock_guard<std::mutex> lock(mutex);
    Voice* slot = nullptr;
    for (Voice& v : voices) {
        if (!v.clip) {
            slot = &v;
            break;
        }
        // Until a free slot turns up, this remembers the voice with the lowest start count, which
        // is the one to replace.
        if (!slot || v.started < slot->started) slot = &v;
    }
    slot->clip = std::move(clip);
    slot->position = 0.0;
    // A 24000 Hz clip on a 48000 Hz output steps 0.5 clip samples per frame, so it keeps its pitch
    // and length.
    slot->step = static_cast<double>(slot->clip->sampleRate) / outputRate;
    slot->volume = std::max(voiceVolume, 0.0f);
    slot->loop = loop;
    slot->started = ++playCounter;
    slot->id = nextId++;
    // The counter wraps past its maximum to 0, which is reserved for "no voice".
    if (nextId == kNoVoice) nextId = 1;
    return slot->id;
}

// The caller must already hold the mutex; it is not recursive, so locking here would deadlock.
AudioMixer::Voice* AudioMixer::FindVoice(VoiceId id) {
    if (id == kNoVoice) return nullptr;
    for (Voice& v : voices)
        if (v.clip && v.id == id) return &v;
    return nullptr;
}

const AudioMixer::Voice* AudioMixer::FindVoice(VoiceId id) const {
    return const_cast<AudioMixer*>(this)->FindVoice(id);
}

void AudioMixer::Stop(VoiceId id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = FindVoice(id)) v->clip.reset();
}

void AudioMixer::StopAll() {
    std::lock_guard<std::mutex> lock(mutex);
    for (Voice& v : voices) v.clip.reset();
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    std::lock_guard<std::mutex> lock(mutex);
    return FindVoice(id) != nullptr;
}

void AudioMixer::SetVoiceVolume(VoiceId id, float voiceVolume) {
    std::lock_guard<std::mutex> lock(mutex);
    // Only negative volumes are cut off: a voice may be louder than 1, unlike the global volume.
    if (Voice* v = FindVoice(id)) v->volume = std::max(voiceVolume, 0.0f);
}

int AudioMixer::ActiveVoices() const {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const Voice& v : voices) n += v.clip ? 1 : 0;
    return n;
}

void AudioMixer::SetVolume(float v) {
    std::lock_guard<std::mutex> lock(mutex);
    volume = std::clamp(v, 0.0f, 1.0f);
}

float AudioMixer::Volume() const {
    std::lock_guard<std::mutex> lock(mutex);
    return volume;
}

void AudioMixer::SetMuted(bool m) {
    std::lock_guard<std::mutex> lock(mutex);
    muted = m;
}

bool AudioMixer::Muted() const {
    std::lock_guard<std::mutex> lock(mutex);
    return muted;
}

void AudioMixer::SetOutputRate(int rate) {
    std::lock_guard<std::mutex> lock(mutex);
    if (rate <= 0) return;
    outputRate = rate;
    // Positions count clip samples and stay valid; only the steps depend on the output rate.
    for (Voice& v : voices)
        if (v.clip) v.step = static_cast<double>(v.clip->sampleRate) / outputRate;
}

void AudioMixer::Mix(float* out, int frames, int channels) {
    if (!out || frames <= 0 || channels <= 0) return;
    std::fill(out, out + static_cast<size_t>(frames) * channels, 0.0f);
    std::lock_guard<std::mutex> lock(mutex);
    float gain = muted ? 0.0f : volume;
    for (Voice& v : voices) {
        if (!v.clip) continue;
        const std::vector<float>& s = v.clip->samples;
        const double length = static_cast<double>(s.size());
        float level = v.volume * gain;
        for (int f = 0; f < frames; ++f) {
            // Tested before reading, so a clip that ends exactly with the buffer frees its voice
            // in the next Mix.
            if (v.position >= length) {
                if (!v.loop) {
                    v.clip.reset();
                    break;
                }
                // Keeping the overshoot avoids a jump in timing: with 100 samples, position 100.5
                // continues at 0.5.
                v.position = std::fmod(v.position, length);
            }
            // Linear interpolation: clips made at another rate still play at their pitch.
            size_t i = static_cast<size_t>(v.position);
            double frac = v.position - static_cast<double>(i);
            float a = s[i];
            // Past the last sample a loop blends towards its first one, while a one-shot blends
            // towards silence.
            float b = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
            float sample = static_cast<float>(a + (b - a) * frac) * level;
            for (int c = 0; c < channels; ++c) out[static_cast<size_t>(f) * channels + c] += sample;
            v.position += v.step;
        }
    }
    // Clamping waits until all voices are summed, so loud voices can still cancel each other out.
    for (size_t i = 0, n = static_cast<size_t>(frames) * channels; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace platform
