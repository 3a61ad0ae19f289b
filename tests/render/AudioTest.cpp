/*
 * Checks sound synthesis, voice mixing and the SDL-backed device, from the inside out. The
 * synthesis tests build clips from presets or hand-set parameters and measure the samples. The
 * mixer tests play constant-level clips, so the expected output is plain arithmetic on levels and
 * volumes and no sound hardware is involved. Mixing advances playback, so the order and frame
 * counts of the Mix calls decide which voices are still alive at a later check. The device tests
 * choose an SDL driver through the environment before opening, then look at the mixer behind the
 * device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/AudioDevice.h"
#include "render/AudioMixer.h"
#include "render/SynthClip.h"

namespace platform {
namespace {

// Squares are summed in double so that a long clip loses little precision. An empty clip gives 0,
// where the division would give NaN.
double Rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / s.size());
}

double ZeroCrossingsPerSecond(const PcmClip& clip) {
    int crossings = 0;
    for (size_t i = 1; i < clip.samples.size(); ++i)
        crossings += (clip.samples[i - 1] < 0.0f) != (clip.samples[i] < 0.0f) ? 1 : 0;
    return crossings / clip.Duration();
}

TEST(SynthClipTest, EverySoundIsAudibleSizedAndUnclipped) {
    for (SoundKind kind : kAllSoundKinds) {
        SCOPED_TRACE(SoundName(kind));
        SynthParams params = SoundPreset(kind);
        PcmClip clip = SynthClip(params, 44100);
        EXPECT_EQ(clip.sampleRate, 44100);
        EXPECT_GT(clip.Duration(), 0.03) << "long enough to be heard";
        EXPECT_LT(clip.Duration(), 3.0) << "a sound effect, not a track";
        EXPECT_GT(Rms(clip.samples), 0.02);
        float peak = 0.0f;
        for (float s : clip.samples) peak = std::max(peak, std::abs(s));
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.1f);
        // Fades out instead of stopping on a click.
        EXPECT_LT(std::abs(clip.samples.back()), 0.01f);
        // Vector equality compares the floats exactly, so synthesis must not depend on state left
        // over from the call before.
        EXPECT_EQ(SynthClip(params, 44100).samples, clip.samples);  // repeatable
    }
    // The explosion rumbles low; the pick-up blip is a high tone.
    EXPECT_LT(ZeroCrossingsPerSecond(SynthClip(SoundPreset(SoundKind::Explosion), 48000)),
              ZeroCrossingsPerSecond(SynthClip(SoundPreset(SoundKind::PickUp), 48000)));
}

// A clip lasts what it is asked for at any rate, and its loudest sample is the volume asked for.
TEST(SynthClipTest, DurationAndVolumeAreWhatWasAskedFor) {
    struct Case {
        float duration, volume;
        int rate;
        size_t samples;
    };
    // The expected count is duration times rate: 0.25 s is 11025 samples at 44100 and 2000 at
    // 8000. The first two cases differ only in rate, so a length tied to one fixed rate would
    // fail.
    const Case cases[] = {{0.25f, 0.6f, 44100, 11025}, {0.25f, 0.6f, 8000, 2000}, {1.0f, 0.3f, 48000, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s at " << c.rate);
        SynthParams p = SoundPreset(SoundKind::PickUp);
        p.duration = c.duration;
        p.volume = c.volume;
        const PcmClip clip = SynthClip(p, c.rate);
        EXPECT_EQ(clip.samples.size(), c.samples);
        float peak = 0.0f;
        for (float s : clip.samples) peak = std::max(peak, std::abs(s));
        EXPECT_NEAR(peak, c.volume, 0.01f);
    }
}

TEST(SynthClipTest, DegenerateParametersGiveSafeClips) {
    SynthParams p;
    p.duration = 0.0f;
    EXPECT_TRUE(SynthClip(p, 48000).samples.empty());
    p.duration = 0.1f;
    p.volume = 5.0f;  // asked louder than full scale
    // A rate of 0 has to be replaced by 48000 rather than used as a divisor or stored in the clip.
    PcmClip loud = SynthClip(p, 0);
    EXPECT_EQ(loud.sampleRate, 48000);
    for (float s : loud.samples) ASSERT_LE(std::abs(s), 1.0f);
}

// With one level throughout, the expected output does not depend on the playback position, only on
// whether the voice is still running.
std::shared_ptr<const PcmClip> Constant(float value, size_t length, int rate = 48000) {
    auto clip = std::make_shared<PcmClip>();
    clip->samples.assign(length, value);
    clip->sampleRate = rate;
    return clip;
}

std::vector<float> Mix(AudioMixer& mixer, int frames, int channels = 1) {
    // The buffer starts at 99, far outside the sample range, so a sample the mixer leaves
    // unwritten fails the checks instead of passing for silence.
    std::vector<float> out(static_cast<size_t>(frames) * channels, 99.0f);
    mixer.Mix(out.data(), frames, channels);
    return out;
}

TEST(AudioMixerTest, SumsVoicesUnderVoiceAndGlobalVolume) {
    AudioMixer mixer(48000, 4);
    mixer.Play(Constant(0.2f, 100), 1.0f);
    auto half = mixer.Play(Constant(0.4f, 100), 0.5f);
    // 0.2 * 1.0 + 0.4 * 0.5 = 0.4, in all eight samples of the four stereo frames.
    std::vector<float> out = Mix(mixer, 4, 2);
    for (float s : out) EXPECT_NEAR(s, 0.4f, 1e-6f);  // both channels get the mono mix
    mixer.SetVoiceVolume(half, 0.0f);
    mixer.SetVolume(0.5f);
    // Only the first voice is still heard: 0.2 * 1.0 * 0.5 = 0.1.
    for (float s : Mix(mixer, 4)) EXPECT_NEAR(s, 0.1f, 1e-6f);
    mixer.SetMuted(true);
    for (float s : Mix(mixer, 4)) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(mixer.ActiveVoices(), 2);  // muted voices keep their place
}

TEST(AudioMixerTest, MutedVoicesKeepRunningToTheirEnd) {
    AudioMixer mixer(48000, 4);
    auto voice = mixer.Play(Constant(0.5f, 10));
    mixer.SetMuted(true);
    // The output is dropped; the call is there to move the muted voice 8 samples into its 10,
    // which leaves two for the next mix.
    Mix(mixer, 8);
    mixer.SetMuted(false);
    std::vector<float> out = Mix(mixer, 4);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out[1], 0.5f, 1e-6f);
    EXPECT_EQ(out[2], 0.0f);  // past the clip's end
    EXPECT_FALSE(mixer.IsPlaying(voice));
}

TEST(AudioMixerTest, LoopsStopsAndStealsTheOldestVoice) {
    AudioMixer mixer(48000, 2);
    auto loop = mixer.Play(Constant(0.1f, 3), 1.0f, true);
    // Ten frames from a 3-sample clip run through it three times and begin a fourth, so a gap at a
    // wrap would show.
    for (float s : Mix(mixer, 10)) EXPECT_NEAR(s, 0.1f, 1e-6f);
    EXPECT_TRUE(mixer.IsPlaying(loop));
    // The mixer holds two voices, so this one takes the free place and only the next has to steal.
    auto second = mixer.Play(Constant(0.2f, 100));
    auto third = mixer.Play(Constant(0.3f, 100));  // both busy: the loop started first gives way
    EXPECT_FALSE(mixer.IsPlaying(loop));
    EXPECT_TRUE(mixer.IsPlaying(second));
    EXPECT_TRUE(mixer.IsPlaying(third));
    mixer.Stop(second);
    EXPECT_FALSE(mixer.IsPlaying(second));
    // With the loop stolen and the second voice stopped, the third is heard alone at its own
    // level.
    EXPECT_NEAR(Mix(mixer, 1)[0], 0.3f, 1e-6f);
    mixer.StopAll();
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    // StopAll has just freed the voices, so a refusal here comes from the clip being null or
    // empty, not from a full mixer.
    EXPECT_EQ(mixer.Play(nullptr), AudioMixer::kNoVoice);
    EXPECT_EQ(mixer.Play(Constant(0.1f, 0)), AudioMixer::kNoVoice);
    mixer.Stop(AudioMixer::kNoVoice);  // harmless
}

TEST(AudioMixerTest, ClampsTheSumAndKeepsPitchAcrossRates) {
    AudioMixer mixer(48000, 4);
    mixer.Play(Constant(0.8f, 100));
    mixer.Play(Constant(0.8f, 100));
    // 0.8 + 0.8 = 1.6 is cut to full scale, and the comparison is exact because a clamp returns
    // the limit itself.
    for (float s : Mix(mixer, 4)) EXPECT_EQ(s, 1.0f);
    mixer.StopAll();
    // A 24 kHz clip of 10 samples lasts 20 output samples at 48 kHz.
    auto voice = mixer.Play(Constant(0.5f, 10, 24000));
    std::vector<float> out = Mix(mixer, 30);
    // Output sample 17 falls at 8.5 in the clip, between two real samples, and sample 20 falls at
    // 10, just past the end. Samples 18 and 19 are left unchecked, so the test does not pin how
    // the last sample fades or holds.
    EXPECT_NEAR(out[17], 0.5f, 1e-6f);
    EXPECT_EQ(out[20], 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(voice));
}

// Puts SDL_AUDIODRIVER back after each test, since the environment is shared by the whole process
// and a leftover driver name would reach later tests.
class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("SDL_AUDIODRIVER");
        // Copied into a string because a later setenv may invalidate the pointer that getenv
        // returned.
        saved = previous ? previous : "";
        hadDriver = previous != nullptr;
    }
    void TearDown() override {
        if (hadDriver) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }
    std::string saved;
    // Tells a variable that was unset from one set to an empty string, which look the same in the
    // saved text.
    bool hadDriver = false;
};

TEST_F(AudioDeviceTest, DummyDriverPlaysTheGameSounds) {
    // Must come before Open, because SDL reads the variable when its audio starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = AudioDevice::Open();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsSilent());
    for (SoundKind kind : kAllSoundKinds) {
        ASSERT_TRUE(device->HasClip(SoundName(kind)));
        EXPECT_EQ(device->Clip(SoundName(kind))->sampleRate, device->SampleRate());
    }
    EXPECT_NE(device->Play("Pay", 0.5f), AudioMixer::kNoVoice);
    EXPECT_EQ(device->Play("NoSuchSound"), AudioMixer::kNoVoice);
    device->SetVolume(0.3f);
    device->SetMuted(true);
    // Read from the mixer, not the device, to show that the settings were passed on.
    EXPECT_FLOAT_EQ(device->Mixer().Volume(), 0.3f);
    EXPECT_TRUE(device->Mixer().Muted());
}

TEST_F(AudioDeviceTest, NoAudioDeviceMeansSilenceWithoutErrors) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto device = AudioDevice::Open();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsSilent());
    EXPECT_TRUE(device->HasClip("Explosion"));
    // The clip is known to exist from the check above, so the missing voice is due to the silent
    // device and not to an unknown name.
    EXPECT_EQ(device->Play("Explosion"), AudioMixer::kNoVoice);
    EXPECT_EQ(device->Mixer().ActiveVoices(), 0) << "nothing plays on a silent device";
    device->SetVolume(0.5f);
    device->SetMuted(true);
    device->Stop(AudioMixer::kNoVoice);
    EXPECT_FLOAT_EQ(device->Mixer().Volume(), 0.5f) << "settings are kept for when a device comes";
    EXPECT_TRUE(device->Mixer().Muted());
    std::vector<float> out = Mix(device->Mixer(), 8, 2);
    for (float s : out) EXPECT_EQ(s, 0.0f);
}

}  // namespace
}  // namespace platform
