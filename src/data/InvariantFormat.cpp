/*
 * Turns numbers into text and back without regard to the locale. Both parsers trim blanks, drop
 * one plus sign, and accept the text only if all of it is a number; on failure `out` keeps its
 * value.
 */
#include "data/InvariantFormat.h"
#include "platform/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// Strips spaces and tabs only, so a line break left in the text makes the parse fail.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// from_chars takes no '+': drop one, but never in front of another sign.
std::string_view DropPlus(std::string_view text) {
    // "+5" becomes "5", while "+-5" stays whole and is refused instead of being read as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

}  // namespace

std::string InvariantFormat::Float(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return "0";  // negative zero too: "-0" would only confuse a reader
    char buffer[32];
    // Seven significant digits: 0.1f prints as "0.1", but 16777216 becomes "1.677722E+07", so
    // large values may not read back exactly.
    const auto result = platform::FloatToChars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

bool InvariantFormat::ParseFloat(std::string_view text, float& out) {
    text = DropPlus(Trim(text));
    if (text.empty()) return false;
    float value = 0;
    const auto result =
        platform::FloatFromChars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The end pointer rejects trailing text such as "1.5x"; the finite check means the "NaN" and
    // "Infinity" that Float writes are not read back.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool InvariantFormat::ParseInt(std::string_view text, int& out) {
    text = DropPlus(Trim(text));
    if (text.empty()) return false;
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Values beyond int set an error code, and "2.5" stops at the point, so both fail.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    out = value;
    return true;
}
