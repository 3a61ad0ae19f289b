// The mixer is the one part of the game used from two threads: the sound device's thread mixes
// while the game's thread starts and stops clips. These tests make both sides busy at once, so
// a thread-sanitizer build (scripts/sanitize.sh thread) sees every shared access.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "render/AudioDevice.h"
#include "render/AudioMixer.h"
#include "render/SynthClip.h"

namespace platform {
namespace {

std::shared_ptr<const PcmClip> Tone(float level, size_t length) {
    auto clip = std::make_shared<PcmClip>();
    clip->samples.assign(length, level);
    return clip;
}

// A stand-in device thread: mixes until told to stop and checks every buffer it writes.
class MixThread {
public:
    explicit MixThread(AudioMixer& mixer)
        : thread([this, &mixer] {
              std::vector<float> out(256 * 2);
              while (!stop.load()) {
                  mixer.Mix(out.data(), 256, 2);
                  for (float s : out)
                      if (!(s >= -1.0f && s <= 1.0f)) outOfRange.store(true);
                  mixes.fetch_add(1);
              }
          }) {}
    ~MixThread() { Join(); }
    void Join() {
        stop.store(true);
        if (thread.joinable()) thread.join();
    }
    // Lets the game thread go on only once the device has mixed `count` more buffers.
    void WaitForMixes(int count) {
        const int target = mixes.load() + count;
        while (mixes.load() < target) std::this_thread::yield();
    }
    std::atomic<bool> outOfRange{false};

private:
    std::atomic<bool> stop{false};
    std::atomic<int> mixes{0};
    std::thread thread;
};

TEST(AudioThreadTest, GameThreadPlaysAndStopsWhileTheDeviceMixes) {
    AudioMixer mixer(48000, 4);
    MixThread device(mixer);
    std::vector<AudioMixer::VoiceId> started;
    for (int round = 0; round < 200; ++round) {
        // More voices than the mixer has, loud enough to clip: stealing and clamping both run.
        const AudioMixer::VoiceId a = mixer.Play(Tone(0.9f, 64 + round % 7), 1.0f, round % 3 == 0);
        const AudioMixer::VoiceId b = mixer.Play(Tone(-0.9f, 4096), 0.8f, true);
        ASSERT_NE(a, AudioMixer::kNoVoice);
        ASSERT_NE(b, AudioMixer::kNoVoice);
        started.push_back(a);
        started.push_back(b);
        mixer.SetVoiceVolume(a, 0.5f);
        mixer.SetVolume(static_cast<float>(round % 10) / 10.0f);
        mixer.SetMuted(round % 5 == 0);
        if (round % 4 == 0) mixer.SetOutputRate(round % 8 == 0 ? 44100 : 48000);
        EXPECT_LE(mixer.ActiveVoices(), 4);
        mixer.Stop(b);
        EXPECT_FALSE(mixer.IsPlaying(b)) << "a stopped voice is gone at once, whatever the device does";
        if (round % 10 == 9) mixer.StopAll();
        device.WaitForMixes(1);
    }
    mixer.StopAll();
    device.WaitForMixes(1);
    device.Join();
    EXPECT_FALSE(device.outOfRange.load()) << "a mixed buffer left -1..1";
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    for (size_t i = 1; i < started.size(); ++i) EXPECT_NE(started[i], started[i - 1]);
}

TEST(AudioThreadTest, SoundDeviceThreadMixesWhileTheGamePlays) {
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        auto device = AudioDevice::Open({48000, 4, 256});
        ASSERT_NE(device, nullptr);
        ASSERT_FALSE(device->IsSilent());
        // Only a mix ends a one-shot voice: waiting on one proves the device thread ran meanwhile.
        device->AddClip("Blip", PcmClip{std::vector<float>(16, 0.5f), device->SampleRate()});
        for (int round = 0; round < 300; ++round) {
            if (round % 30 == 0) {
                const AudioMixer::VoiceId blip = device->Play("Blip");
                ASSERT_NE(blip, AudioMixer::kNoVoice);
                while (device->Mixer().IsPlaying(blip)) std::this_thread::yield();
            }
            const AudioMixer::VoiceId voice = device->Play(round % 2 ? "Shoot" : "PickUp", 0.7f, round % 3 == 0);
            ASSERT_NE(voice, AudioMixer::kNoVoice);
            device->SetVolume(round % 2 ? 0.4f : 1.0f);
            device->SetMuted(round % 7 == 0);
            if (round % 2 == 0) {
                device->Stop(voice);
                EXPECT_FALSE(device->Mixer().IsPlaying(voice));
            }
        }
        device->Mixer().StopAll();
        EXPECT_EQ(device->Mixer().ActiveVoices(), 0);
    }  // closing joins the device thread
    if (previous) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace platform
