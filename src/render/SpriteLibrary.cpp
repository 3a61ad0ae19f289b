/*
 * Turns JSON sprite definitions into named sprites and one flat float table of shape layers that a
 * shader can read. LoadDirectory() parses the files in sorted order and hands each to Add(), which
 * checks it through Reader and ReadLayer() and then lets Pack() append its shape layers; glyph
 * layers stay on the sprite and never enter the table. The first error stops the load with a
 * message naming the file and the JSON path, while sprites added before it remain. A sprite finds
 * its rows by the index of its first layer, so the order of packing matters.
 */
#include "render/SpriteLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace platform {

namespace {

using nlohmann::json;

// Each reader returns false with a message "<pointer>: <reason>".
struct Reader {
    // Object and error are held by reference and must outlive the reader.
    const json& object;
    std::string pointer;
    std::string& error;

    bool Fail(const std::string& key, const std::string& reason) {
        error = pointer + "/" + key + ": " + reason;
        return false;
    }
    // Optional only means the key may be absent: a present value of another type still fails. An
    // absent key writes the fallback over whatever out held, so a field's own initial value does
    // not survive. The range is left to the caller.
    bool Number(const std::string& key, float& out, bool required, float fallback = 0.0f) {
        auto it = object.find(key);
        if (it == object.end()) {
            if (required) return Fail(key, "missing number");
            out = fallback;
            return true;
        }
        if (!it->is_number()) return Fail(key, "expected a number");
        out = it->get<float>();
        return true;
    }
    // Takes the value itself rather than looking up a key, so it also serves array elements such
    // as triangle corners; key is only used in the message.
    bool Point(const json& value, const std::string& key, glm::vec2& out) {
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
            return Fail(key, "expected [x, y]");
        out = glm::vec2(value[0].get<float>(), value[1].get<float>());
        return true;
    }
    bool Vec2(const std::string& key, glm::vec2& out, bool required, glm::vec2 fallback = glm::vec2(0.0f)) {
        auto it = object.find(key);
        if (it == object.end()) {
            if (required) return Fail(key, "missing [x, y]");
            out = fallback;
            return true;
        }
        return Point(*it, key, out);
    }
    bool Color(const std::string& key, glm::vec4& out, glm::vec4 fallback) {
        auto it = object.find(key);
        if (it == object.end()) {
            out = fallback;
            return true;
        }
        if (it->is_string()) {
            std::string s = it->get<std::string>();
            // Every digit is checked first because std::stoi throws on text that does not start
            // with a number, and would accept a pair with only one valid digit.
            bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                       std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
            if (!hex) return Fail(key, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
            float v[4] = {1, 1, 1, 1};
            // Each step of i reads the two digits after position i into component i / 2. "#FF8000"
            // gives FF = 1.0, 80 = 128/255 = 0.502 and 00 = 0, then stops at i = 6, leaving alpha
            // at its preset 1.
            for (size_t i = 0; i + 1 < s.size(); i += 2) v[i / 2] = std::stoi(s.substr(i + 1, 2), nullptr, 16) / 255.0f;
            out = glm::vec4(v[0], v[1], v[2], v[3]);
            return true;
        }
        if (it->is_array() && (it->size() == 3 || it->size() == 4)) {
            // With three components alpha stays 1. Numbers outside 0..1 are clamped, not rejected.
            float v[4] = {1, 1, 1, 1};
            for (size_t i = 0; i < it->size(); ++i) {
                if (!(*it)[i].is_number()) return Fail(key, "colour components must be numbers 0..1");
                v[i] = std::clamp((*it)[i].get<float>(), 0.0f, 1.0f);
            }
            out = glm::vec4(v[0], v[1], v[2], v[3]);
            return true;
        }
        return Fail(key, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
    }
};

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Reads the settings common to all shapes first, then the geometry by shape name. The fields a, b,
// c and radius are shared, and their meaning depends on the shape: b holds radii for a circle,
// ring or star, half the size for a rect, and an end point for a segment. Fields a shape does not
// use keep their Layer defaults. On failure the layer may be partly filled, so the caller must
// drop it.
bool ReadLayer(const json& value, const std::string& pointer, SpriteLibrary::Layer& layer, std::string& error) {
    if (!value.is_object()) {
        error = pointer + ": expected an object";
        return false;
    }
    Reader r{value, pointer, error};
    auto shapeIt = value.find("shape");
    if (shapeIt == value.end() || !shapeIt->is_string()) return r.Fail("shape", "missing shape name");
    std::string shape = shapeIt->get<std::string>();
    using Shape = SpriteLibrary::Shape;

    // Without these keys a layer is opaque white, with a transparent outline of width 0 and no
    // rotation.
    float rotationDeg = 0.0f;
    if (!r.Color("fill", layer.fill, glm::vec4(1.0f)) || !r.Color("outline", layer.outline, glm::vec4(0.0f)) ||
        !r.Number("outlineWidth", layer.outlineWidth, false) || !r.Number("rotation", rotationDeg, false))
        return false;
    layer.rotation = rotationDeg * kDegToRad;
    if (auto cut = value.find("cut"); cut != value.end()) {
        if (!cut->is_boolean()) return r.Fail("cut", "expected true or false");
        layer.cut = cut->get<bool>();
    }

    if (shape == "circle") {
        layer.shape = Shape::Circle;
        return r.Vec2("center", layer.a, true) && r.Number("radius", layer.b.x, true);
    }
    if (shape == "ring") {
        layer.shape = Shape::Ring;
        return r.Vec2("center", layer.a, true) && r.Number("radius", layer.b.x, true) &&
               r.Number("width", layer.b.y, true);
    }
    if (shape == "rect") {
        layer.shape = Shape::Rect;
        glm::vec2 size;
        if (!r.Vec2("center", layer.a, true) || !r.Vec2("size", size, true) ||
            !r.Number("cornerRadius", layer.radius, false))
            return false;
        // Stored as half extents, which also bound the corner radius: size 80 x 40 gives b = (40,
        // 20), so a cornerRadius of 30 becomes 20.
        layer.b = size * 0.5f;
        layer.radius = std::clamp(layer.radius, 0.0f, std::min(layer.b.x, layer.b.y));
        return true;
    }
    if (shape == "star") {
        layer.shape = Shape::Star;
        if (!r.Vec2("center", layer.a, true) || !r.Number("radius", layer.b.x, true) ||
            !r.Number("innerRadius", layer.b.y, true) || !r.Number("points", layer.points, true))
            return false;
        // The range is tested before rounding down, so 5.7 becomes 5 while 2.9 and 32.5 are
        // rejected.
        if (layer.points < 3.0f || layer.points > 32.0f) return r.Fail("points", "expected 3 to 32 points");
        layer.points = std::floor(layer.points);
        return true;
    }
    if (shape == "triangle") {
        layer.shape = Shape::Triangle;
        auto points = value.find("points");
        if (points == value.end() || !points->is_array() || points->size() != 3)
            return r.Fail("points", "expected three [x, y] points");
        glm::vec2* corners[3] = {&layer.a, &layer.b, &layer.c};
        // The index becomes part of the path, so a bad second corner in the first layer reports
        // "/layers/0/points/1".
        for (int i = 0; i < 3; ++i)
            if (!r.Point((*points)[i], "points/" + std::to_string(i), *corners[i])) return false;
        return r.Number("cornerRadius", layer.radius, false);
    }
    if (shape == "segment") {
        layer.shape = Shape::Segment;
        float width = 0.0f;
        if (!r.Vec2("from", layer.a, true) || !r.Vec2("to", layer.b, true) || !r.Number("width", width, true))
            return false;
        // Kept as half the width: a segment of width 10 has radius 5.
        layer.radius = width * 0.5f;
        return true;
    }
    if (shape == "glyph") {
        layer.shape = Shape::Glyph;
        auto text = value.find("text");
        if (text == value.end() || !text->is_string() || text->get<std::string>().empty())
            return r.Fail("text", "expected a non-empty string");
        layer.text = text->get<std::string>();
        return r.Vec2("center", layer.a, true) && r.Number("fontSize", layer.fontSize, true);
    }
    return r.Fail("shape", "unknown shape \"" + shape +
                               "\" (circle, ring, rect, star, triangle, segment or glyph)");
}

}  // namespace

// Add() and Find() both pass names through here, so "Sprites/Coin" and "Coin" reach the same
// entry. The prefix is case-sensitive and removed once.
std::string SpriteLibrary::Normalize(const std::string& name) {
    const std::string prefix = "Sprites/";
    if (name.compare(0, prefix.size(), prefix) == 0) return name.substr(prefix.size());
    return name;
}

// Returns null for an unknown name. The pointer refers to the stored entry, which a later Add() of
// the same name overwrites.
const SpriteLibrary::Sprite* SpriteLibrary::Find(const std::string& name) const {
    auto it = sprites.find(Normalize(name));
    return it == sprites.end() ? nullptr : &it->second;
}

std::vector<std::string> SpriteLibrary::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : sprites) names.push_back(entry.first);
    return names;
}

