/*
 * Keeps the volume and play record itself and forwards to whichever sink callbacks are set.
 */
#include "platform/services/PlatformAudio.h"

#include <algorithm>

namespace platform {

void PlatformAudio::SetGlobalVolume(float volume) {
    globalVolume = std::clamp(volume, 0.0f, 1.0f);
    if (sink.setGlobalVolume) sink.setGlobalVolume(globalVolume);
}

void PlatformAudio::Play(const AudioClip& clip, float volume) {
    if (clip.IsNone()) return;
    ++playedCount;
    lastPlayed = clip.name;
    // Zero global volume skips only the output; the count and name above are already updated.
    if (sink.play && globalVolume > 0) sink.play(clip.name, volume);
}

void PlatformAudio::SetSink(Sink value) {
    sink = std::move(value);
    // A sink plugged in late still starts at the current volume.
    if (sink.setGlobalVolume) sink.setGlobalVolume(globalVolume);
}

}  // namespace platform
