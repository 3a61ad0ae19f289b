#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// The short scene shown between two enemy bases of a level: settlers walk from one mark to
// the other while the camera follows them.
class MM_PassLevelAnim : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> m_Settlers_Obj;
    platform::Ref<platform::SceneObject> m_StartPos_Tra_1;
    platform::Ref<platform::SceneObject> m_EndPos_Tra_1;
    float moveSpeed = 1;
    bool isMove = false;
    glm::vec3 startPos{0.0f};
    glm::vec3 endPos{0.0f};

    static void DescribeFields(platform::FieldList& f);

    void OnEnable() override;
    void Update() override;

    void OnMove();
};
