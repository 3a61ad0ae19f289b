/*
 * Checks FromToRotation by applying the quaternion it returns to the start direction and comparing
 * the result with the target. Ordinary, opposite, parallel and zero-length inputs are covered.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/MathUtil.h"

using namespace platform;

namespace {

TEST(FromToRotation, TurnsOneDirectionOntoAnother) {
    struct Case {
        const char* name;
        glm::vec3 from, to;
    };
    const Case cases[] = {
        {"quarter turn", {0, 0, 1}, {1, 0, 0}},
        {"up onto a surface normal", {0, 1, 0}, {0.3f, 0.2f, -0.9f}},
        {"lengths do not matter", {0, 0, 5}, {0, 0.01f, -0.02f}},
        {"nearly opposite", {1, 0, 0}, {-1, 0.001f, 0}},
        {"opposite, horizontal", {0, 0, 1}, {0, 0, -1}},
        {"opposite, slanted", {1, 1, 0}, {-2, -2, 0}},
        {"opposite, straight up", {0, 1, 0}, {0, -3, 0}},
        {"opposite, straight down", {0, -1, 0}, {0, 1, 0}},
        {"parallel", {2, 3, 4}, {4, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::quat q = FromToRotation(c.from, c.to);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        const glm::vec3 turned = q * glm::normalize(c.from);
        // Landing on the target is not enough: an extra spin about the target direction would pass
        // the check above but make the total angle larger.
        EXPECT_NEAR(glm::distance(turned, glm::normalize(c.to)), 0.0f, 1e-3f);
        // The shortest turn: its angle is the angle between the two.
        EXPECT_NEAR(AngleBetween(glm::quat(1, 0, 0, 0), q), AngleBetween(c.from, c.to), 0.1f);
    }
}

TEST(FromToRotation, DegenerateInputsAndHalfTurnsKeepEffectsUpright) {
    // A zero vector has no direction to turn from or to, and equal directions need no turn, so all
    // three pairs must give the identity.
    for (const auto& [from, to] : {std::pair{glm::vec3(0), glm::vec3(1, 0, 0)}, std::pair{glm::vec3(1, 0, 0), glm::vec3(0)},
                                   std::pair{glm::vec3(0, 0, 1), glm::vec3(0, 0, 1)}}) {
        const glm::quat q = FromToRotation(from, to);
        // q and -q are the same rotation, so w may be 1 or -1.
        EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-6f) << "identity";
    }
    // A horizontal half turn spins about world up, so what stood upright still does.
    const glm::quat back = FromToRotation({1, 0, 0}, {-1, 0, 0});
    EXPECT_NEAR(glm::distance(back * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
    // Here world up lies along the direction itself and cannot serve as the axis; a normalized
    // zero cross product would show up as NaN.
    EXPECT_FALSE(std::isnan(FromToRotation({0, 1, 0}, {0, -1, 0}).w));
}

}  // namespace
