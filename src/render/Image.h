#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace platform {

// RGBA8 pixels, top row first (as a screenshot is viewed).
class Image {
public:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    // The pixel as 0..255 components; out-of-range coordinates read as transparent black.
    glm::u8vec4 At(int x, int y) const;
    // Writes a PNG; false and a message on failure.
    bool WritePng(const std::string& path, std::string& error) const;
};

}  // namespace platform
