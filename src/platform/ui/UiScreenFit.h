#pragma once
#include <glm/glm.hpp>

namespace platform {

// How the 1080 x 1920 reference canvas sits in the window: scale = min(w / 1080, h / 1920),
// centred, so other aspects get bars at the sides or at top and bottom. The one fit of the
// game: the hit test and the renderer both use it, so a touch lands where the picture is.
// Window pixels: top-left origin, +y down (as the window reports them).
// Reference pixels: bottom-left origin, +y up (as the layout works). Points in the bars map
// outside 0..1080 x 0..1920 and are kept (a drag may leave the canvas).
struct UiScreenFit {
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    int windowWidth = 1080;
    int windowHeight = 1920;
    float scale = 1.0f;
    glm::vec2 offset{0.0f};  // window pixels from the window's top-left to the canvas's top-left

    // Sizes below 1 pixel are read as 1, so a minimised window never gives scale 0 (input
    // stays finite); the interface keeps its last fit while minimised instead.
    static UiScreenFit For(int width, int height);
    glm::vec2 WindowToReference(glm::vec2 window) const;
    glm::vec2 ReferenceToWindow(glm::vec2 reference) const;
    // The canvas's top-left corner with +y down, as a top-left renderer lays it out.
    glm::vec2 TopDownToWindow(glm::vec2 topDown) const { return offset + topDown * scale; }
};

}  // namespace platform
