#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/Behaviour.h"

namespace platform {

// A text label of the interface. The text is UTF-8; '\n' breaks lines.
class UiText : public Behaviour {
public:
    enum class Align { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

    std::string text;
    float fontSize = 40;  // in reference pixels (1080 x 1920 portrait)
    glm::vec4 color{1, 1, 1, 1};
    Align align = Align::Center;
    bool raycastTarget = false;

    static void DescribeFields(FieldList& f);
};

}  // namespace platform
