#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Behaviour.h"

namespace platform {

// A text label of the interface, laid out by the renderer inside its object's rectangle.
// The text is UTF-8; '\n' breaks lines. Labels let the pointer through unless raycastTarget
// is set (a button's caption must not hide the button).
class UiText : public Behaviour {
public:
    enum class Align { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

    std::string text;
    float fontSize = 40;  // in reference pixels (1080 x 1920 portrait); the object's scale multiplies it
    glm::vec4 color{1, 1, 1, 1};
    Align align = Align::Center;
    bool raycastTarget = false;
    glm::vec4 outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;  // pixels at this font size; 0 = no outline

    static void DescribeFields(FieldList& f);
};

}  // namespace platform
