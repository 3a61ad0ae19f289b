#pragma once
#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class Collider;
class FieldList;
class SceneObject;
}  // namespace platform

// The start-attack pad of the base: while the commander stands still on it, the HUD offers
// the attack button; once pressed, it stays hidden until he leaves and comes back.
class MM_StartAttack : public platform::Behaviour, public IGameEvent {
public:
    static inline MM_StartAttack* instance = nullptr;

    platform::Ref<platform::SceneObject> m_StartAnim_Obj;
    platform::Ref<platform::SceneObject> playerObj;
    bool isStart = false;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerStay(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;

    // ---- IGameEvent
    void OnInit() override;

private:
    bool IsPlayer(const platform::Collider& other) const;
};
