/*
 * Computes the uniform scale and centring offset that fit the reference canvas into a window, and
 * uses them to convert points both ways, flipping y on the way.
 */
#include "platform/ui/UiScreenFit.h"

#include <algorithm>

#include "platform/ui/UiCanvas.h"

namespace platform {

static_assert(UiScreenFit::kReferenceWidth == UiCanvas::kReferenceWidth &&
                  UiScreenFit::kReferenceHeight == UiCanvas::kReferenceHeight,
              "the fit and the layout must share one reference canvas");

UiScreenFit UiScreenFit::For(int width, int height) {
    UiScreenFit fit;
    fit.windowWidth = std::max(width, 1);
    fit.windowHeight = std::max(height, 1);
    const float w = static_cast<float>(fit.windowWidth);
    const float h = static_cast<float>(fit.windowHeight);
    fit.scale = std::min(w / kReferenceWidth, h / kReferenceHeight);
    // A 1080 x 2400 window gives scale min(1, 1.25) = 1 and offset (0, 240): half the spare height
    // goes above the canvas and half below. There, window point (100, 240) maps to reference (100,
    // 1920).
    fit.offset = glm::vec2(w - kReferenceWidth * fit.scale, h - kReferenceHeight * fit.scale) * 0.5f;
    return fit;
}

glm::vec2 UiScreenFit::WindowToReference(glm::vec2 window) const {
    const glm::vec2 down = (window - offset) / scale;  // +y down from the canvas's top-left
    return {down.x, kReferenceHeight - down.y};
}

glm::vec2 UiScreenFit::ReferenceToWindow(glm::vec2 reference) const {
    return TopDownToWindow({reference.x, kReferenceHeight - reference.y});
}

}  // namespace platform
