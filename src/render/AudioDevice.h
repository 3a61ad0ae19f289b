#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "render/AudioMixer.h"
#include "render/SynthClip.h"

namespace platform {

struct AudioDeviceOptions {
    int sampleRate = 48000;  // asked for; the device may choose another, clips follow it
    int voices = 16;
    int bufferFrames = 1024;
};

// Sound output over SDL audio, with the game's synthesised clips registered by name
// (SoundName()). A machine without an audio device gets a silent device that accepts every
// call, so the game never has to care.
class AudioDevice {
public:
    static std::unique_ptr<AudioDevice> Open(const AudioDeviceOptions& options = {});
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool IsSilent() const { return device == 0; }
    int SampleRate() const { return mixer.OutputRate(); }
    AudioMixer& Mixer() { return mixer; }

    void AddClip(const std::string& name, PcmClip clip);
    bool HasClip(const std::string& name) const { return clips.count(name) != 0; }
    std::shared_ptr<const PcmClip> Clip(const std::string& name) const;

    // Unknown names play nothing (logged once per name). A silent device starts no voice.
    AudioMixer::VoiceId Play(const std::string& name, float volume = 1.0f, bool loop = false);
    void Stop(AudioMixer::VoiceId voice) { mixer.Stop(voice); }
    void SetVolume(float volume) { mixer.SetVolume(volume); }
    void SetMuted(bool muted) { mixer.SetMuted(muted); }

private:
    AudioDevice(int rate, int voices) : mixer(rate, voices) {}
    static void Callback(void* self, unsigned char* stream, int bytes);

    AudioMixer mixer;
    unsigned device = 0;  // SDL_AudioDeviceID; 0 = silent
    int channels = 2;
    bool audioStarted = false;
    std::map<std::string, std::shared_ptr<const PcmClip>> clips;
    std::set<std::string> reportedClips;
};

}  // namespace platform
