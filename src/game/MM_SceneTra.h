#pragma once
#include <vector>

#include "data/SoldierPosData.h"
#include "game/IGameEvent.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

class ISoldierPosManager;

// The base anchor of a level scene: its children are the base items. Enabling it (the level
// scene becoming active) initialises every item and puts the saved soldiers back at their
// barracks. It also keeps the saved list of soldiers standing at the barracks.
class MM_SceneTra : public platform::Behaviour {
public:
    static inline MM_SceneTra* instance = nullptr;

    // Children carrying a position manager, sorted by item id (entry i has item id i).
    std::vector<platform::Ref<platform::SceneObject>> posManagerList;
    std::vector<SoldierPosData> soldierPosList;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void OnInit_PlayerSoldier();
    void OnGoAttack_PlayerSoldier();
    void OnSaveHasPlayerSoldier(int _itemID, int _posID, int _soldierID);
    void OnSaveHasPlayerSoldier_Upgrade(int _itemID, int _posID, int _soldierID);
    void OnClearPlayerSoldier();

    // The position manager of entry i of posManagerList, or null.
    ISoldierPosManager* PosManager(size_t i) const;

private:
    void BuildPosManagerList();
};
