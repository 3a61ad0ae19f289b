#pragma once

namespace platform {

// The standard easing curves (in/out/in-out of each family). Each maps progress 0..1 to
// 0..1 and hits 0 and 1 exactly at the ends; Back and Elastic overshoot in between.
// One line per family, In / Out / InOut (the tests walk the families in this order).
// clang-format off
enum class Ease : int {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    Count  // not a curve: the number of curves, for tables and range checks
};
// clang-format on

// What a tween uses when none is set.
constexpr Ease kDefaultEase = Ease::OutQuad;

// The curve's value at progress t; t is clamped to [0, 1] (NaN reads as 0). An out-of-range
// ease (bad content cast from an integer) reads as linear rather than garbage.
float EaseValue(Ease ease, float t);

// A springy settle outside the standard families (so not an Ease value): it rises fast,
// overshoots to about 1.08 near t = 0.6 and rings down onto 1. Clamped like EaseValue.
float SpringValue(float t);

}  // namespace platform
