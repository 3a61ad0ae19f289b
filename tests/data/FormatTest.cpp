/*
 * Table-driven checks of the conversions from numbers to text and back, of the time text and of
 * the angle helpers. The tests list inputs beside the expected result and loop over them, so a new
 * edge case is usually one more row. Writing and parsing floats are first pinned separately, then
 * joined in a round trip. The functions are called as statics, so no world is built and the tests
 * share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DataWorld.h"
#include "data/InvariantFormat.h"
#include "data/UI_Config.h"

namespace {

struct FloatCase {
    float value;
    const char* text;
};

// The save format's float text: what a C# float.ToString() in the invariant culture writes.
TEST(InvariantFormatTest, FloatTextHasAtMostSevenSignificantDigitsAndTheInvariantExponentForm) {
    // The seventh digit is rounded, not cut: 12345678 becomes 1.234568E+07. The rows also pin
    // where the exponent form begins: 1234567 and 0.0001 stay plain, 1e7 and 1e-05 do not.
    // Negative zero loses its sign.
    const std::vector<FloatCase> cases = {
        {1.5f, "1.5"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {-2.25f, "-2.25"},
        {1e-05f, "1E-05"},
        {1e+08f, "1E+08"},
        {0.1f, "0.1"},
        {0.0001f, "0.0001"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {1e7f, "1E+07"},
        {3.14159265f, "3.141593"},
        {-0.000012345f, "-1.2345E-05"},
        {100.0f, "100"},
        {2.5e-38f, "2.5E-38"},
        {std::numeric_limits<float>::max(), "3.402823E+38"},
        {std::nanf(""), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(InvariantFormat::Float(c.value), c.text) << "value " << c.value;
}

// A number parses only when the whole text is one (spaces around it aside); an int only when it
// is a whole number that fits.
TEST(InvariantFormatTest, ParsesOnlyTextsThatAreWhollyANumber) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // The words NaN and Infinity, which Float writes for such values, are refused here, so only
    // finite floats read back. 1e99 is well formed but lies beyond the float range.
    const std::vector<Case> cases = {
        {"1.5", true, 1.5f}, {"-2.25", true, -2.25f}, {"1E-05", true, 1e-05f}, {" 3 ", true, 3.0f},
        {"+4", true, 4.0f},  {"", false, 0},          {"x", false, 0},         {"1.5x", false, 0},
        {"1,5", false, 0},   {"NaN", false, 0},       {"Infinity", false, 0},  {"1e99", false, 0},
        {"+-1", false, 0},   {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // No row parses to -99, so an untouched output can be told from one that a failed parse
        // set to 0.
        float out = -99;
        EXPECT_EQ(InvariantFormat::ParseFloat(c.text, out), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(out, c.value) << c.text;
        else
            EXPECT_EQ(out, -99) << "a failed parse leaves the output alone: " << c.text;
    }
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    // 1.0 and 1e3 are refused for their form although their values are whole; 99999999999 is
    // refused because it exceeds 2147483647, the largest int.
    const IntCase ints[] = {
        {"-12", true, -12}, {"0", true, 0},         {"2147483647", true, 2147483647},
        {"1.5", false, 0},  {"1.0", false, 0},      {"1e3", false, 0},
        {"", false, 0},     {"12x", false, 0},      {"99999999999", false, 0},
    };
    for (const IntCase& c : ints) {
        int out = -99;
        EXPECT_EQ(InvariantFormat::ParseInt(c.text, out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.ok ? c.value : -99) << c.text;
    }
}

TEST(InvariantFormatTest, EveryFloatTextReadsBackToSevenDigits) {
    for (float v : {1.5f, -2.25f, 123.456789f, 1e-05f, 98765.4321f, -0.3333333f, 1e8f}) {
        float back = 0;
        ASSERT_TRUE(InvariantFormat::ParseFloat(InvariantFormat::Float(v), back)) << v;
        // The tolerance is relative because the text keeps digits, not decimals: 123.456789 is
        // written as 123.4568, off by about 0.00001 where 0.00012 is allowed.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-6f) << v;
    }
}

TEST(NumConversionsTest, ShortensWithSuffixesAndCutsDecimals) {
    struct Case {
        double number;
        int decimals;
        const char* text;
    };
    // Decimals are cut, so 1999 gives 1.99K, and trailing zeros go, so 1500 gives 1.5K. Below 1000
    // no decimals are shown. The pair 999.99 and 999.995 fixes where the text changes from 999 to
    // 1K.
    const std::vector<Case> cases = {
        {0, 2, "0"},          {999, 2, "999"},        {999.99, 2, "999"},    {12.75, 2, "12"},
        {1000, 2, "1K"},      {1001, 2, "1K"},        {1010, 2, "1.01K"},    {1234, 2, "1.23K"},
        {1500, 2, "1.5K"},    {1999, 2, "1.99K"},     {1999, 1, "1.9K"},     {1999, 0, "1K"},
        {1234, 3, "1.234K"},  {1234, 9, "1.234K"},    {1234567, 2, "1.23M"}, {1000000, 2, "1M"},
        {2.5e9, 2, "2.5B"},   {7e12, 2, "7T"},        {1e15, 2, "1E+15"},    {1.2345e18, 2, "1.23E+18"},
        {999.995, 2, "1K"},   {-1234, 2, "-1.23K"},   {-5, 2, "-5"},         {-0.001, 2, "0"},
        {12345, 2, "12.34K"}, {123456, 2, "123.45K"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI_Config::OnNumConversions(c.number, c.decimals), c.text)
            << c.number << " with " << c.decimals << " decimals";
}

TEST(TimeTextTest, MinutesAndSecondsWithTwoDigitsAtLeast) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Seconds are cut to whole ones, so 75.9 gives 01:15. Minutes do not roll over into hours:
    // 6000 seconds is 100:00.
    const std::vector<Case> cases = {
        {0, "00:00"},
        {0.9f, "00:00"},
        {5, "00:05"},
        {59.99f, "00:59"},
        {60, "01:00"},
        {75.9f, "01:15"},
        {3599, "59:59"},
        {3600, "60:00"},
        {6000, "100:00"},
        {-3, "00:00"},
        {std::nanf(""), "00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(UI_Config::GetTimeText_Minute(c.seconds), c.text) << c.seconds;
}

TEST(AngleTest, Angle360IsClockwiseFromTheSecondVector) {
    struct Case {
        glm::vec3 from;
        float degrees;
    };
    const glm::vec3 up(0, 1, 0);
    // An equal direction gives 360, not 0, and so does the zero vector. Length plays no part: (3,
    // 0, 0) gives 90 like (1, 0, 0).
    const std::vector<Case> cases = {
        {{1, 0, 0}, 90}, {{0, -1, 0}, 180}, {{-1, 0, 0}, 270}, {{0, 1, 0}, 360},  {{0, 0, 0}, 360},
        {{1, 1, 0}, 45}, {{-1, 1, 0}, 315}, {{3, 0, 0}, 90},   {{1, -1, 0}, 135},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UI_Config::GetAngle_360(c.from, up), c.degrees, 1e-3f)
            << "(" << c.from.x << ", " << c.from.y << ", " << c.from.z << ")";
}

TEST(AngleTest, VectorAngleIsTheHeadingFromPlusZTowardsPlusX) {
    struct Case {
        glm::vec3 b;
        int axis;
        float degrees;
    };
    const glm::vec3 forward(0, 0, 1);
    // Unlike GetAngle_360, an equal direction gives 0 here. Axis -1 reverses the sense of turning,
    // so +X reads 270 instead of 90.
    const std::vector<Case> cases = {
        {{0, 0, 1}, 1, 0},  {{1, 0, 0}, 1, 90},   {{0, 0, -1}, 1, 180}, {{-1, 0, 0}, 1, 270},
        {{1, 0, 1}, 1, 45}, {{-1, 0, 1}, 1, 315}, {{1, 0, 0}, -1, 270}, {{0, 0, 0}, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UI_Config::GetVectorAngle(forward, c.b, c.axis), c.degrees, 1e-3f)
            << "(" << c.b.x << ", " << c.b.y << ", " << c.b.z << ") axis " << c.axis;
}

}  // namespace
