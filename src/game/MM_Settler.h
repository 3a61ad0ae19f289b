#pragma once
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class AnimationController;
class FieldList;
}  // namespace platform

// One of the settlers who walk across the pass-level scene between two enemy bases.
class MM_Settler : public platform::Behaviour {
public:
    static inline const std::string ANIMSTATE = "AnimState";

    platform::Ref<platform::AnimationController> animator;  // found on the object when unset

    static void DescribeFields(platform::FieldList& f);

    void Start() override;
    void Init();
    // 0 idle, 1 walking.
    void SetAnimState(int state);
    int AnimState() const { return animState; }

private:
    int animState = 0;
    bool animSet = false;
};
