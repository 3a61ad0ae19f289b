#pragma once
#include <glm/glm.hpp>

namespace platform {

// Maps the 1080x1920 portrait reference canvas into a window while keeping its aspect:
// scale = min(w / 1080, h / 1920), centred, so a landscape window shows side bars.
// Both sides use top-left origins with +y down (window pixels as SDL reports them).
class ScreenFit {
public:
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    // For a window (or drawable) of the given size in pixels; a zero size gives scale 0.
    static ScreenFit For(float width, float height);

    glm::vec2 ReferenceToWindow(glm::vec2 reference) const { return offset + reference * scale; }
    // The inverse, for input: window pixels to reference coordinates. Points in the side bars
    // map outside 0..1080 / 0..1920; callers keep them (a drag may leave the canvas).
    glm::vec2 WindowToReference(glm::vec2 window) const;

    float Scale() const { return scale; }
    glm::vec2 Offset() const { return offset; }

private:
    float scale = 0.0f;
    glm::vec2 offset{0.0f};
};

}  // namespace platform
