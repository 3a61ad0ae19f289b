// The browser build writes and reads numbers through the fmt/fast_float fallback; saves and
// tables written on one build must read back the same on the other, so the fallback is held
// to the standard library's results here, where both exist.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/core/NumberText.h"

#if GARRISON_FALLBACK_FLOAT_CHARS

namespace {

// A negative precision picks the overload without one, which writes the shortest text that reads
// back to the same value. Passing the number on would instead ask for a fixed count of digits.
template <class T>
std::string StdText(T v, std::chars_format f, int precision) {
    char buf[64];
    auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, v, f) : std::to_chars(buf, buf + sizeof buf, v, f, precision);
    // to_chars writes no terminator, so the text ends at the returned pointer.
    return std::string(buf, r.ptr);
}

template <class T>
std::string FallbackText(T v, std::chars_format f, int precision) {
    char buf[64];
    auto r = platform::fallback::FloatToChars(buf, buf + sizeof buf, v, f, precision);
    // A failed write leaves the buffer's content unspecified, so the error code is checked before
    // the text is compared.
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

}  // namespace

TEST(NumberText, FallbackWritesWhatTheStandardWrites) {
    // The list mixes exact values, a subnormal (3.0e-310), both ends of the normal range and
    // 0.30000000000000004, which needs 17 digits in its shortest form but becomes 0.3 at 15.
    const double doubles[] = {0.1, 1.0, -2.5, 123456789.125, 1e21, 1e-7, 3.0e-310, 0.30000000000000004,
                              std::numeric_limits<double>::max(), -std::numeric_limits<double>::min(), 1.0 / 3.0};
    for (double v : doubles) {
        SCOPED_TRACE(v);
        EXPECT_EQ(FallbackText(v, std::chars_format::scientific, -1), StdText(v, std::chars_format::scientific, -1));
        EXPECT_EQ(FallbackText(v, std::chars_format::general, 15), StdText(v, std::chars_format::general, 15));
    }
    // At 7 digits 16777216 no longer fits as a plain integer, so both writers must round it and
    // switch to an exponent: 1.677722e+07.
    const float floats[] = {0.1f, 1.0f, -2.5f, 16777216.0f, 1e-5f, 123.456f, 3.4e38f, 1e-40f};
    for (float v : floats) {
        SCOPED_TRACE(v);
        EXPECT_EQ(FallbackText(v, std::chars_format::general, 7), StdText(v, std::chars_format::general, 7));
    }
}

TEST(NumberText, FallbackReportsTooSmallBuffer) {
    char buf[4];
    // 123456.789 takes ten characters and the buffer holds four, so the writer must report the
    // error instead of a cut-off number.
    auto r = platform::fallback::FloatToChars(buf, buf + sizeof buf, 123456.789, std::chars_format::general, 15);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
}

TEST(NumberText, FallbackReadsLikeTheStandard) {
    struct Case {
        const char* text;
    };
    // Good numbers, partial reads, junk, and texts outside the type's range.
    const Case cases[] = {{"0"},     {"-0.0"},   {"1.5"},    {"2.5e-3"}, {"1e308"},  {"1e309"}, {"-1e400"},
                          {"1e-400"}, {"0e-400"}, {"1x"},     {"-"},      {"e5"},     {"+1"},    {"inf"},
                          {"-nan"},   {"  1"},    {".5"},     {"5."},     {"1e"},     {"4.9e-324"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* first = c.text;
        const char* last = c.text + std::char_traits<char>::length(c.text);
        // Both start from the same marker value, so a reader that stores something on failure
        // shows up as a difference.
        double expected = 42, got = 42;
        const auto e = std::from_chars(first, last, expected, std::chars_format::general);
        const auto g = platform::fallback::FloatFromChars(first, last, got, std::chars_format::general);
        EXPECT_EQ(g.ec, e.ec);
        // The end pointer tells how much was consumed: "1x" and "1e" both stop after one
        // character, while "+1" and "  1" stop at the start, since from_chars accepts neither a
        // plus sign nor leading spaces.
        EXPECT_EQ(g.ptr - first, e.ptr - first);
        // NaN never equals itself, so "-nan" needs its own check.
        if (std::isnan(expected)) EXPECT_TRUE(std::isnan(got));
        else EXPECT_EQ(got, expected);  // untouched (42) on every error, as the standard leaves it
    }
    // Float limits differ from double's: 3.5e38 is above the largest float and 1e-46 below the
    // smallest subnormal, though both are ordinary doubles.
    const char* floatCases[] = {"3.4e38", "3.5e38", "1e-46", "1.17549435e-38", "0.1"};
    for (const char* text : floatCases) {
        SCOPED_TRACE(text);
        const char* last = text + std::char_traits<char>::length(text);
        float expected = 7, got = 7;
        const auto e = std::from_chars(text, last, expected);
        const auto g = platform::fallback::FloatFromChars(text, last, got);
        EXPECT_EQ(g.ec, e.ec);
        EXPECT_EQ(got, expected);
    }
}

#else

// The same test name exists in both builds, so a run without the fallback reports a skip instead
// of silently lacking the test.
TEST(NumberText, FallbackReadsLikeTheStandard) { GTEST_SKIP() << "fast_float is not installed (libfast-float-dev)"; }

#endif
