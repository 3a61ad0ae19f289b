#pragma once
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "units/UnitLayers.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// An enemy group: a trigger area whose children are enemy soldiers. It rouses them when the
// commander or a player soldier comes near, keeps which of them live, and saves each death
// so a partly destroyed group stays so when the level is loaded again.
class MM_EnemyManager : public platform::Behaviour, public IGameEvent {
public:
    int itemID = 0;
    std::string itemName = "EnemyManager";
    bool isAttack = true;
    std::vector<int> idList;
    // By child index. A dead soldier's object is destroyed after its death, so an entry may
    // read empty: everything here tolerates that.
    std::vector<platform::Ref<platform::SceneObject>> objList;
    int soldierSum = 0;

    static void DescribeFields(platform::FieldList& f);

    void Init(int _id, platform::SceneObject* _levelObj);
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;

    void OnStart_GoAttack();
    void OnEndAttack() { isAttack = false; }
    void OnAttackPlayer_Start(platform::SceneObject* _obj);
    void OnAttackPlayer_End(platform::SceneObject* _obj);
    bool IsHasEnemySoldier() const;
    void OnEnemySoldierDeath(int _id);
    // The living soldier nearest to `_pos`; the first child (or nothing) when none lives.
    platform::SceneObject* GetEnemySoldier(glm::vec3 _pos) const;
    glm::vec3 GetPoint();

    const std::string& SaveName() const { return saveName; }
    bool IsHas() const { return isHas; }

private:
    const UnitLayers& Layers();

    bool isHas = false;
    std::string saveName;
    platform::Ref<platform::SceneObject> levelObj;
    std::optional<UnitLayers> layers;  // looked up on first use
};
