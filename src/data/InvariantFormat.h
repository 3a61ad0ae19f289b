#pragma once
#include <string>
#include <string_view>

// Number texts that never depend on the user's locale: save data is read back on devices
// set to any language, so the decimal point is always '.'.
class InvariantFormat {
public:
    // General format with at most 7 significant digits, no trailing zeros, exponent form
    // for magnitudes below 1E-05 or from 1E+07 on: 1.5, 0, -2.25, 1E-05, 1E+08, 0.1.
    static std::string Float(float value);
    // Strict parses: the whole text (spaces around it allowed, an optional sign) must be
    // one number. A float must also be finite and in range.
    static bool ParseFloat(std::string_view text, float& out);
    static bool ParseInt(std::string_view text, int& out);
};
