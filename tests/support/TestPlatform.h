#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "app/AppBehaviours.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/UiRect.h"

namespace testsupport {

// A fresh engine context over `assets` with the game's behaviours registered and the project
// settings loaded. The date and device language are fixed so that runs repeat; an empty one
// leaves the machine's own. Fails the test with the loader's error; callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop there.
inline void OpenPlatform(std::unique_ptr<platform::Platform>& p, const std::filesystem::path& assets, uint64_t seed,
                         const std::string& today = "2024-03-07", const std::string& language = "English") {
    platform::Platform::Options po;
    po.assetRoot = assets;
    po.seed = seed;
    p = std::make_unique<platform::Platform>(po);
    if (!today.empty()) p->App().SetToday(today);
    if (!language.empty()) p->App().SetDeviceLanguage(language);
    RegisterAppBehaviours();
    std::string error;
    ASSERT_TRUE(p->LoadProjectSettings(error)) << error;
}

// The centre of an interface element in window pixels, after a layout pass, for a scripted tap.
inline glm::vec2 WindowCentre(platform::Platform& p, const platform::SceneObject& element) {
    p.Ui().Layout();
    const auto corners = element.Get<platform::UiRect>()->WorldCorners();
    glm::vec2 sum(0.0f);
    for (const glm::vec3& c : corners) sum += glm::vec2(c);
    return p.Ui().ReferenceToWindow(sum / 4.0f);
}

}  // namespace testsupport
