#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Assets.h"

namespace platform {

// Global volume and clip playback. The sound output itself (a mixer on the desktop) is
// plugged in as a sink; with none, sounds are silent but still counted.
class PlatformAudio {
public:
    struct Sink {
        std::function<void(const std::string& clip, float volume)> play;
        std::function<void(float volume)> setGlobalVolume;
    };

    float GlobalVolume() const { return globalVolume; }
    void SetGlobalVolume(float volume);
    void Play(const AudioClip& clip, float volume = 1.0f);
    void SetSink(Sink value);

    int PlayedCount() const { return playedCount; }
    const std::string& LastPlayed() const { return lastPlayed; }

private:
    float globalVolume = 1.0f;
    int playedCount = 0;
    std::string lastPlayed;
    Sink sink;
};

}  // namespace platform
