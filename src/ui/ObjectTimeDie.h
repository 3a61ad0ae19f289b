#pragma once
#include "platform/core/Behaviour.h"

namespace platform {
class FieldList;
}

// Destroys its object dieTime seconds (frame time) after it first runs: firing effects.
class ObjectTimeDie : public platform::Behaviour {
public:
    float dieTime = 0.5f;
    float time = 0;

    static void DescribeFields(platform::FieldList& f);

    void Init() {}
    void Update() override;
};
