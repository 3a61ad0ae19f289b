#pragma once
// GameWorld: the real game, booted headless on the real assets, for scenario tests.
//
//   class MyTest : public GameWorld {};           // boots in SetUp with the defaults
//   TEST_F(MyTest, X) {
//       Seconds(2);                                // fixed 1/60 s frames, no wall clock
//       ASSERT_TRUE(RunUntil([&] { return ...; }, 30));  // simulated seconds
//       auto* gm = Find<MM_GameManager>();
//       finger->Tap(x, y);                         // scripted pointer, window pixels
//       Restart();                                 // same save, new context: reload tests
//   }
//
// To change what is booted, override Configure() (called before every boot) and edit
// `options`, or call Boot() again yourself after changing them. The save store is the
// in-memory one; `options.save` seeds it. Analytics record (Analytics()); ads are the
// scripted double (ScriptedAdsService()) unless options.localAds asks for the built-in
// network. With no window the window equals the reference canvas: 1080 x 1920 pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/glm.hpp>

#include "data/StaticData.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_LevelManager.h"
#include "services/StatisticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/MemoryPrefs.h"
#include "platform/services/RecordingAnalytics.h"
#include "platform/services/ScriptedAds.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/ScriptedInput.h"
#include "platform/ui/UiRect.h"
#include "render/SpriteLibrary.h"
#include "support/TestPlatform.h"
#include "ui/UI_Main.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Player.h"

class GameWorld : public ::testing::Test {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    struct Options {
        uint64_t seed = 20240611;
        std::string scene = "Start";
        std::string today = "2024-03-07";
        std::string language = "English";
        bool localAds = false;               // the built-in ad network instead of the scripted double
        // The built-in network's settings instead of the asset file's (only with localAds).
        std::optional<platform::AdsSettings> adsSettings;
        std::vector<platform::PrefsEntry> save;  // the save store's contents at boot
    };

protected:
    void SetUp() override {
        Configure();
        Boot();
    }
    void TearDown() override { Shutdown(); }

    // Override to change `options` before the first boot.
    virtual void Configure() {}

    // Boots a fresh context the way the game does at start-up: settings, content check, the
    // save store, services, then the start scene. Fails the test with the game's own error line.
    void Boot() {
        Shutdown();
        ASSERT_NO_FATAL_FAILURE(
            testsupport::OpenPlatform(p, GARRISON_ASSET_DIR, options.seed, options.today, options.language));

        std::string error;
        ASSERT_TRUE(UI_Config::CheckContent(error)) << error;
        auto sprites = std::make_shared<platform::SpriteLibrary>();
        ASSERT_TRUE(sprites->LoadDirectory((std::filesystem::path(GARRISON_ASSET_DIR) / "Sprites").string(), error))
            << error;
        p->Resources().SetSpriteCheck([sprites](const std::string& name) { return sprites->HasSprite(name); });
        ASSERT_TRUE(p->Resources().ValidateAll(error)) << error;

        auto store = std::make_unique<platform::MemoryPrefs>();
        for (const platform::PrefsEntry& e : options.save) store->Put(e);
        p->SetPrefs(std::move(store));

        const platform::ServiceSettings& services = p->Services();
        StatisticData::appKey = services.attributionDevKey;
        StatisticData::appID_Android = services.androidPackageId;
        StatisticData::appID_IOS = services.iosAppId;
        StaticData::rateUrl = services.rateUrl;
        if (options.localAds)
            p->SetAds(std::make_unique<platform::LocalAdNetwork>(options.adsSettings.value_or(p->AdSettings()), p->Rng()));

        finger = std::make_unique<platform::ScriptedInput>(p->Scene());
        p->Input().SetSource(finger.get());

        ASSERT_TRUE(p->Scene().LoadStartScene(options.scene, error)) << error;
        ASSERT_TRUE(UI_Config::loadError.empty()) << UI_Config::loadError;
    }

    // The same device started again: a new context over the same save (or a wiped one).
    void Restart(bool keepSave = true) {
        options.save = keepSave && p ? p->Prefs().Entries() : std::vector<platform::PrefsEntry>{};
        Boot();
    }

    void Shutdown() {
        if (!p) return;
        p->Input().SetSource(nullptr);
        finger.reset();
        p.reset();  // the scene goes first, which clears the instances and the tables
        StaticData::deleteall = 0;
    }

