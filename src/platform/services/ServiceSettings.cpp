/*
 * Turns the text of a settings file into a ServiceSettings, or into a one-line error naming the
 * file and the spot that is wrong. Parse() wraps ParseChecked(), which parses the JSON, checks
 * that the root holds the expected keys and then reads the fields one by one, stopping at the
 * first failure. The key check has to come before the reads, because they fetch values with at(),
 * which throws on a missing key. Helpers write to the caller's `error` only on failure, so a
 * success leaves its old content in place.
 */
#include "platform/services/ServiceSettings.h"

#include <spdlog/fmt/fmt.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/core/PlatformResources.h"

namespace platform {

namespace {

// Escapes a key for use in a JSON pointer, where '/' separates levels and '~' starts an escape. A
// single pass over the input keeps the '~' of an escape from being escaped again: "a/b~c" becomes
// "a~1b~0c".
std::string EscapePointerToken(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// A value quoted in an error: short, so the error stays one readable line, and cut without
// serialising the whole value (a hostile one may be nested far too deep to serialise).
std::string Quote(const nlohmann::json& value) { return PlatformResources::JsonPreview(value, 40); }

// The cast matters: a char above 0x7f may be negative, and std::isalnum is undefined for negative
// values other than EOF.
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Accepts two or more dot-separated segments, each starting with a letter and going on with
// letters, digits or underscores.
bool IsPackageId(const std::string& id) {
    size_t segments = 0;
    size_t start = 0;
    // With <= rather than <, an empty segment after a trailing dot is still examined: for "a." the
    // second round starts at 2, equal to the size, finds an empty segment and rejects the id. For
    // "studio.game" start goes 0, 7, 12 and the loop ends with two segments.
    while (start <= id.size()) {
        const size_t dot = std::min(id.find('.', start), id.size());
        const std::string segment = id.substr(start, dot - start);
        if (segment.empty() || !std::isalpha(static_cast<unsigned char>(segment[0]))) return false;
        for (char c : segment)
            if (!IsAlnum(c) && c != '_') return false;
        ++segments;
        start = dot + 1;
    }
    return segments >= 2;
}

// An empty text is refused explicitly, since the loop alone would let it through.
bool IsDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The rate prompt hands this to the desktop's opener: only a web address with a host, and nothing
// that a shell or an argument parser could read as more than one word.
bool IsWebUrl(const std::string& url) {
    size_t hostStart = 0;
    if (url.rfind("https://", 0) == 0)
        hostStart = 8;
    else if (url.rfind("http://", 0) == 0)
        hostStart = 7;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/') return false;
    // Compared as unsigned, so bytes of non-ASCII characters are not mistaken for control
    // characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '\\')
            return false;
    return true;
}

}  // namespace

// An empty pointer means the document root and is printed as "/".
std::string SettingsError(const std::string& fileName, const std::string& pointer,
                          const std::string& reason) {
    return fileName + ": " + (pointer.empty() ? "/" : pointer) + ": " + reason;
}

std::optional<nlohmann::json> ParseSettingsJson(const std::string& text, const std::string& fileName,
                                                std::string& error) {
    size_t offset = 0;
    std::string reason;
    std::optional<nlohmann::json> root = PlatformResources::ParseJsonText(text, offset, reason);
    if (root) return root;
    // The library's position ("... at line 1, column 5: ") is replaced by ours.
    const size_t col = reason.find("column ");
    // Searching from "column " skips any earlier ": " in the message. If either mark is absent,
    // the reason is kept whole.
    const size_t colon = col == std::string::npos ? std::string::npos : reason.find(": ", col);
    if (colon != std::string::npos) reason = reason.substr(colon + 2);
    error = fmt::format("{}:{}: {}", fileName, PlatformResources::LineColumn(text, offset), reason);
    return std::nullopt;
}

bool CheckSettingsKeys(const nlohmann::json& object, const std::string& pointer,
                       std::initializer_list<const char*> keys, const std::string& fileName,
                       std::string& error) {
    // The comma operator sets `error` and then yields false as the result; the same form is used
    // for failures throughout.
    if (!object.is_object()) return error = SettingsError(fileName, pointer, "expected an object"), false;
    // Unknown keys are looked for before missing ones, so a misspelt "rateURL" is reported by its
    // own name rather than as a missing "rateUrl".
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* key : keys) known = known || it.key() == key;
        if (!known)
            return error =
                       SettingsError(fileName, pointer + "/" + EscapePointerToken(it.key()), "unknown key"),
                   false;
    }
    for (const char* key : keys)
        if (!object.contains(key))
            return error = SettingsError(fileName, pointer, fmt::format("missing required key \"{}\"", key)),
                   false;
    return true;
}

// The object must already contain `key`, and `key` is added to the pointer unescaped, so it must
// hold no '/' or '~'. `out` changes only on success.
bool ReadSettingsString(const nlohmann::json& object, const std::string& pointer, const char* key,
                        std::string& out, const std::string& fileName, std::string& error) {
    const nlohmann::json& value = object.at(key);
    const std::string at = pointer + "/" + key;
    if (!value.is_string())
        return error = SettingsError(fileName, at, "expected a string, got " + Quote(value)), false;
    // get_ref throws on a value of another type, so this must follow the is_string check.
    if (value.get_ref<const std::string&>().empty())
        return error = SettingsError(fileName, at, "must not be empty"), false;
    out = value.get<std::string>();
    return true;
}

