/*
 * Runs one group of enemy soldiers, the children of its object: restores who is alive from the
 * saved data, passes alerts on to them and records their deaths. Init must come first, as it
 * builds the save key and both lists. objList holds every soldier by index, while idList holds
 * just the indices of the living; the other methods rely on that split. Trigger messages start or
 * end the attack, and a death leads to the level's win check.
 */
#include "units/MM_EnemyManager.h"

#include <algorithm>
#include <limits>

#include "data/UserData.h"
#include "game/MM_LevelManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Player.h"

using platform::Ref;
using platform::SceneObject;

void MM_EnemyManager::DescribeFields(platform::FieldList& f) {
    f.Add("itemID", &MM_EnemyManager::itemID);
    f.Add("itemName", &MM_EnemyManager::itemName);
    f.Add("isAttack", &MM_EnemyManager::isAttack);
    f.Add("idList", &MM_EnemyManager::idList);
    f.Add("objList", &MM_EnemyManager::objList);
    f.Add("soldierSum", &MM_EnemyManager::soldierSum);
}

void MM_EnemyManager::Init(int _id, SceneObject* _levelObj) {
    itemID = _id;
    levelObj = Ref<SceneObject>(_levelObj);
    isHas = false;
    isAttack = false;
    const int level = UserData::GetRecentLevel();
    // For level 3, enemy id 7, itemName "Camp" and itemID 2 this gives "3_7_Camp_2"; soldier 4 of
    // the group is then saved under "3_7_Camp_2_4". Changing the format would cut the link to
    // deaths already saved.
    saveName = std::to_string(level) + "_" + std::to_string(UserData::GetRecentLevelEnemyID(level)) + "_" +
               itemName + "_" + std::to_string(itemID);
    // A group set up before keeps its soldiers' indices: the dead have left its children
    // (or are destroyed), so counting the children again would shift every save key.
    std::vector<Ref<SceneObject>> soldiers = objList;
    if (soldiers.empty())
        for (SceneObject* child : Object().Children()) soldiers.push_back(Ref<SceneObject>(child));
    soldierSum = static_cast<int>(soldiers.size());
    idList.clear();
    objList.clear();
    for (int i = 0; i < soldierSum; ++i) {
        SceneObject* soldier = soldiers[i].Get();
        if (UserData::IsEnemyDeath(saveName + "_" + std::to_string(i))) {
            if (soldier) soldier->SetActive(false);
        } else if (soldier && !soldier->IsDestroying()) {
            soldier->SetActive(true);
            // The index given here is the one OnEnemySoldierDeath needs back, since it completes
            // the save key.
            if (MM_EnemySoldier* enemy = soldier->Get<MM_EnemySoldier>()) enemy->Init(i, &Object());
            idList.push_back(i);
        }
        // Added for the dead and missing too, so that a position in objList stays equal to the
        // soldier's index. With four soldiers and number 1 dead, idList is 0, 2, 3 and objList
        // still has four entries.
        objList.push_back(soldiers[i]);
    }
    isHas = !idList.empty();
}

void MM_EnemyManager::OnTriggerEnter(platform::Collider& other) {
    SceneObject& obj = other.Object();
    const int layer = obj.Layer();
    if (layer == Layers().player) {
        // The player rouses the group only once the game has started; the player's soldiers,
        // below, do so without that condition.
        if (!UserData::IsStartGame()) return;
        if (obj.Get<MM_Player>()) OnAttackPlayer_Start(&obj);
    } else if (layer == Layers().playerSoldier) {
        OnStart_GoAttack();
    }
}

void MM_EnemyManager::OnTriggerExit(platform::Collider& other) {
    SceneObject& obj = other.Object();
    if (obj.Layer() == Layers().player && obj.Get<MM_Player>()) OnAttackPlayer_End(&obj);
}

const UnitLayers& MM_EnemyManager::Layers() {
    // Looked up on first use and kept for later messages.
    if (!layers) layers = UnitLayers::Of(Ctx().Layers());
    return *layers;
}

// Saved-dead soldiers stay inactive children and are never set up, so they are left alone.
void MM_EnemyManager::OnStart_GoAttack() {
    isAttack = true;
    const std::vector<SceneObject*> children = Object().Children();  // a refresh may re-parent
    for (SceneObject* child : children) {
        if (!child->ActiveInHierarchy()) continue;
        if (MM_EnemySoldier* enemy = child->Get<MM_EnemySoldier>())
            if (enemy->isCanAttack) enemy->OnRefreshPlayerObj();
    }
}

void MM_EnemyManager::OnAttackPlayer_Start(SceneObject* _obj) {
    // A copy, so a soldier that changes parent in its handler can't upset the loop.
    const std::vector<SceneObject*> children = Object().Children();
    for (SceneObject* child : children)
        if (child->ActiveInHierarchy())
            if (MM_EnemySoldier* enemy = child->Get<MM_EnemySoldier>()) enemy->OnAttackPlayer_Start(_obj);
}

void MM_EnemyManager::OnAttackPlayer_End(SceneObject* _obj) {
    const std::vector<SceneObject*> children = Object().Children();
    for (SceneObject* child : children)
        if (child->ActiveInHierarchy())
            if (MM_EnemySoldier* enemy = child->Get<MM_EnemySoldier>()) enemy->OnAttackPlayer_End(_obj);
}

// False before Init and, as deaths empty idList, once the last soldier has fallen.
bool MM_EnemyManager::IsHasEnemySoldier() const { return isHas && !idList.empty(); }

void MM_EnemyManager::OnEnemySoldierDeath(int _id) {
    // The order matters: the death is saved and the index dropped before the win check, so a check
    // that asks IsHasEnemySoldier no longer counts this soldier.
    UserData::SetIsEnemyDeath(saveName + "_" + std::to_string(_id), 1);
    // Removes by value, not by position: the death of 2 turns 0, 2, 3 into 0, 3.
    idList.erase(std::remove(idList.begin(), idList.end(), _id), idList.end());
    if (SceneObject* level = levelObj.Get())
        if (MM_LevelManager* manager = level->Get<MM_LevelManager>()) manager->IsGameWin();
}

// Finds the nearest active soldier that is not in the Death state.
SceneObject* MM_EnemyManager::GetEnemySoldier(glm::vec3 _pos) const {
    SceneObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const Ref<SceneObject>& entry : objList) {
        SceneObject* soldier = entry.Get();
        if (!soldier || soldier->IsDestroying() || !soldier->ActiveInHierarchy()) continue;
        if (const MM_EnemySoldier* enemy = soldier->Get<MM_EnemySoldier>())
            if (enemy->state == SoldierState::Death) continue;
        const float d = glm::distance(soldier->Position(), _pos);
        if (d < bestDistance) {  // strict: on a tie the lower index stays
            bestDistance = d;
            best = soldier;
        }
    }
    if (best) return best;
    // With no such soldier left, the first child stands in, even if inactive or dead, so a result
    // is no proof of a living enemy. It is null only when there are no children.
    return Object().ChildCount() > 0 ? Object().Child(0) : nullptr;
}

glm::vec3 MM_EnemyManager::GetPoint() {
    if (!idList.empty()) {
        // The draw picks a place in idList, and the value there is the soldier's index: with 0, 3
        // left, place 1 means objList[3].
        const int id = idList[Ctx().Rng().RangeInt(0, static_cast<int>(idList.size()))];
        if (id >= 0 && id < static_cast<int>(objList.size()))
            if (SceneObject* soldier = objList[id].Get()) return soldier->Position();
    }
    // An empty group, or a drawn soldier whose object is gone, falls back to the group's own
    // position.
    return Object().Position();
}
