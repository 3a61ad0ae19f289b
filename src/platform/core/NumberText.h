#pragma once
// Floating-point text in the C locale through one door: the standard calls where the library has
// them, otherwise fmt for writing and fast_float for reading (the browser build's libc++ lacks
// both), with the standard's results: the written text and the out-of-range errors match.
#include <charconv>
#include <cmath>
#include <system_error>

#if defined(__cpp_lib_to_chars)
#define GARRISON_STD_FLOAT_CHARS 1
#else
#define GARRISON_STD_FLOAT_CHARS 0
#endif
// The fallback is compiled wherever its libraries are, so it is tested against the standard.
#if __has_include(<fast_float/fast_float.h>) && __has_include(<fmt/format.h>)
#define GARRISON_FALLBACK_FLOAT_CHARS 1
#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#else
#define GARRISON_FALLBACK_FLOAT_CHARS 0
#endif

namespace platform {

#if GARRISON_FALLBACK_FLOAT_CHARS
namespace fallback {

// std::to_chars(first, last, value, format, precision); precision < 0 means the shortest form
// that reads back exactly.
// fmt's bare "{}" gives the shortest round-trip digits but picks its own layout, and its 'e'
// means six digits; the standard's shortest scientific form is laid out from those digits.
template <class T>
std::to_chars_result ShortestScientific(char* first, char* last, T value) {
    char text[64];
    char* end = fmt::format_to_n(text, sizeof text, "{}", value).out;
    const char* c = text;
    std::string out;
    if (*c == '-') out += *c++;
    if (!std::isfinite(value)) {
        out.append(c, static_cast<size_t>(end - c));
    } else {
        std::string digits;
        int pointAt = -1;  // digits before the decimal point
        int exponent = 0;
        for (; c != end && *c != 'e' && *c != 'E'; ++c) {
            if (*c == '.') pointAt = static_cast<int>(digits.size());
            else digits += *c;
        }
        if (c != end) {
            // The text is not NUL-terminated: read the exponent within it, not past its end.
            const char* e = c + 1;
            if (e != end && *e == '+') ++e;
            std::from_chars(e, end, exponent);
        }
        if (pointAt < 0) pointAt = static_cast<int>(digits.size());
        size_t lead = digits.find_first_not_of('0');
        if (lead == std::string::npos) {  // zero
            digits = "0";
            exponent = 0;
        } else {
            exponent += pointAt - static_cast<int>(lead) - 1;
            digits.erase(0, lead);
            digits.erase(digits.find_last_not_of('0') + 1);
        }
        out += digits[0];
        if (digits.size() > 1) out += '.' + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    }
    if (out.size() > static_cast<size_t>(last - first)) return {last, std::errc::value_too_large};
    return {std::copy(out.begin(), out.end(), first), std::errc()};
}

template <class T>
std::to_chars_result FloatToChars(char* first, char* last, T value, std::chars_format format, int precision = -1) {
    fmt::format_to_n_result<char*> r;
    const auto room = static_cast<size_t>(last - first);
    const bool scientific = format == std::chars_format::scientific;
    const bool fixed = format == std::chars_format::fixed;
    if (precision < 0) {
        // fmt's bare 'e' is the shortest round trip, like the standard's; 'general' has no
        // fmt spelling, so the shorter of the two forms is taken the way the standard does.
        if (scientific) return ShortestScientific(first, last, value);
        if (fixed) r = fmt::format_to_n(first, room, "{:f}", value);
        else r = fmt::format_to_n(first, room, "{}", value);
    } else if (scientific) {
        r = fmt::format_to_n(first, room, "{:.{}e}", value, precision);
    } else if (fixed) {
        r = fmt::format_to_n(first, room, "{:.{}f}", value, precision);
    } else {
        r = fmt::format_to_n(first, room, "{:.{}g}", value, precision);
    }
    if (r.size > room) return {last, std::errc::value_too_large};
    return {r.out, std::errc()};
}

// std::from_chars(first, last, value, format), out-of-range included: a finite text too large
// or too small for T reports result_out_of_range and leaves value alone.
template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value,
                                      std::chars_format format = std::chars_format::general) {
    fast_float::chars_format ff = fast_float::chars_format::general;
    if (format == std::chars_format::scientific) ff = fast_float::chars_format::scientific;
    else if (format == std::chars_format::fixed) ff = fast_float::chars_format::fixed;
    else if (format == std::chars_format::hex) return {first, std::errc::invalid_argument};
    T parsed{};
    const auto r = fast_float::from_chars(first, last, parsed, ff);
    if (r.ec != std::errc()) return {r.ptr, r.ec};
    // fast_float rounds overflow to infinity and underflow to zero without a word.
    bool nonZeroDigit = false;
    bool spelledInfinity = false;
    for (const char* c = first; c != r.ptr; ++c) {
        if (*c == 'e' || *c == 'E') break;
        if (*c >= '1' && *c <= '9') nonZeroDigit = true;
        if (*c == 'i' || *c == 'I') spelledInfinity = true;
    }
    if ((std::isinf(parsed) && !spelledInfinity) || (parsed == 0 && nonZeroDigit))
        return {r.ptr, std::errc::result_out_of_range};
    value = parsed;
    return {r.ptr, std::errc()};
}

}  // namespace fallback
#endif

#if !GARRISON_STD_FLOAT_CHARS && !GARRISON_FALLBACK_FLOAT_CHARS
#error "no floating-point to_chars/from_chars: install fmt and fast_float"
#endif

// std::to_chars(first, last, value, format[, precision]); precision < 0 means the shortest form.
template <class T>
std::to_chars_result FloatToChars(char* first, char* last, T value, std::chars_format format, int precision = -1) {
#if GARRISON_STD_FLOAT_CHARS
    if (precision < 0) return std::to_chars(first, last, value, format);
    return std::to_chars(first, last, value, format, precision);
#else
    return fallback::FloatToChars(first, last, value, format, precision);
#endif
}

// std::from_chars(first, last, value, format), out-of-range errors included.
template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value,
                                      std::chars_format format = std::chars_format::general) {
#if GARRISON_STD_FLOAT_CHARS
    return std::from_chars(first, last, value, format);
#else
    return fallback::FloatFromChars(first, last, value, format);
#endif
}

}  // namespace platform