bool ReadSettingsNumber(const nlohmann::json& object, const std::string& pointer, const char* key, double min,
                        double max, double& out, const std::string& fileName, std::string& error) {
    const nlohmann::json& value = object.at(key);
    const std::string at = pointer + "/" + key;
    if (!value.is_number())
        return error = SettingsError(fileName, at, "expected a number, got " + Quote(value)), false;
    const double number = value.get<double>();
    // Needed before the range test: both comparisons are false for NaN, which would otherwise
    // pass.
    if (!std::isfinite(number)) return error = SettingsError(fileName, at, "expected a finite number"), false;
    if (number < min || number > max) {
        std::string range;
        // An infinite `max` means no upper limit, so the message names only the lower one: with
        // min 0, a value of -2 gives "must not be negative, got -2".
        if (max == std::numeric_limits<double>::infinity())
            range = min == 0 ? "must not be negative" : fmt::format("must be at least {}", min);
        else
            range = fmt::format("must be from {} to {}", min, max);
        return error = SettingsError(fileName, at, fmt::format("{}, got {}", range, number)), false;
    }
    out = number;
    return true;
}

bool ReadSettingsInt(const nlohmann::json& object, const std::string& pointer, const char* key, int min,
                     int max, int& out, const std::string& fileName, std::string& error) {
    const nlohmann::json& value = object.at(key);
    const std::string at = pointer + "/" + key;
    // Goes by how the number is written: 5 passes, 5.0 is a floating-point value and does not.
    if (!value.is_number_integer())
        return error = SettingsError(fileName, at, "expected a whole number, got " + Quote(value)), false;
    // The range is tested on a double, which holds every int exactly, so 3000000000 is refused
    // here instead of being narrowed by get<int>() below.
    const double number = value.get<double>();
    if (number < min || number > max)
        return error = SettingsError(fileName, at,
                                     fmt::format("must be from {} to {}, got {}", min, max, Quote(value))),
               false;
    out = value.get<int>();
    return true;
}

std::optional<ServiceSettings> ServiceSettings::Parse(const std::string& text, const std::string& fileName,
                                                      std::string& error) {
    // Every value is type-checked before use; this turns a check that was missed into the
    // one-line error instead of an abort.
    try {
        return ParseChecked(text, fileName, error);
    } catch (const nlohmann::json::exception& e) {
        // The exception carries no pointer to the value, so the error names the root.
        error = SettingsError(fileName, "", PlatformResources::JsonReason(e));
        return std::nullopt;
    }
}

std::optional<ServiceSettings> ServiceSettings::ParseChecked(const std::string& text, const std::string& fileName,
                                                             std::string& error) {
    std::optional<nlohmann::json> root = ParseSettingsJson(text, fileName, error);
    if (!root) return std::nullopt;
    if (!CheckSettingsKeys(*root, "", {"attributionDevKey", "androidPackageId", "iosAppId", "rateUrl"},
                           fileName, error))
        return std::nullopt;

    // Filled field by field and returned only at the end, so a caller never gets a half-read
    // result.
    ServiceSettings s;
    // The key is never quoted back, not even in an error.
    const nlohmann::json& key = root->at("attributionDevKey");
    // The type test must stay first, as && then keeps get_ref from throwing on a non-string.
    bool keyOk = key.is_string() && key.get_ref<const std::string&>().size() == kDevKeyLength;
    if (keyOk)
        for (char c : key.get_ref<const std::string&>()) keyOk = keyOk && IsAlnum(c);
    if (!keyOk)
        return error = SettingsError(
                   fileName, "/attributionDevKey",
                   fmt::format("expected a {}-character token of letters and digits", kDevKeyLength)),
               std::nullopt;
    s.attributionDevKey = key.get<std::string>();

    if (!ReadSettingsString(*root, "", "androidPackageId", s.androidPackageId, fileName, error))
        return std::nullopt;
    if (!IsPackageId(s.androidPackageId))
        return error = SettingsError(fileName, "/androidPackageId",
                                     "expected a package id such as studio.game (dot-separated names), got " +
                                         Quote(s.androidPackageId)),
               std::nullopt;

    // Read without ReadSettingsString, so a JSON number, an empty string and a string with other
    // characters all get the same message. The id stays text, which keeps leading zeros and sets
    // no size limit.
    const nlohmann::json& ios = root->at("iosAppId");
    if (!ios.is_string() || !IsDigits(ios.get_ref<const std::string&>()))
        return error = SettingsError(fileName, "/iosAppId",
                                     "expected the numeric app id as a string of digits, got " + Quote(ios)),
               std::nullopt;
    s.iosAppId = ios.get<std::string>();

    if (!ReadSettingsString(*root, "", "rateUrl", s.rateUrl, fileName, error)) return std::nullopt;
    if (!IsWebUrl(s.rateUrl))
        return error = SettingsError(fileName, "/rateUrl",
                                     "expected an http(s) address with a host and no spaces or quotes, got " +
                                         Quote(s.rateUrl)),
               std::nullopt;
    return s;
}

}  // namespace platform
