#pragma once
// StepWorld: what the hand-built unit worlds share. A temporary asset folder holding the real
// project settings (so the real layers and collision matrix) for the templates a test writes,
// a Platform opened by the world over it or over the shipped assets, and frames of 0.02 s, so
// every frame is exactly one physics step.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "data/StaticData.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

class StepWorld : public ::testing::Test {
protected:
    static constexpr double kStep = 0.02;

    explicit StepWorld(const std::string& prefix) : dir(prefix) { dir.CopyAssets("Settings"); }

    // Opens the context over `assets` on the machine's own date and language. Called from
    // constructors, which cannot stop the test, so a settings failure is reported and the test
    // goes on.
    void Open(const std::filesystem::path& assets, uint64_t seed) { testsupport::OpenPlatform(p, assets, seed, "", ""); }

    void Write(const std::string& relative, const std::string& text) { testsupport::WriteFile(root, relative, text); }
    const platform::Template* LoadTemplate(const std::string& path) {
        std::string error;
        const platform::Template* t = Ctx().Resources().LoadTemplate(path, error);
        EXPECT_TRUE(t) << error;
        return t;
    }

    platform::SceneObject* Wall(glm::vec3 centre, glm::vec3 size) {
        platform::SceneObject* o = Scene().CreateObject("Wall");
        o->SetLayer(Ctx().Layers().LayerOf(StaticData::WALL));
        o->SetPosition(centre);
        o->Add<platform::BoxCollider>()->size = size;
        return o;
    }

    // ---- time ----
    void Steps(int n) {
        for (int i = 0; i < n; ++i) p->Frame(kStep);
    }
    void Seconds(double s) { Steps(static_cast<int>(s / kStep + 0.5)); }

    // ---- looking ----
    int LiveChildren(platform::SceneObject* anchor) {
        int n = 0;
        for (platform::SceneObject* c : anchor->Children()) n += c->IsDestroying() ? 0 : 1;
        return n;
    }

    platform::Platform& Ctx() { return *p; }
    platform::PlatformScene& Scene() { return p->Scene(); }

    testsupport::TempDir dir;
    std::filesystem::path root = dir.Path();
    std::unique_ptr<platform::Platform> p;
};
