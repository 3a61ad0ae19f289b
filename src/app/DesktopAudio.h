#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {
class AudioDevice;
}

// The desktop's sound output as the engine's audio sink wants it: the device, its
// synthesised clips and the mute while the app is paused.
class DesktopAudio {
public:
    // Always succeeds: without a device the sound is silent.
    static std::unique_ptr<DesktopAudio> Open();
    ~DesktopAudio();
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;

    // For PlatformAudio::Sink: play a synthesised clip by name, set the global volume.
    std::function<void(const std::string& clip, float volume)> PlayFunction();
    std::function<void(float volume)> VolumeFunction();
    void SetMuted(bool muted);
    bool IsMuted() const;
    bool IsSilent() const;
    int PlayingVoices() const;
    platform::AudioDevice& Device() { return *device; }

private:
    DesktopAudio() = default;
    std::unique_ptr<platform::AudioDevice> device;
};
