#pragma once
// PanelWorld: a small engine world over the real assets with the configuration behaviour and
// the panel root, but no game scene. Level-scene loads are recorded, not built, so panel
// flows run without the game; tests add a game manager or a commander when they need one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/MemoryPrefs.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/ScriptedInput.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiRect.h"
#include "support/TestPlatform.h"
#include "ui/UIManager.h"

class PanelWorld : public ::testing::Test {
public:
    static constexpr double kFrame = 1.0 / 60.0;

protected:
    void TearDown() override { Shutdown(); }

    // A fresh context over `assets`; withConfig adds UI_Config first, as the start scene does.
    void Boot(const std::string& assets = GARRISON_ASSET_DIR, bool withConfig = true) {
        Shutdown();
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenPlatform(p, assets, 7));
        p->SetPrefs(std::make_unique<platform::MemoryPrefs>());
        p->Scene().SetSceneBuilder([this](const std::string& name, std::vector<platform::SceneObject*>&, std::string&) {
            loadedScenes.push_back(name);
            return true;
        });
        finger = std::make_unique<platform::ScriptedInput>(p->Scene());
        p->Input().SetSource(finger.get());
        if (withConfig) {
            p->Scene().CreateObject("UI_Config")->Add<UI_Config>();
            ASSERT_TRUE(UI_Config::loadError.empty()) << UI_Config::loadError;
        }
    }

    // The panel root: a screen canvas with the manager. `placed` builds children first.
    UIManager* MakePanelRoot(const std::function<void(platform::SceneObject&)>& placed = {}) {
        root = p->Scene().CreateObject("Panels");
        root->Add<platform::UiCanvas>();
        if (placed) placed(*root);
        return root->Add<UIManager>();
    }

    void Shutdown() {
        if (!p) return;
        p->Input().SetSource(nullptr);
        finger.reset();
        p.reset();
        StaticData::detectionNetwork = 0;
        UI_Config::loadError.clear();  // a world without UI_Config never clears it itself
        loadedScenes.clear();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) p->Frame(kFrame);
    }
    void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
    // Frames until done() holds; the simulated seconds it took, or -1 after maxSeconds.
    double SecondsUntil(const std::function<bool()>& done, double maxSeconds) {
        const double start = p->Scene().GetClock().Time();
        const int maxFrames = static_cast<int>(maxSeconds / kFrame + 0.5);
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return p->Scene().GetClock().Time() - start;
            p->Frame(kFrame);
        }
        return done() ? p->Scene().GetClock().Time() - start : -1;
    }

    // The centre of an element in window pixels (the window is the reference canvas here).
    glm::vec2 WindowCentre(const platform::SceneObject& element) { return testsupport::WindowCentre(*p, element); }
    void Tap(const platform::SceneObject& element) {
        const glm::vec2 at = WindowCentre(element);
        finger->Tap(at.x, at.y);
        Frames(3);
    }

    std::unique_ptr<platform::Platform> p;
    std::unique_ptr<platform::ScriptedInput> finger;
    platform::SceneObject* root = nullptr;
    std::vector<std::string> loadedScenes;
};
