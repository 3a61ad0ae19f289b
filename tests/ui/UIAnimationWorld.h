#pragma once
// UIAnimationWorld: a bare engine context with one screen canvas, for the interface motions.
// Elements are built inactive, configured, then switched on, the way a template is loaded.
#include <gtest/gtest.h>

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "app/AppBehaviours.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

class UIAnimationWorld : public ::testing::Test {
public:
    static constexpr double kFrame = 1.0 / 60.0;

protected:
    void SetUp() override {
        platform::Platform::Options po;
        po.assetRoot = GARRISON_ASSET_DIR;
        po.seed = 3;
        p = std::make_unique<platform::Platform>(po);
        RegisterAppBehaviours();
        canvas = p->Scene().CreateObject("Canvas");
        canvas->Add<platform::UiCanvas>();
    }
    void TearDown() override { p.reset(); }

    enum class Widget { None, Image, Text };

    // An inactive element of the given rectangle at (x, y); call `configure`, then Show().
    platform::SceneObject* MakeElement(glm::vec2 size, glm::vec2 pos = {0, 0},
                                       Widget widget = Widget::Image) {
        platform::SceneObject* e = p->Scene().CreateObject("Element", canvas);
        e->SetActive(false);
        auto* rect = e->Add<platform::UiRect>();
        rect->sizeDelta = size;
        rect->anchoredPosition = pos;
        if (widget == Widget::Image) e->Add<platform::UiImage>();
        if (widget == Widget::Text) e->Add<platform::UiText>();
        return e;
    }
    void Show(platform::SceneObject* e) { e->SetActive(true); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) p->Frame(kFrame);
    }
    // Frames until done() holds, at most maxFrames; the number run, or -1.
    int FramesUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 1; i <= maxFrames; ++i) {
            p->Frame(kFrame);
            if (done()) return i;
        }
        return -1;
    }
    static glm::vec2 Anchored(const platform::SceneObject* e) {
        return e->Get<platform::UiRect>()->anchoredPosition;
    }

    std::unique_ptr<platform::Platform> p;
    platform::SceneObject* canvas = nullptr;
};
