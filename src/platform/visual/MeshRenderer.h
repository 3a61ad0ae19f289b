#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/visual/Primitive.h"

namespace platform {

// One primitive of a model, drawn at its object's placement. A model is a tree of these.
// `part` names the body part the procedural pose moves (see the renderer).
class MeshRenderer : public Behaviour {
public:
    Primitive primitive = Primitive::Box;
    glm::vec4 color{1.0f};
    bool castShadow = false;
    float shadowRadius = 0.5f;
    enum class Part { None, Body, Head, ArmL, ArmR, LegL, LegR, Gun, Rotor };
    Part partKind = Part::None;

    static void DescribeFields(FieldList& f);
};

}  // namespace platform