    // ---- time ----
    void Frames(int n) {
        for (int i = 0; i < n; ++i) p->Frame(kFrame);
    }
    void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
    // Runs frames until the condition holds (checked before the first and after each frame);
    // false if it still did not after `maxSeconds` of simulated time.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
        if (done()) return true;
        const int maxFrames = static_cast<int>(maxSeconds / kFrame + 0.5);
        for (int i = 0; i < maxFrames; ++i) {
            p->Frame(kFrame);
            if (done()) return true;
        }
        return false;
    }

    // ---- the world ----
    template <class T>
    T* Find(bool includeInactive = false) {
        return p->Scene().FindBehaviour<T>(includeInactive);
    }
    platform::SceneObject* FindObject(const std::string& name) { return p->Scene().FindObject(name); }
    platform::Platform& Ctx() { return *p; }
    platform::PlatformScene& Scene() { return p->Scene(); }
    platform::PlatformPrefs& Prefs() { return p->Prefs(); }
    platform::RecordingAnalytics* Analytics() { return dynamic_cast<platform::RecordingAnalytics*>(&p->Analytics()); }
    platform::ScriptedAds* ScriptedAdsService() { return dynamic_cast<platform::ScriptedAds*>(&p->Ads()); }
    platform::LocalAdNetwork* LocalAdsService() { return dynamic_cast<platform::LocalAdNetwork*>(&p->Ads()); }
    double GameTime() const { return p->Scene().GetClock().Time(); }
    // Play is on: the HUD has built the level and the commander, the main panel shows and the
    // camera has finished its opening move, so the finger steers the commander.
    static bool PlayIsOn() {
        MM_GameManager* gm = MM_GameManager::instance;
        return gm && gm->LevelManager() && gm->LevelManager()->IsStarted() && gm->m_Player_Obj &&
               gm->gameState == GameState::Playing && UI_Main::instance &&
               UI_Main::instance->Object().ActiveInHierarchy() && MM_CameraMove::instance &&
               !MM_CameraMove::instance->isMove;
    }
    // Every enemy of the current level's groups dies, as if shot; the win point opens after.
    static void KillEveryEnemy() {
        MM_LevelManager* level = MM_GameManager::instance->LevelManager();
        for (platform::SceneObject* c : level->m_EnemyManager_Tra->Children())
            if (MM_EnemyManager* g = c->Get<MM_EnemyManager>()) {
                const std::vector<int> ids = g->idList;
                for (int id : ids) g->OnEnemySoldierDeath(id);
            }
    }
    // The values of the analytics events with this name and parameter, in order.
    std::vector<std::string> EventValues(const std::string& name, const std::string& param) {
        std::vector<std::string> out;
        if (platform::RecordingAnalytics* rec = Analytics())
            for (const platform::AnalyticsCall& c : rec->CallsOf(platform::AnalyticsCallKind::LogString))
                if (c.name == name && c.param == param) out.push_back(c.value);
        return out;
    }
    // A saved int, for seeding `options.save`.
    static platform::PrefsEntry SavedInt(const std::string& key, int value) {
        return platform::PrefsEntry{key, platform::PrefsType::Int, value};
    }
    // The save of a player who has reached campaign level `level` with commander level
    // `playerLevel`: the base items come one by one over the first levels, so a test of one seeds
    // the level it is offered from. Levels 1, 4, 5 and 9 all play in GameScene_1.
    static std::vector<platform::PrefsEntry> AtLevel(int level, int playerLevel = 1) {
        return {SavedInt("recentlevel", level), SavedInt("PlayerLevel", playerLevel)};
    }

    // ---- the finger ----
    // The centre of an interface element in window pixels.
    glm::vec2 WindowCentre(const platform::SceneObject& element) { return testsupport::WindowCentre(*p, element); }
    // Steers the commander towards `target` with the finger on the stick until `done`, checking
    // `each` every frame; lifts the finger at the end. False if `done` never held in time.
    bool Walk(glm::vec3 target, const std::function<bool()>& done, const std::function<void()>& each = {},
              double maxSeconds = 20) {
        const glm::vec2 centre(540, 1400);
        finger->Press(centre);
        Frames(1);
        bool reached = false;
        for (int i = 0; i < static_cast<int>(maxSeconds * 60) && MM_Player::instance; ++i) {
            if (done()) {
                reached = true;
                break;
            }
            glm::vec3 d = target - MM_Player::instance->Object().Position();
            d.y = 0;
            const float len = glm::length(d);
            const glm::vec2 dir = len > 0.2f ? glm::vec2(d.x, d.z) / len : glm::vec2(0);
            finger->Move(centre + glm::vec2(dir.x, -dir.y) * 200.0f);
            Frames(1);
            if (each) each();
        }
        finger->Release(centre);
        Frames(2);
        return reached;
    }
    // Taps an interface element and runs the frames the tap needs to land.
    void Tap(const platform::SceneObject& element) {
        const glm::vec2 at = WindowCentre(element);
        finger->Tap(at.x, at.y);
        Frames(3);
    }

    Options options;
    std::unique_ptr<platform::Platform> p;
    std::unique_ptr<platform::ScriptedInput> finger;
};
