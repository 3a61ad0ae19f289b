/*
 * Connects the mixer to SDL audio. Open starts the subsystem, opens a paused device, gives the
 * mixer the rate the device settled on, synthesises the clips at that rate and only then lets the
 * callback run. From there SDL asks Callback for buffers, which the mixer fills, while Play looks
 * clips up by name and hands them to the mixer. The callback uses only the mixer and the channel
 * count, never the clip map.
 */
#include "render/AudioDevice.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace platform {

std::unique_ptr<AudioDevice> AudioDevice::Open(const AudioDeviceOptions& options) {
    std::unique_ptr<AudioDevice> self(new AudioDevice(options.sampleRate, options.voices));
    self->audioStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (self->audioStarted) {
        SDL_AudioSpec want{}, have{};
        want.freq = options.sampleRate;
        // Format is not among the changes allowed below, so SDL converts where needed and Callback
        // can treat the stream as floats.
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(options.bufferFrames);
        want.callback = &AudioDevice::Callback;
        // SDL keeps this raw pointer, so the object must stay at one address until the device is
        // closed.
        want.userdata = self.get();
        // Opened paused: the callback starts only once the mixer knows the device's rate.
        self->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                           SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (self->device != 0) {
            self->channels = have.channels;
            self->mixer.SetOutputRate(have.freq);
        } else {
            spdlog::info("no audio device ({}): sound is off", SDL_GetError());
        }
    } else {
        spdlog::info("no audio system ({}): sound is off", SDL_GetError());
    }
    int rate = self->mixer.OutputRate();
    for (SoundKind kind : kAllSoundKinds) self->AddClip(SoundName(kind), SynthClip(SoundPreset(kind), rate));
    if (self->device != 0) SDL_PauseAudioDevice(self->device, 0);
    return self;
}

AudioDevice::~AudioDevice() {
    // Closing waits for a running callback, so the mixer is not used after this.
    if (device != 0) SDL_CloseAudioDevice(device);
    if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Callback(void* userdata, unsigned char* stream, int bytes) {
    auto* self = static_cast<AudioDevice*>(userdata);
    // For example, 8192 bytes of stereo hold 8192 / (4 * 2) = 1024 frames.
    int frames = bytes / static_cast<int>(sizeof(float) * self->channels);
    self->mixer.Mix(reinterpret_cast<float*>(stream), frames, self->channels);
}

void AudioDevice::AddClip(const std::string& name, PcmClip clip) {
    // Voices playing a replaced clip share ownership of the old samples and finish with them.
    clips[name] = std::make_shared<const PcmClip>(std::move(clip));
}

std::shared_ptr<const PcmClip> AudioDevice::Clip(const std::string& name) const {
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second;
}

AudioMixer::VoiceId AudioDevice::Play(const std::string& name, float volume, bool loop) {
    auto clip = Clip(name);
    if (!clip) {
        if (reportedClips.insert(name).second) spdlog::warn("unknown sound clip \"{}\"", name);
        return AudioMixer::kNoVoice;
    }
    // Nothing would ever drain a silent device's voices; report nothing playing instead.
    if (IsSilent()) return AudioMixer::kNoVoice;
    return mixer.Play(std::move(clip), volume, loop);
}

}  // namespace platform
