/*
 * Owns the audio device and hands out functions that play clips and set the volume on it, so an
 * audio sink needs no knowledge of the device type.
 */
#include "app/DesktopAudio.h"

#include "render/AudioDevice.h"

std::unique_ptr<DesktopAudio> DesktopAudio::Open() {
    std::unique_ptr<DesktopAudio> self(new DesktopAudio());
    self->device = platform::AudioDevice::Open();  // registers the game's synthesised clips
    return self;
}

// Defined here, where AudioDevice is a complete type, as the unique_ptr needs to delete it.
DesktopAudio::~DesktopAudio() = default;

std::function<void(const std::string&, float)> DesktopAudio::PlayFunction() {
    // The returned function holds a plain pointer, so it must not be called after this object is
    // gone.
    platform::AudioDevice* target = device.get();
    return [target](const std::string& clip, float volume) { target->Play(clip, volume); };
}

std::function<void(float)> DesktopAudio::VolumeFunction() {
    platform::AudioDevice* target = device.get();
    return [target](float volume) { target->SetVolume(volume); };
}

void DesktopAudio::SetMuted(bool muted) { device->SetMuted(muted); }

bool DesktopAudio::IsMuted() const { return device->Mixer().Muted(); }

bool DesktopAudio::IsSilent() const { return device->IsSilent(); }

int DesktopAudio::PlayingVoices() const { return device->Mixer().ActiveVoices(); }
