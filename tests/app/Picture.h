#pragma once
// Reading the game's screenshots back: pixels, colour counts at 4 bits a channel, and the
// start scene with its interface switched off, for a frame of the world alone.
#include <stb_image.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

// The picture in a PNG file, or an empty one (width 0) when there is none to read.
inline Picture ReadPicture(const std::filesystem::path& png) {
    Picture p;
    int channels = 0;
    if (unsigned char* pixels = stbi_load(png.string().c_str(), &p.width, &p.height, &channels, 4)) {
        p.rgba.assign(pixels, pixels + static_cast<size_t>(p.width) * p.height * 4);
        stbi_image_free(pixels);
    } else {
        p.width = p.height = 0;
    }
    return p;
}

// A colour at 4 bits a channel, so anti-aliased edges and lighting steps count as one colour.
inline int ColourKey(Rgb c) { return (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4); }

// Screen canvases left in place but switched off: the game runs as before, nothing of its
// interface is drawn.
inline void DisableScreenCanvases(nlohmann::json& node) {
    if (node.is_array()) {
        for (nlohmann::json& child : node) DisableScreenCanvases(child);
        return;
    }
    if (!node.is_object()) return;
    if (node.contains("components") && node["components"].is_array())
        for (nlohmann::json& c : node["components"])
            if (c.value(c.contains("class") ? "class" : "type", nlohmann::json("")) == "UiCanvas" &&
                c.value("mode", 0) == 0)
                c["enabled"] = false;
    if (node.contains("children")) DisableScreenCanvases(node["children"]);
}
