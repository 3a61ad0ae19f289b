#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// The anchors everything spawned during play hangs under, so that one clear of an anchor
// removes a whole kind of object. Lives for the whole process in the start scene; the
// commander itself is a direct child of this object.
class MM_GameTra : public platform::Behaviour {
public:
    static inline MM_GameTra* instance = nullptr;

    platform::Ref<platform::SceneObject> m_PlayerStartPos_Tra;
    platform::Ref<platform::SceneObject> m_Level_Tra;
    platform::Ref<platform::SceneObject> m_PlayerSoldier_Tra;
    platform::Ref<platform::SceneObject> m_GoAttack_Tra;
    platform::Ref<platform::SceneObject> m_Enemy_Tra;
    platform::Ref<platform::SceneObject> m_Bullet_Tra;
    platform::Ref<platform::SceneObject> m_DeathSoldier_Tra;
    platform::Ref<platform::SceneObject> m_Gold_Tra;
    platform::Ref<platform::SceneObject> m_Effect_Tra;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void OnDestroy() override;

    // Destroys the children of every anchor (at the end of the frame).
    void Init();
    void OnInit_Gold_Tra();

private:
    void Clear(const platform::Ref<platform::SceneObject>& anchor);
};
