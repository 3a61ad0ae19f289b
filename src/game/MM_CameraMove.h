#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// The camera rig: its position is the point the camera looks after (normally the
// commander). A show pauses the game, travels to each queued point, stays a moment there
// and travels back to the commander.
class MM_CameraMove : public platform::Behaviour {
public:
    static inline MM_CameraMove* instance = nullptr;
    // The speed callers pass to mean "the configured speed".
    static constexpr float kDefaultSpeed = 999999;

    platform::Ref<platform::SceneObject> m_Camera_Obj;
    std::vector<glm::vec3> cameraPoss;
    std::vector<glm::vec3> cameraRotates;
    float moveSpeed = 10;
    float curSpeed = 10;
    std::vector<glm::vec3> movePosList;
    float stayTime = 1;
    int curPosID = 0;
    bool isMove = false;
    int moveState = 0;  // 0 travelling there, 1 staying, 2 travelling back
    float curTime = 0;
    glm::vec3 endPos{0.0f};

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void SetMovePos(glm::vec3 _pos);
    void SetMoveFirstUnlock(glm::vec3 _pos, float _stayTime, float _moveSpeed);

private:
    // One straight step towards endPos; true once there.
    bool Travel(float dt);
    void EndShow();
};
