#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at text[index] and moves index past it. Malformed input (stray
// continuation bytes, overlong forms, surrogates, values past U+10FFFF, cut-off sequences)
// yields U+FFFD and skips one byte, so a broken text still draws what it can.
char32_t NextCodepoint(std::string_view text, size_t& index);

std::u32string DecodeUtf8(std::string_view text);

}  // namespace platform
