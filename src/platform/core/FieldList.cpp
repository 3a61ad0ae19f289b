/*
 * Converts colours, rotations, template paths and reference strings between JSON text and field
 * values. The codecs report bad input by returning false with a message, while ParseColor clears
 * its ok flag and ParseReferencePath leaves the wording to its caller. Nothing here resolves a
 * reference: the string is only split, and the objects are looked up later.
 */
#include "platform/core/FieldList.h"

#include <cstdio>

#include "platform/core/MathUtil.h"
#include "platform/core/Template.h"

namespace platform {

glm::vec4 ParseColor(const nlohmann::json& value, bool& ok) {
    ok = false;
    if (!value.is_string()) return {};
    const std::string text = value.get<std::string>();
    // The palette templates may name instead of writing hex.
    static const std::pair<const char*, const char*> named[] = {
        {"white", "#FFFFFF"},  {"black", "#000000"}, {"grey", "#808080"},   {"gray", "#808080"},
        {"red", "#E53935"},    {"green", "#43A047"}, {"blue", "#1E88E5"},   {"yellow", "#FDD835"},
        {"orange", "#FB8C00"}, {"gold", "#FFC107"},  {"brown", "#795548"},  {"purple", "#8E24AA"},
        {"cyan", "#00ACC1"},   {"pink", "#EC407A"},  {"sand", "#D7C49E"},   {"grass", "#7CB342"},
        {"steel", "#78909C"},  {"skin", "#F1C27D"},  {"darkgreen", "#2E7D32"}, {"darkred", "#8E1B1B"},
        {"clear", "#00000000"}};
    // A palette name is resolved by parsing its hex form. That starts with '#', which no name
    // does, so the recursion goes one level deep.
    for (const auto& [colourName, hex] : named)
        if (text == colourName) return ParseColor(nlohmann::json(hex), ok);
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return {};
    // Alpha starts at 255, so the six-digit form, which fills only three parts, comes out opaque.
    unsigned parts[4] = {0, 0, 0, 255};
    const size_t count = (text.size() - 1) / 2;
    for (size_t i = 0; i < count; ++i) {
        unsigned v = 0;
        // Byte i has its digits at 1 + 2i and 2 + 2i, after the '#'.
        for (size_t k = 1 + i * 2; k < 1 + i * 2 + 2; ++k) {
            const char c = text[k];
            // The first digit ends up in the high four bits: "E5" gives 14 * 16 + 5 = 229.
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else return {};
        }
        parts[i] = v;
    }
    ok = true;
    return glm::vec4(parts[0], parts[1], parts[2], parts[3]) / 255.0f;
}

bool FieldCodec<glm::quat>::Load(const nlohmann::json& j, glm::quat& out, FieldLoadContext&, std::string& error) {
    // Rotations are written as Euler degrees, like placements.
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        return error = "expected Euler angles [x, y, z] in degrees", false;
    out = EulerToQuat({j[0].get<float>(), j[1].get<float>(), j[2].get<float>()});
    return true;
}

nlohmann::json FieldCodec<glm::quat>::Dump(const glm::quat& v) {
    const glm::vec3 e = QuatToEuler(v);
    return nlohmann::json::array({e.x, e.y, e.z});
}

bool FieldCodec<const Template*>::Load(const nlohmann::json& j, const Template*& out, FieldLoadContext& ctx,
                                       std::string& error) {
    if (j.is_null()) return out = nullptr, true;
    if (!j.is_string()) return error = "expected a template path", false;
    if (!ctx.loadTemplate) return error = "templates cannot be loaded here", false;
    // A failed load leaves the field null, and the loader supplies the error text.
    out = ctx.loadTemplate(j.get<std::string>(), error);
    return out != nullptr;
}

nlohmann::json FieldCodec<const Template*>::Dump(const Template* v) {
    return v ? nlohmann::json(v->Path()) : nlohmann::json(nullptr);
}

bool ParseReferencePath(const std::string& text, std::string& path, std::string& typeName) {
    if (text.empty() || text[0] != '@') return false;
    const size_t hash = text.find('#');
    // For "@Body/Arm#Door" the '#' is at 9, so 8 characters from index 1 give "Body/Arm" and the
    // rest gives "Door". A lone "@" gives two empty strings.
    path = text.substr(1, hash == std::string::npos ? std::string::npos : hash - 1);
    typeName = hash == std::string::npos ? "" : text.substr(hash + 1);
    return true;
}

}  // namespace platform
