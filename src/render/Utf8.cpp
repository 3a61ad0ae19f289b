/*
 * Decodes UTF-8 one code point at a time; DecodeUtf8 repeats this until the text ends, which works
 * because every path moves the index forward by at least one byte.
 */
#include "render/Utf8.h"

namespace platform {

// The index must be below text.size(), as the lead byte is read unchecked.
char32_t NextCodepoint(std::string_view text, size_t& index) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    // Smallest value that needs this length: C0 AF decodes to 0x2F, below 0x80, so it is rejected
    // as overlong.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++index;
        return kReplacementChar;
    }
    if (index + length > text.size()) {
        ++index;
        return kReplacementChar;
    }
    for (int i = 1; i < length; ++i) {
        unsigned char c = byte(index + i);
        if ((c & 0xC0) != 0x80) {
            ++index;
            return kReplacementChar;
        }
        // Each continuation byte adds six bits: E2 82 AC becomes 0x2, 0x82, then 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++index;
        return kReplacementChar;
    }
    index += length;
    return cp;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) out.push_back(NextCodepoint(text, i));
    return out;
}

}  // namespace platform
