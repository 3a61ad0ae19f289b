// Every ease the UI components can be set to, by the number templates store, against the
// textbook formulas; and the drive that runs one over a time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "ui/EaseAction.h"
#include "ui/EaseAinmationDrive.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// c3 is c1 + 1 so that InBack lands on 1: at x = 1 it is c3 - c1. c2 feeds InOutBack, whose halves
// meet at 0.5 whatever c2 is: at x = 0.5 the second half gives (-(c2 + 1) + c2 + 2) / 2.
constexpr double c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1;
// Angular steps of the elastic sines. With c4 the sine repeats each time x * 10 grows by 3, so
// every 0.3 of x; with c5 each time x * 20 grows by 4.5, so every 0.225.
constexpr double c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5;

double OutBounce(double x) {
    const double n1 = 7.5625, d1 = 2.75;
    if (x < 1 / d1) return n1 * x * x;
    if (x < 2 / d1) {
        const double u = x - 1.5 / d1;
        return n1 * u * u + 0.75;
    }
    if (x < 2.5 / d1) {
        const double u = x - 2.25 / d1;
        return n1 * u * u + 0.9375;
    }
    // The last arc touches 1 again at x = 1, since u is then 0.125 / d1 and n1 * u * u is
    // 0.015625.
    const double u = x - 2.625 / d1;
    return n1 * u * u + 0.984375;
}

// The saved number, not the row's position, picks both the method and the entry in Names(), so a
// moved row still tests the same ease.
struct Row {
    int saved;  // the number a template holds
    const char* name;
    std::function<double(double)> f;
};

// clang-format off
const Row kRows[] = {
    {0, "Linear", [](double x) { return x; }},
    {1, "Spring", [](double x) { return (std::sin(x * kPi * (0.2 + 2.5 * x * x * x)) * std::pow(1 - x, 2.2) + x) * (1 + 1.2 * (1 - x)); }},
    {2, "InQuad", [](double x) { return x * x; }},
    {3, "OutQuad", [](double x) { return 1 - (1 - x) * (1 - x); }},
    {4, "InOutQuad", [](double x) { return x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2; }},
    {5, "InCubic", [](double x) { return x * x * x; }},
    {6, "OutCubic", [](double x) { return 1 - std::pow(1 - x, 3); }},
    {7, "InOutCubic", [](double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }},
    {8, "InQuart", [](double x) { return std::pow(x, 4); }},
    {9, "OutQuart", [](double x) { return 1 - std::pow(1 - x, 4); }},
    {10, "InOutQuart", [](double x) { return x < 0.5 ? 8 * std::pow(x, 4) : 1 - std::pow(-2 * x + 2, 4) / 2; }},
    {11, "InQuint", [](double x) { return std::pow(x, 5); }},
    {12, "OutQuint", [](double x) { return 1 - std::pow(1 - x, 5); }},
    {13, "InOutQuint", [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 1 - std::pow(-2 * x + 2, 5) / 2; }},
    {14, "InSine", [](double x) { return 1 - std::cos(x * kPi / 2); }},
    {15, "OutSine", [](double x) { return std::sin(x * kPi / 2); }},
    {16, "InOutSine", [](double x) { return -(std::cos(kPi * x) - 1) / 2; }},
    {17, "InExpo", [](double x) { return x == 0 ? 0 : std::pow(2, 10 * x - 10); }},
    {18, "OutExpo", [](double x) { return x == 1 ? 1 : 1 - std::pow(2, -10 * x); }},
    {19, "InOutExpo", [](double x) { return x == 0 ? 0 : x == 1 ? 1 : x < 0.5 ? std::pow(2, 20 * x - 10) / 2 : (2 - std::pow(2, -20 * x + 10)) / 2; }},
    {20, "InCirc", [](double x) { return 1 - std::sqrt(1 - x * x); }},
    {21, "OutCirc", [](double x) { return std::sqrt(1 - std::pow(x - 1, 2)); }},
    {22, "InOutCirc", [](double x) { return x < 0.5 ? (1 - std::sqrt(1 - std::pow(2 * x, 2))) / 2 : (std::sqrt(1 - std::pow(-2 * x + 2, 2)) + 1) / 2; }},
    {23, "InBounce", [](double x) { return 1 - OutBounce(1 - x); }},
    {24, "OutBounce", [](double x) { return OutBounce(x); }},
    {25, "InOutBounce", [](double x) { return x < 0.5 ? (1 - OutBounce(1 - 2 * x)) / 2 : (1 + OutBounce(2 * x - 1)) / 2; }},
    {26, "InBack", [](double x) { return c3 * x * x * x - c1 * x * x; }},
    {27, "OutBack", [](double x) { return 1 + c3 * std::pow(x - 1, 3) + c1 * std::pow(x - 1, 2); }},
    {28, "InOutBack", [](double x) { return x < 0.5 ? (std::pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2 : (std::pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2; }},
    {29, "InElastic", [](double x) { return x == 0 ? 0 : x == 1 ? 1 : -std::pow(2, 10 * x - 10) * std::sin((x * 10 - 10.75) * c4); }},
    {30, "OutElastic", [](double x) { return x == 0 ? 0 : x == 1 ? 1 : std::pow(2, -10 * x) * std::sin((x * 10 - 0.75) * c4) + 1; }},
    {31, "InOutElastic", [](double x) { return x == 0 ? 0 : x == 1 ? 1 : x < 0.5 ? -(std::pow(2, 20 * x - 10) * std::sin((20 * x - 11.125) * c5)) / 2 : (std::pow(2, -20 * x + 10) * std::sin((20 * x - 11.125) * c5)) / 2 + 1; }},
};
// clang-format on

}  // namespace

TEST(UIAnimationEase, EverySavedEaseNumberDrawsItsNamedCurve) {
    // An assert rather than an expect: with a differing count the table and the enum no longer
    // match, and the loop would index Names() by numbers it may not have.
    ASSERT_EQ(std::size(kRows), static_cast<size_t>(EaseAction::kCount));
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const auto m = static_cast<EaseActionMethod>(row.saved);
        EXPECT_EQ(EaseAction::Names()[static_cast<size_t>(row.saved)], row.name) << "templates name it so";
        // Both ends are compared exactly and not through the formula. InElastic without its guard
        // for x == 0 would start at about -0.0005, and a component would then miss its rest pose.
        EXPECT_EQ(EaseAction::GetEaseAction(m, 0), 0.0f);
        EXPECT_EQ(EaseAction::GetEaseAction(m, 1), 1.0f);
        // 0.3 and 0.85 fall in different halves of the InOut curves, and 0.5 takes their second
        // branch because the test is x < 0.5. For OutBounce the three times land in the second,
        // first and third arc.
        for (float t : {0.5f, 0.3f, 0.85f})
            EXPECT_NEAR(EaseAction::GetEaseAction(m, t), row.f(t), 2e-5) << "t " << t;
    }
}

