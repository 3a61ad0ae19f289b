// The spring settle the engine adds beside the standard curves.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/Ease.h"

using platform::SpringValue;

namespace {

// Written out in double precision, independently of the engine's float code.
double Spring(double t) {
    const double pi = 3.14159265358979323846;
    return (std::sin(t * pi * (0.2 + 2.5 * t * t * t)) * std::pow(1 - t, 2.2) + t) * (1 + 1.2 * (1 - t));
}

}  // namespace

TEST(EaseSpring, MatchesItsFormulaHitsItsEndsAndOvershootsOnce) {
    const float points[] = {0.1f, 0.25f, 0.5f, 0.6f, 0.75f, 0.9f};
    for (float t : points) EXPECT_NEAR(SpringValue(t), Spring(t), 1e-5) << "t " << t;
    EXPECT_EQ(SpringValue(0), 0.0f);
    EXPECT_EQ(SpringValue(1), 1.0f) << "a finished spring sits exactly on its target";
    EXPECT_GT(SpringValue(0.5f), 1.0f) << "already past the target half way";
    EXPECT_GT(SpringValue(0.6f), 1.08f) << "at its peak";
    EXPECT_LT(SpringValue(0.8f), 1.0f) << "and rings back below";
}

TEST(EaseSpring, ClampsProgressLikeTheOtherCurves) {
    EXPECT_EQ(SpringValue(-0.3f), 0.0f);
    EXPECT_EQ(SpringValue(1.7f), 1.0f);
    EXPECT_EQ(SpringValue(std::nanf("")), 0.0f);
}