bool SpriteLibrary::LoadDirectory(const std::string& directory, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overload reports an unreadable path as not a directory instead of throwing.
    if (!fs::is_directory(directory, ec)) {
        error = "sprite directory not found: " + directory;
        return false;
    }
    std::vector<fs::path> files;
    // Subdirectories are not entered, and a directory with no matching file loads successfully
    // with nothing added.
    for (const auto& entry : fs::directory_iterator(directory, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // the same table layout on every machine
    for (const fs::path& file : files) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        // Passing false turns off exceptions, so bad text comes back as a discarded value. A file
        // that cannot be opened yields empty text and ends in the same error.
        json definition = json::parse(text.str(), nullptr, false);
        if (definition.is_discarded()) {
            error = file.string() + ": not valid JSON";
            return false;
        }
        // The sprite is named after the file without its last extension, so "coin.json" becomes
        // "coin".
        if (!Add(file.stem().string(), definition, file.string(), error)) return false;
    }
    return true;
}

bool SpriteLibrary::Add(const std::string& name, const nlohmann::json& definition, const std::string& source,
                        std::string& error) {
    auto fail = [&](const std::string& reason) {
        error = source + ": " + reason;
        return false;
    };
    if (!definition.is_object()) return fail("(root): expected an object");
    Sprite sprite;
    sprite.name = Normalize(name);
    std::string reason;
    // The empty pointer makes this reader's messages start at the root, as in "/size".
    Reader r{definition, "", reason};
    if (!r.Vec2("size", sprite.size, false, glm::vec2(100.0f)) || !r.Number("border", sprite.border, false))
        return fail(reason);
    if (sprite.size.x <= 0.0f || sprite.size.y <= 0.0f) return fail("/size: must be positive");
    if (auto mode = definition.find("mode"); mode != definition.end()) {
        // A mode that is not a string becomes empty text and so falls through to the error below.
        std::string m = mode->is_string() ? mode->get<std::string>() : "";
        if (m == "fit") sprite.mode = Mode::Fit;
        else if (m == "stretch") sprite.mode = Mode::Stretch;
        else if (m == "slice") sprite.mode = Mode::Slice;
        else return fail("/mode: expected \"fit\", \"stretch\" or \"slice\"");
    }
    // Opposite borders may meet but not overlap: a 100 x 60 sprite allows at most 30. The size
    // check above keeps the upper bound positive.
    sprite.border = std::clamp(sprite.border, 0.0f, std::min(sprite.size.x, sprite.size.y) * 0.5f);
    auto layers = definition.find("layers");
    if (layers == definition.end() || !layers->is_array() || layers->empty())
        return fail("/layers: expected a non-empty array");

    // Layers are collected here before any is packed, so a definition that fails leaves the table
    // untouched. Glyphs are split off and do not count towards the shape limit; each group keeps
    // its own order, but not its order relative to the other.
    std::vector<Layer> shapes;
    for (size_t i = 0; i < layers->size(); ++i) {
        Layer layer;
        if (!ReadLayer((*layers)[i], "/layers/" + std::to_string(i), layer, reason)) return fail(reason);
        if (layer.shape == Shape::Glyph) sprite.glyphLayers.push_back(layer);
        else shapes.push_back(layer);
    }
    if (static_cast<int>(shapes.size()) > kMaxShapeLayers)
        return fail("/layers: more than " + std::to_string(kMaxShapeLayers) + " shape layers");

    // Must be read before Pack() appends, so that it is the index of this sprite's first row.
    sprite.firstLayer = LayerCount();
    sprite.shapeLayers = static_cast<int>(shapes.size());
    for (const Layer& layer : shapes) Pack(layer);
    // Adding a name again replaces its entry, which then refers to the newly packed rows.
    sprites[sprite.name] = std::move(sprite);
    // Changes only on success, so a differing value means the sprites have changed.
    ++revision;
    return true;
}

// Texel layout per layer, read by the sprite shader:
//   0: shape, cut, outline width, rotation   1: a.xy, b.xy   2: c.xy, radius, points
//   3: fill colour                           4: outline colour
void SpriteLibrary::Pack(const Layer& layer) {
    // Every layer takes the same number of floats whatever its shape, which lets a layer index be
    // turned into a table position. The shape is stored as its enum value, so reordering Shape, or
    // these values, must be matched in the shader.
    const float values[kTexelsPerLayer * 4] = {
        static_cast<float>(layer.shape), layer.cut ? 1.0f : 0.0f, layer.outlineWidth, layer.rotation,
        layer.a.x, layer.a.y, layer.b.x, layer.b.y,
        layer.c.x, layer.c.y, layer.radius, layer.points,
        layer.fill.r, layer.fill.g, layer.fill.b, layer.fill.a,
        layer.outline.r, layer.outline.g, layer.outline.b, layer.outline.a,
    };
    table.insert(table.end(), std::begin(values), std::end(values));
}

}  // namespace platform
