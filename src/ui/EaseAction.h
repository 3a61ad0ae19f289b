#pragma once
#include <string>
#include <vector>

#include "platform/animation/Ease.h"

// The curves the eased UI components are set up with in templates, in their saved order. The
// numbers are what template files hold, so never reorder them.
// clang-format off
enum class EaseActionMethod : int {
    Linear = 0, Spring = 1,
    InQuad = 2, OutQuad = 3, InOutQuad = 4,
    InCubic = 5, OutCubic = 6, InOutCubic = 7,
    InQuart = 8, OutQuart = 9, InOutQuart = 10,
    InQuint = 11, OutQuint = 12, InOutQuint = 13,
    InSine = 14, OutSine = 15, InOutSine = 16,
    InExpo = 17, OutExpo = 18, InOutExpo = 19,
    InCirc = 20, OutCirc = 21, InOutCirc = 22,
    InBounce = 23, OutBounce = 24, InOutBounce = 25,
    InBack = 26, OutBack = 27, InOutBack = 28,
    InElastic = 29, OutElastic = 30, InOutElastic = 31,
};
// clang-format on

// The UI's ease names mapped onto the engine's curves, so both draw the same shapes.
class EaseAction {
public:
    static constexpr int kCount = 32;

    // The curve's value at t (clamped to 0..1). Spring has no engine ease and uses its own
    // curve; a value outside the list reads as linear.
    static float GetEaseAction(EaseActionMethod method, float t);
    // The engine ease of the same name; false for Spring and for values outside the list.
    static bool ToEngineEase(EaseActionMethod method, platform::Ease& out);
    // "Linear", "Spring", "InQuad", ... in value order: templates may name the ease.
    static const std::vector<std::string>& Names();
};
