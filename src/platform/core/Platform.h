#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/services/PlatformApp.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/services/PlatformAds.h"
#include "platform/services/PlatformAnalytics.h"
#include "platform/services/PlatformAudio.h"
#include "platform/services/PlatformHaptics.h"
#include "platform/ui/PlatformInput.h"
#include "platform/services/PlatformPrefs.h"
#include "platform/core/PlatformResources.h"
#include "platform/core/PlatformScene.h"
#include "platform/animation/PlatformTween.h"
#include "platform/ui/PlatformUi.h"
#include "platform/core/Random.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

class PlatformPool;
class PlatformPhysics;

// The one context that owns every engine service for a run (or a test). The game's
// process-wide statics (instances, save-data access, tables) live within its lifetime:
// Platform::Current() is the context being run, and there is at most one at a time.
class Platform {
public:
    struct Options {
        std::filesystem::path assetRoot = "assets";
        uint64_t seed = 1;
    };

    explicit Platform(const Options& options);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    static Platform& Current();
    static bool HasCurrent();

    PlatformScene& Scene() { return *scene; }
    PlatformResources& Resources() { return *resources; }
    PlatformPrefs& Prefs() { return *prefs; }
    void SetPrefs(std::unique_ptr<PlatformPrefs> store) { prefs = std::move(store); }
    PlatformApp& App() { return app; }
    PlatformAudio& Audio() { return audio; }
    PlatformHaptics& Haptics() { return haptics; }
    PlatformPool& Pool() { return *pool; }
    PlatformPhysics& Physics() { return *physics; }
    PlatformUi& Ui() { return *ui; }
    PlatformTween& Tween() { return *tween; }
    PlatformInput& Input() { return *input; }
    Random& Rng() { return random; }
    // Analytics sinks and the ad service; a fresh context has recording / scripted doubles.
    PlatformAnalytics& Analytics() { return *analytics; }
    void SetAnalytics(std::unique_ptr<PlatformAnalytics> service) { analytics = std::move(service); }
    PlatformAds& Ads() { return *ads; }
    void SetAds(std::unique_ptr<PlatformAds> service) { ads = std::move(service); }

    // The named layers and their collision matrix (assets/Settings/Project.json).
    const PhysicsLayers& Layers() const { return layers; }
    // Replaces the table. Refused (false, a one-line error, also logged) once the physics world
    // holds colliders or bodies: they were built on the old matrix and would silently keep it.
    bool SetLayers(const PhysicsLayers& table, std::string& error);
    const ServiceSettings& Services() const { return services; }
    const AdsSettings& AdSettings() const { return adsSettings; }
    // Reads Settings/Project, Settings/Services and Settings/Ads; false with a one-line
    // error naming the file, the place and the reason.
    bool LoadProjectSettings(std::string& error);

    // One frame of the whole engine (see PlatformScene::Frame).
    void Frame(double realDt) { scene->Frame(realDt); }

private:
    PlatformApp app;
    PlatformAudio audio;
    PlatformHaptics haptics;
    Random random;
    PhysicsLayers layers;
    ServiceSettings services;
    AdsSettings adsSettings;
    std::unique_ptr<PlatformAnalytics> analytics;
    std::unique_ptr<PlatformAds> ads;
    struct ServicePump;  // delivers ad events once a frame, on the main thread
    std::unique_ptr<ServicePump> pump;
    std::unique_ptr<PlatformPrefs> prefs;
    std::unique_ptr<PlatformScene> scene;
    std::unique_ptr<PlatformResources> resources;
    std::unique_ptr<PlatformPool> pool;
    std::unique_ptr<PlatformPhysics> physics;
    std::unique_ptr<PlatformUi> ui;
    std::unique_ptr<PlatformTween> tween;
    std::unique_ptr<PlatformInput> input;
};

}  // namespace platform
