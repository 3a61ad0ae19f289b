/*
 * Reads the layer settings from JSON into a name table and one 32-bit mask per layer, then answers
 * lookups on them. Parse works in a fixed order: names first, since rules refer to them, then
 * masks with every pair meeting, then the two rule sections, which only clear bits, and last the
 * solver tuning. It stops at the first problem, with one message in error and no result, so a
 * caller never gets a half-filled table.
 */
#include "platform/physics/PhysicsLayers.h"

#include <spdlog/fmt/fmt.h>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

using nlohmann::json;

// JSON pointer token escaping (RFC 6901), so a key holding '/' or '~' still points at itself.
std::string PointerToken(const std::string& key) {
    // Each character is escaped once in a single pass, so the '~' of an inserted "~1" is not
    // escaped again: "a/b~" becomes "a~1b~0".
    std::string out;
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

// nlohmann reports the 1-based index of the last character it read; people edit by line and column.
void LineColumn(const std::string& text, std::size_t byte, std::size_t& line, std::size_t& column) {
    std::size_t index = byte == 0 ? 0 : byte - 1;
    // An error at the end of the input can be reported past the last character; the clamp keeps
    // the loop below inside the text.
    if (index > text.size()) index = text.size();
    line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    column = index - lineStart + 1;
}

// The parser's message without its own prefix and position, which we replace by ours.
std::string ParseReason(const char* what) {
    std::string message = what;
    std::size_t at = message.find("parse error");
    if (at == std::string::npos) return message;
    // The search starts at "parse error", so the exception's bracketed prefix is skipped and the
    // first ": " after the position begins the reason. Without either marker the whole message is
    // kept.
    std::size_t colon = message.find(": ", at);
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Holds references only, so the file name and the error string must outlive it. Fail returns false
// so that a bool helper can report and leave in one statement.
struct Reader {
    const std::string& fileName;
    std::string& error;

    bool Fail(const std::string& pointer, const std::string& reason) {
        error = fmt::format("{}: {}: {}", fileName, pointer.empty() ? "(root)" : pointer, reason);
        return false;
    }
};

}  // namespace

// Bit 0 of row 0 makes the single layer meet itself.
PhysicsLayers::PhysicsLayers() : names{"Default"} { masks[0] = 1u; }

std::optional<PhysicsLayers> PhysicsLayers::Parse(const std::string& jsonText, const std::string& fileName,
                                                  std::string& error) {
    Reader reader{fileName, error};
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        std::size_t line = 0;
        std::size_t column = 0;
        LineColumn(jsonText, e.byte, line, column);
        error = fmt::format("{}:{}:{}: malformed JSON: {}", fileName, line, column, ParseReason(e.what()));
        return std::nullopt;
    } catch (const json::exception& e) {
        error = fmt::format("{}: malformed JSON: {}", fileName, e.what());
        return std::nullopt;
    }

    if (!root.is_object()) {
        reader.Fail("", "expected an object with \"layers\"");
        return std::nullopt;
    }
    for (const auto& [key, value] : root.items()) {
        // A misspelt section name fails here; otherwise its rules would be skipped without notice.
        if (key != "layers" && key != "onlyMeets" && key != "ignore" && key != "physics") {
            reader.Fail("/" + PointerToken(key),
                        "unknown key (expected \"layers\", \"onlyMeets\", \"ignore\" or \"physics\")");
            return std::nullopt;
        }
    }

    PhysicsLayers result;
    // The constructor's "Default" has to go, or it would take number 0 and shift every name from
    // the file by one.
    result.names.clear();
    // Rows past the last layer stay zero, which matters because the defaulted equality compares
    // all 32 rows.
    result.masks.fill(0);

    auto layersIt = root.find("layers");
    if (layersIt == root.end()) {
        reader.Fail("/layers", "missing");
        return std::nullopt;
    }
    if (!layersIt->is_array()) {
        reader.Fail("/layers", "expected an array of layer names");
        return std::nullopt;
    }
    if (layersIt->empty()) {
        reader.Fail("/layers", "at least one layer is needed");
        return std::nullopt;
    }
    for (std::size_t i = 0; i < layersIt->size(); ++i) {
        const json& entry = (*layersIt)[i];
        std::string pointer = fmt::format("/layers/{}", i);
        // Checked per entry so the message points at the first one too many, index 32. Later
        // shifts by a layer number rely on this limit.
        if (i >= static_cast<std::size_t>(kMaxLayers)) {
            reader.Fail(pointer, fmt::format("more than {} layers", kMaxLayers));
            return std::nullopt;
        }
        if (!entry.is_string()) {
            reader.Fail(pointer, "expected a layer name (a string)");
            return std::nullopt;
        }
        std::string name = entry.get<std::string>();
        if (name.empty()) {
            reader.Fail(pointer, "layer name is empty");
            return std::nullopt;
        }
        // LayerOf returns the first match, so a second layer of the same name could never be
        // reached by name.
        if (result.LayerOf(name) >= 0) {
            reader.Fail(pointer, fmt::format("duplicate layer \"{}\"", name));
            return std::nullopt;
        }
        result.names.push_back(name);
    }

    const int count = result.Count();
    // Shifting a 32-bit value by 32 is undefined, so a full table gets its mask directly. Three
    // layers give (1 << 3) - 1 = 7, bits 0 to 2.
    const uint32_t all = count == kMaxLayers ? ~0u : ((1u << count) - 1u);
    for (int i = 0; i < count; ++i) result.masks[i] = all;

    // Clears the bit in both rows, which keeps the matrix symmetric. It works for a == b too, and
    // repeating it changes nothing.
    auto separate = [&result](int a, int b) {
        result.masks[a] &= ~(1u << b);
        result.masks[b] &= ~(1u << a);
    };
    // Resolves a layer name inside the rules; reports the unknown name at its own pointer.
    auto layerAt = [&](const json& value, const std::string& pointer, int& layer) {
        if (!value.is_string()) return reader.Fail(pointer, "expected a layer name (a string)");
        layer = result.LayerOf(value.get<std::string>());
        if (layer < 0)
            return reader.Fail(pointer, fmt::format("unknown layer \"{}\"", value.get<std::string>()));
        return true;
    };

    auto onlyIt = root.find("onlyMeets");
    if (onlyIt != root.end()) {
        if (!onlyIt->is_object()) {
            reader.Fail("/onlyMeets", "expected an object: layer name -> list of the layers it meets");
            return std::nullopt;
        }
        for (const auto& [key, value] : onlyIt->items()) {
            std::string pointer = "/onlyMeets/" + PointerToken(key);
            int layer = result.LayerOf(key);
            if (layer < 0) {
                reader.Fail(pointer, fmt::format("unknown layer \"{}\"", key));
                return std::nullopt;
            }
            if (!value.is_array()) {
                reader.Fail(pointer, "expected an array of layer names");
                return std::nullopt;
            }
            uint32_t meets = 0;
            for (std::size_t i = 0; i < value.size(); ++i) {
                int other = -1;
                if (!layerAt(value[i], fmt::format("{}/{}", pointer, i), other)) return std::nullopt;
                meets |= 1u << other;
            }
            // A layer must list itself to keep meeting itself. With layers A, B, C and the rule A:
            // [B], meets is binary 010, so A is parted from A and C. A later rule C: [A] does not
            // bring the pair A and C back, because bits are never set again.
            for (int other = 0; other < count; ++other) {
                if (!(meets & (1u << other))) separate(layer, other);
            }
        }
    }

    auto ignoreIt = root.find("ignore");
    if (ignoreIt != root.end()) {
        if (!ignoreIt->is_array()) {
            reader.Fail("/ignore", "expected an array of [layer, layer] pairs");
            return std::nullopt;
        }
        for (std::size_t i = 0; i < ignoreIt->size(); ++i) {
            const json& pair = (*ignoreIt)[i];
            std::string pointer = fmt::format("/ignore/{}", i);
            if (!pair.is_array() || pair.size() != 2) {
                reader.Fail(pointer, "expected a pair of two layer names");
                return std::nullopt;
            }
            int a = -1;
            int b = -1;
            if (!layerAt(pair[0], pointer + "/0", a) || !layerAt(pair[1], pointer + "/1", b))
                return std::nullopt;
            // Naming the same layer twice stops it from meeting itself.
            separate(a, b);
        }
    }

    auto physicsIt = root.find("physics");
    if (physicsIt != root.end()) {
        if (!physicsIt->is_object()) {
            reader.Fail("/physics", "expected an object with \"solverIterations\" and \"deactivationTime\"");
            return std::nullopt;
        }
        for (const auto& [key, value] : physicsIt->items()) {
            const std::string pointer = "/physics/" + PointerToken(key);
            if (key == "solverIterations") {
                // The type test must come first, since get throws on a non-number and nothing here
                // catches that. A value written as 10.0 is a float and is refused.
                if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > 100) {
                    reader.Fail(pointer, "expected a whole number from 1 to 100");
                    return std::nullopt;
                }
                result.tuning.solverIterations = value.get<int>();
            } else if (key == "deactivationTime") {
                if (!value.is_number() || !(value.get<double>() >= 0.0) || value.get<double>() > 60.0) {
                    reader.Fail(pointer, "expected seconds from 0 to 60");
                    return std::nullopt;
                }
                result.tuning.deactivationTime = value.get<float>();
            } else {
                reader.Fail(pointer, "unknown key (expected \"solverIterations\" or \"deactivationTime\")");
                return std::nullopt;
            }
        }
    }

    // Removes whatever text the caller's string held before, so an empty error goes with success.
    error.clear();
    return result;
}

int PhysicsLayers::LayerOf(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
}

const std::string& PhysicsLayers::NameOf(int layer) const {
    // The function returns a reference, so the empty result needs storage that outlives the call.
    static const std::string none;
    if (layer < 0 || layer >= Count()) return none;
    return names[layer];
}

bool PhysicsLayers::Collides(int a, int b) const {
    // The range test also keeps the shift below 32, as Count is at most kMaxLayers.
    if (a < 0 || b < 0 || a >= Count() || b >= Count()) return false;
    return (masks[a] >> b) & 1u;
}

uint32_t PhysicsLayers::MaskOf(int layer) const {
    if (layer < 0 || layer >= Count()) return 0;
    return masks[layer];
}

}  // namespace platform
