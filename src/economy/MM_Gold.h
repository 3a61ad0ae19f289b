#pragma once
#include <functional>

#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class BoxCollider;
class Body;
class FieldList;
class SceneObject;
}  // namespace platform

// One gold piece. Loose (mode 1) it lies in the world with physics and can be picked up;
// held (mode 0) it is carried, given or flying. Its two flights of 0.3 s move it into the
// commander's backpack or out of it to a target.
class MM_Gold : public platform::Behaviour {
public:
    static constexpr float kFlightTime = 0.3f;

    int type = 1;
    platform::Ref<platform::BoxCollider> boxCollider;
    platform::Ref<platform::Body> rigidbody;
    glm::vec2 forceScope_X{-5, 5};
    glm::vec2 forceScope_Y{1, 5};
    glm::vec2 forceScope_Z{-5, 5};
    glm::vec3 startPos{0.0f};
    bool isAnim = false;

    static void DescribeFields(platform::FieldList& f);

    // `_colliderType` 1: loose with a random throw; 0: held; other values leave physics alone.
    void Init(glm::vec3 _pos, int _colliderType);
    void OnAddGoldAnim(glm::vec3 _pos, platform::SceneObject* _parent, std::function<void()> _action);
    void OnSubGoldAnim(glm::vec3 _pos, platform::SceneObject* _parent, std::function<void()> _action);
    void SetMovePos(glm::vec3 _pos, platform::SceneObject* _parent);

private:
    platform::Routine IOnAddGoldAnim(glm::vec3 _pos, platform::Ref<platform::SceneObject> _parent,
                                     std::function<void()> _action);
    platform::Routine IOnSubGoldAnim(glm::vec3 _pos, platform::Ref<platform::SceneObject> _parent,
                                     std::function<void()> _action);
    // Contact shape off and a trigger, velocity zeroed, gravity off: the piece is in the air.
    void HoldForFlight(bool zeroSpin);

    // Bumped by Init and by every flight: a flight that finds it changed when it ends was
    // overtaken (the piece was laid into a stack, paid out or dropped meanwhile) and leaves
    // the piece alone, so one piece is never in two places at once.
    unsigned flightId = 0;
};
