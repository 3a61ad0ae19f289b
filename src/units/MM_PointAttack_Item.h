#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class Collider;
class FieldList;
class SceneObject;
class Template;
}  // namespace platform

// One falling shell of a barrage: it flies along its own forward axis and bursts on the first
// thing it meets, or on reaching its aim point. It is only for show: the barrage's own
// sphere does the damage.
class MM_PointAttack_Item : public platform::Behaviour {
public:
    const platform::Template* impactParticle = nullptr;
    float impactScale = 1;
    glm::vec3 impactNormal{0.0f};
    float moveSpeed = 0;

    static void DescribeFields(platform::FieldList& f);

    void Init(float _moveSpeed, const glm::vec3& _startPos, const glm::vec3& _endPos);
    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;

    // Set by the barrage when it drops the shell: the aim point and how far away it starts.
    void SetFall(const glm::vec3& _startPos, const glm::vec3& _endPos, float _moveSpeed);
    bool IsMove() const { return isMove; }
    const glm::vec3& EndPos() const { return endPos; }

private:
    void OnExplode();

    platform::Ref<platform::SceneObject> impactParticleObj;
    bool isMove = false;
    glm::vec3 endPos{0.0f};
    // Distance still to fall to the aim point: the shell bursts there even over open ground.
    float leftToFall = 0;
};
