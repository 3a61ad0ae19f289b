#include "render/ScreenFit.h"

#include <algorithm>

namespace platform {

ScreenFit ScreenFit::For(float width, float height) {
    ScreenFit fit;
    if (width <= 0.0f || height <= 0.0f) return fit;
    fit.scale = std::min(width / kReferenceWidth, height / kReferenceHeight);
    fit.offset = glm::vec2((width - kReferenceWidth * fit.scale) * 0.5f, (height - kReferenceHeight * fit.scale) * 0.5f);
    return fit;
}

glm::vec2 ScreenFit::WindowToReference(glm::vec2 window) const {
    // A minimised window reports size 0; keep input finite instead of dividing by zero.
    if (scale <= 0.0f) return glm::vec2(0.0f);
    return (window - offset) / scale;
}

}  // namespace platform
