#pragma once
#include <glm/glm.hpp>

#include "platform/core/Assets.h"
#include "platform/core/Behaviour.h"

namespace platform {

// A sprite drawn over its object's rectangle (a plain coloured rectangle when the sprite is
// none), tinted by colour (straight RGBA, 0..1). Filled images show only fillAmount of it:
//   Horizontal  fillOrigin 0 = from the left edge, 1 = from the right edge
//   Vertical    fillOrigin 0 = from the bottom edge, 1 = from the top edge
//   Radial360   fillOrigin 0 = from 12 o'clock, 1 = 3, 2 = 6, 3 = 9 o'clock; clockwise or not
// The JSON field for the type is "imageType" ("type" names the behaviour in a template).
// Hit testing uses the whole rectangle whatever the fill. An image with alpha 0 still catches
// the pointer while raycastTarget is on: that is how an invisible blocker is made.
class UiImage : public Behaviour {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    Sprite sprite;
    glm::vec4 color{1.0f};
    Type imageType = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool raycastTarget = true;

    static void DescribeFields(FieldList& f);

    // Always within 0..1 (a loaded or computed value outside it, or NaN, is clamped: 0/0 shows empty).
    float FillAmount() const;
    void SetFillAmount(float amount);

    // Multiplies colour when drawn; a button sets it on its target image for its pressed and
    // disabled looks, so code that animates colour never fights the button.
    glm::vec4 Tint() const { return tint; }
    void SetTint(glm::vec4 value) { tint = value; }

private:
    float fillAmount = 1.0f;
    glm::vec4 tint{1.0f};
};

}  // namespace platform
