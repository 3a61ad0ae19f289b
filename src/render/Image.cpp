/*
 * Reads single RGBA8 pixels with a bounds check and writes the whole buffer out as a PNG through
 * stb_image_write.
 */
#include "render/Image.h"

#include <stb_image_write.h>

namespace platform {

glm::u8vec4 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
    // Widening y first makes the offset arithmetic size_t, so large images don't overflow int.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return glm::u8vec4(p[0], p[1], p[2], p[3]);
}

bool Image::WritePng(const std::string& path, std::string& error) const {
    if (Empty()) {
        error = "no pixels to write to " + path;
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace platform
