/*
 * Turns the state of the enemy groups under one anchor into battle progress and a win decision.
 * Start initialises the groups and takes the starting total, after which IsGameWin compares it
 * with the living count, updates the HUD slider and opens or closes the win point. FixedUpdate
 * repeats that check on a timer while the game is playing. OnGame_Win finally hides the marker and
 * shrinks the win point.
 */
#include "game/MM_LevelManager.h"

#include "data/UserData.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "platform/animation/PlatformTween.h"
#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "ui/UI_Main.h"
#include "units/MM_EnemyManager.h"

namespace {
constexpr float kWinPointStay = 1;
constexpr float kShrinkTime = 0.5f;

// Reads the anchor's direct children afresh on each call, so no group pointers are held between
// checks. Children without an MM_EnemyManager are left out, and a null anchor gives an empty list.
std::vector<MM_EnemyManager*> Groups(const platform::Ref<platform::SceneObject>& anchor) {
    std::vector<MM_EnemyManager*> groups;
    if (platform::SceneObject* a = anchor.Get())
        for (platform::SceneObject* c : a->Children())
            if (MM_EnemyManager* g = c->Get<MM_EnemyManager>()) groups.push_back(g);
    return groups;
}
}  // namespace

void MM_LevelManager::DescribeFields(platform::FieldList& f) {
    f.Add("m_GameWin_Obj", &MM_LevelManager::m_GameWin_Obj);
    f.Add("m_GameWinUI_Obj", &MM_LevelManager::m_GameWinUI_Obj);
    f.Add("m_EnemyManager_Tra", &MM_LevelManager::m_EnemyManager_Tra);
    f.Add("soldierSum", &MM_LevelManager::soldierSum);
    f.Add("curNum", &MM_LevelManager::curNum);
    f.Add("refreshTime", &MM_LevelManager::refreshTime);
    f.Add("curTime", &MM_LevelManager::curTime);
}

void MM_LevelManager::Start() {
    if (platform::SceneObject* win = m_GameWin_Obj.Get()) win->SetActive(true);
    if (platform::SceneObject* marker = m_GameWinUI_Obj.Get()) marker->SetActive(false);
    soldierSum = 0;
    const std::vector<MM_EnemyManager*> groups = Groups(m_EnemyManager_Tra);
    for (size_t i = 0; i < groups.size(); ++i) {
        // Each group's soldierSum is read only after its Init has run.
        groups[i]->Init(static_cast<int>(i), &Object());
        soldierSum += groups[i]->soldierSum;
    }
    curNum = soldierSum;
    // Set once all groups are initialised, so whoever sees IsStarted() return true also finds the
    // full total in soldierSum.
    isStarted = true;
    IsGameWin();
}

void MM_LevelManager::FixedUpdate() {
    MM_GameManager* gm = MM_GameManager::instance;
    if (!gm || gm->gameState != GameState::Playing) return;
    curTime += Scene().GetClock().FixedDeltaTime();
    if (curTime < refreshTime) return;
    // The overshoot is dropped, so timed checks are at least refreshTime apart rather than on an
    // exact beat.
    curTime = 0;
    IsGameWin();
}

int MM_LevelManager::LivingCount() const {
    int living = 0;
    for (MM_EnemyManager* g : Groups(m_EnemyManager_Tra)) living += static_cast<int>(g->idList.size());
    return living;
}

bool MM_LevelManager::IsGameWin() {
    const int living = LivingCount();
    // With 20 soldiers at the start and 5 still living, the slider receives 20 and 15. A missing
    // or hidden HUD skips only this display, not the win check.
    if (UI_Main* hud = UI_Main::instance; hud && hud->Object().ActiveInHierarchy())
        hud->OnShowLevelSlider(soldierSum, soldierSum - living);

    // The stage counts as won unless some group still reports a soldier, so an anchor without
    // groups is won at once.
    bool won = true;
    for (MM_EnemyManager* g : Groups(m_EnemyManager_Tra)) {
        if (g->IsHasEnemySoldier()) {
            won = false;
            break;
        }
    }
    if (platform::SceneObject* win = m_GameWin_Obj.Get())
        if (platform::BoxCollider* box = win->Get<platform::BoxCollider>()) box->SetEnabled(won);
    if (platform::SceneObject* marker = m_GameWinUI_Obj.Get()) marker->SetActive(won);

    // The key is separate for each level, for example GameWin3 when the recent level is 3. It is
    // marked before the camera is sent, because this check can run again while the base stays won.
    const std::string key = GAMEWIN + std::to_string(UserData::GetRecentLevel());
    if (won && UserData::IsFirstUnlock(key)) {
        UserData::SetIsFirstUnlock(key, 1);
        // Without a win point the camera goes to the level object instead.
        platform::SceneObject* win = m_GameWin_Obj.Get();
        if (MM_CameraMove* camera = MM_CameraMove::instance)
            camera->SetMoveFirstUnlock(win ? win->Position() : Object().Position(), kWinPointStay,
                                       MM_CameraMove::kDefaultSpeed);
    }
    return won;
}

void MM_LevelManager::OnGame_Win() {
    if (platform::SceneObject* marker = m_GameWinUI_Obj.Get()) marker->SetActive(false);
    platform::SceneObject* win = m_GameWin_Obj.Get();
    if (!win) return;
    // The callback runs half a second later, so it holds a Ref and checks it instead of keeping a
    // raw pointer.
    platform::Ref<platform::SceneObject> winRef(win);
    Ctx().Tween().Scale(win, 0.0f, kShrinkTime).OnComplete([winRef] {
        if (platform::SceneObject* w = winRef.Get()) w->SetActive(false);
    });
}
