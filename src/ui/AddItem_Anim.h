#pragma once
#include <functional>
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// A reward icon's one flight: it grows in while it hops by `offset`, rests, flies to a
// counter and is gone; then its callback runs.
class AddItem_Anim : public platform::Behaviour {
public:
    glm::vec3 offset{-50, -200, 0};
    float startOffset = 0;  // random scatter of the start on x and y
    float time_Create = 0.2f;
    float time_StayInterval = 0.2f;
    float time_Move = 0.5f;
    float time_Scale = 0.2f;
    std::function<void()> action;

    static void DescribeFields(platform::FieldList& f);

    void OnAnimInit(glm::vec3 startPos, glm::vec3 endPos, platform::SceneObject* parent,
                    std::function<void()> _action);
    // Destroys the icon, then runs the callback; a second call does nothing.
    void OnObjDestroy();

private:
    bool destroyed = false;
};