TEST(UIAnimationEase, AllButTheSpringAreTheEnginesOwnCurves) {
    std::set<int> engineEases;
    for (int i = 0; i < EaseAction::kCount; ++i) {
        // Made afresh for each ease, so a value left by the previous round cannot pass for a
        // mapping.
        platform::Ease e{};
        const bool mapped = EaseAction::ToEngineEase(static_cast<EaseActionMethod>(i), e);
        EXPECT_EQ(mapped, i != static_cast<int>(EaseActionMethod::Spring)) << i;
        // Without a mapping there is no engine ease to compare, so Spring stays out of the set and
        // the count below is 32 - 1 = 31.
        if (!mapped) continue;
        engineEases.insert(static_cast<int>(e));
        // Equality is exact here, unlike the 2e-5 allowed against the formulas, because both sides
        // should be the same engine calculation.
        EXPECT_EQ(EaseAction::GetEaseAction(static_cast<EaseActionMethod>(i), 0.37f),
                  platform::EaseValue(e, 0.37f));
    }
    EXPECT_EQ(engineEases.size(), 31u) << "no two names share an engine curve";
    platform::Ease unused{};
    // The saved numbers run from 0 to 31, so 40 stands for a damaged template: no mapping, and the
    // time comes back unchanged, 0.3 for 0.3.
    EXPECT_FALSE(EaseAction::ToEngineEase(static_cast<EaseActionMethod>(40), unused));
    EXPECT_FLOAT_EQ(EaseAction::GetEaseAction(static_cast<EaseActionMethod>(40), 0.3f), 0.3f)
        << "bad data reads as linear";
}

TEST(UIAnimationEase, DriveClampsTimeAndRunsNumbersAndPoints) {
    // The arguments are duration, start, end and ease. At time 1 of 2 the position is 0.5 and
    // InQuad makes 0.25. The clamp matters at the other two times: squaring unclamped positions
    // would give 0.25 for time -1 and 6.25 for time 5.
    const EaseAinmationDrive quad(2, 0, 1, EaseActionMethod::InQuad);
    EXPECT_FLOAT_EQ(quad.getProgress(1), 0.25f);
    EXPECT_FLOAT_EQ(quad.getProgress(-1), 0.0f);
    EXPECT_FLOAT_EQ(quad.getProgress(5), 1.0f);
    // Start and end are positions on the curve, taken before easing: 0.5 squared is 0.25, so the
    // run does not begin at an output of 0.5.
    const EaseAinmationDrive part(1, 0.5f, 1, EaseActionMethod::InQuad);
    EXPECT_FLOAT_EQ(part.getProgress(0), 0.25f) << "starts part way along the curve";

    // 0.25 s of 0.5 s is half way, so each axis is the mean of its ends; y has equal ends and must
    // stay put. Time 3 is clamped to the end point exactly.
    const EaseAinmationDrive path(0.5f, glm::vec3(0, 10, 0), glm::vec3(100, 10, -20),
                                  EaseActionMethod::Linear);
    const glm::vec3 mid = path.GetValueForVector3(0.25f);
    EXPECT_FLOAT_EQ(mid.x, 50);
    EXPECT_FLOAT_EQ(mid.y, 10);
    EXPECT_FLOAT_EQ(mid.z, -10);
    EXPECT_EQ(path.GetValueForVector3(3), glm::vec3(100, 10, -20));
    // Dividing time by a zero duration would be 0 / 0, so this case needs its own answer.
    const EaseAinmationDrive instant(0, 0, 1, EaseActionMethod::Linear);
    EXPECT_FLOAT_EQ(instant.getProgress(0), 1.0f) << "a zero-length run is at its end, not NaN";
}
