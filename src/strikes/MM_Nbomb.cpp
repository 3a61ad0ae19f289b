/*
 * Runs a launcher that unlocks by level, fires one shot and then cools down. The saved cool time
 * counts up from 0, and the launcher is ready once it reaches coolTime; isCooling and curTime are
 * derived from it. Init must run first, as it decides isUnlock and connects the launch area, whose
 * stay and exit calls lead to a shot or to the shop. Update adds frame time while cooling, and a
 * win restarts the cool-down.
 */
#include "strikes/MM_Nbomb.h"

#include <algorithm>

#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "game/MM_LevelManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiText.h"
#include "ui/UIManager.h"
#include "units/MM_CollisionEvent.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Soldier.h"
#include "units/MM_Weapon.h"
#include "units/SoldierState.h"
#include "ui/UI_Shop.h"

using platform::Ref;
using platform::SceneObject;

namespace {
constexpr float kAttackScope = 100;
constexpr int kPlayerSide = 0;
constexpr double kGoAttackSeconds = 5;
constexpr int kShopNbombPage = 1;

// Accepts an unset reference, so a launcher may lack some of its optional objects.
void Show(const Ref<SceneObject>& obj, bool shown) {
    if (obj) obj->SetActive(shown);
}
}  // namespace

void MM_Nbomb::DescribeFields(platform::FieldList& f) {
    f.Add("itemName", &MM_Nbomb::itemName);
    f.Add("isStartShow", &MM_Nbomb::isStartShow);
    f.Add("m_CoolingEffect_Obj", &MM_Nbomb::m_CoolingEffect_Obj);
    f.Add("m_CanAttackEffect_Obj", &MM_Nbomb::m_CanAttackEffect_Obj);
    f.Add("m_Wizards_Obj", &MM_Nbomb::m_Wizards_Obj);
    f.Add("m_UI_Obj", &MM_Nbomb::m_UI_Obj);
    f.Add("m_CurTime_Text", &MM_Nbomb::m_CurTime_Text);
    f.Add("m_Weapon_Obj", &MM_Nbomb::m_Weapon_Obj);
    f.Add("m_AttackEffect_Obj", &MM_Nbomb::m_AttackEffect_Obj);
    f.Add("m_Collider_Obj", &MM_Nbomb::m_Collider_Obj);
    f.Add("m_LaunchPos_Tra", &MM_Nbomb::m_LaunchPos_Tra);
    f.Add("unlockLevel", &MM_Nbomb::unlockLevel);
    f.Add("unlockPlayerLevel", &MM_Nbomb::unlockPlayerLevel);
    f.Add("isUnlock", &MM_Nbomb::isUnlock);
    f.Add("coolTime", &MM_Nbomb::coolTime);
    f.Add("curTime", &MM_Nbomb::curTime);
    f.Add("isCooling", &MM_Nbomb::isCooling);
    f.Add("isGoAttack", &MM_Nbomb::isGoAttack);
    f.Add("isOpen", &MM_Nbomb::isOpen);
}

void MM_Nbomb::Awake() { instance = this; }

void MM_Nbomb::OnDestroy() {
    // Another launcher may have set `instance` since, so only its current owner clears it.
    if (instance == this) instance = nullptr;
}

void MM_Nbomb::OnInit() { Init(); }

void MM_Nbomb::Init() {
    // Everything is reset and hidden first, so a repeated Init starts clean and the early return
    // below leaves the launcher hidden. isUnlock then stays false, which also stops the countdown
    // and the launch area.
    isOpen = false;
    isGoAttack = false;
    isUnlock = false;
    Show(m_UI_Obj, false);
    Show(m_Weapon_Obj, false);
    Show(m_Collider_Obj, false);
    Show(m_CoolingEffect_Obj, false);
    Show(m_CanAttackEffect_Obj, false);
    Show(m_Wizards_Obj, false);
    Show(m_AttackEffect_Obj, false);
    if (!UserData::IsStartGame() && !isStartShow) return;

    if (UserData::GetRecentLevel() >= unlockLevel && UserData::GetPlayerLevel() >= unlockPlayerLevel) {
        isUnlock = true;
        Show(m_Weapon_Obj, true);
        if (m_Weapon_Obj) {
            if (MM_Weapon* weapon = m_Weapon_Obj->GetInChildren<MM_Weapon>())
                weapon->Init(kAttackScope, m_LaunchPos_Tra.Get(), kPlayerSide);
        }
        Show(m_Collider_Obj, true);
        if (m_Collider_Obj) {
            // The null first handler leaves one event unhandled; the launcher reacts only to
            // staying in the area and to leaving it.
            if (auto* relay = m_Collider_Obj->Get<MM_CollisionEvent>())
                relay->Init(nullptr, [this](SceneObject* o) { OnIsAttack_Stay(o); },
                            [this](SceneObject* o) { OnIsAttack_Exit(o); }, this);
        }
    }
    // With 120 saved and a coolTime of 300 the launcher is cooling and shows 180 s left.
    isCooling = UserData::GetCoolTime(itemName) < static_cast<float>(coolTime);
    Show(m_UI_Obj, isUnlock);
    Show(m_Wizards_Obj, isUnlock);
    // ShowEffects turns one of the two effects on, so it must be skipped while locked or it would
    // undo the hiding above.
    if (isUnlock) ShowEffects();
    OnShow_CurTime();
}

void MM_Nbomb::Update() { OnUpdate_Cool(); }

// Not while a win or a loss plays out: the win must not eat into the cool-down the next level
// starts with.
void MM_Nbomb::OnUpdate_Cool() {
    // Once ready, the saved time stops growing until a shot or a win sets it back to 0.
    if (!isUnlock || !isCooling) return;
    if (MM_GameManager::instance && MM_GameManager::instance->gameState == GameState::Result) return;
    SetAddCoolTime(Scene().GetClock().DeltaTime());
    OnShow_CurTime();
}

void MM_Nbomb::SetAddCoolTime(float _time) {
    const float saved = UserData::GetCoolTime(itemName) + _time;
    UserData::SetCoolTime(itemName, saved);
    // The saved time may overshoot: 299.99 plus a step of 0.02 gives 300.01, which is ready. The
    // text is not refreshed here, so a caller follows up with OnShow_CurTime.
    isCooling = saved < static_cast<float>(coolTime);
    ShowEffects();
}

void MM_Nbomb::ShowEffects() {
    Show(m_CoolingEffect_Obj, isCooling);
    Show(m_CanAttackEffect_Obj, !isCooling);
}

void MM_Nbomb::OnShow_CurTime() {
    // Clamped at 0, because the saved time can end slightly above coolTime.
    curTime = std::max(0.0f, static_cast<float>(coolTime) - UserData::GetCoolTime(itemName));
    if (m_CurTime_Text) m_CurTime_Text->text = UI_Config::GetTimeText_Minute(curTime);
}

void MM_Nbomb::OnStartAttack() {
    // Only the cool-down is tested here; the unlock test for the launch area is made in
    // OnIsAttack_Stay, so other callers must know the launcher is available.
    if (isCooling) return;
    // The commander is usually still in the area after the shot. With isCooling now true, the next
    // stay call would open the shop if isOpen were not set.
    isOpen = true;
    isGoAttack = true;
    // Saved time and flag change together: 0 starts a full countdown, and isCooling blocks a
    // second shot at once.
    UserData::SetCoolTime(itemName, 0);
    isCooling = true;

    if (MM_GameManager* gm = MM_GameManager::instance) {
        const glm::vec3 from = m_Weapon_Obj ? m_Weapon_Obj->Position() : Object().Position();
        // No enemy group left: the win object, else where the level stands.
        glm::vec3 target = gm->levelStartPos;
        if (MM_LevelManager* level = gm->LevelManager(); level && level->m_GameWin_Obj)
            target = level->m_GameWin_Obj->Position();
        // Tried last so that it overrides the fallbacks: enemy group first, then the win object,
        // then the level start.
        if (SceneObject* group = gm->GetEnemyManager(from)) {
            if (auto* enemies = group->Get<MM_EnemyManager>()) target = enemies->GetPoint();
        }
        if (m_Weapon_Obj) {
            if (MM_Weapon* weapon = m_Weapon_Obj->GetInChildren<MM_Weapon>()) weapon->OnStartShoot(target);
        }
    }
    ShowEffects();
    Show(m_AttackEffect_Obj, true);
    OnShow_CurTime();
    StartRoutine(IIsGoAttack_False());
}

platform::Routine MM_Nbomb::IIsGoAttack_False() {
    // The routine does not check for a newer shot, so the cool-down should stay longer than these
    // 5 s; otherwise an earlier routine would end the later shot's effect.
    co_await platform::WaitSeconds(kGoAttackSeconds);
    isGoAttack = false;
    Show(m_AttackEffect_Obj, false);
}

// Only the commander counts: a soldier walking through must neither pop the shop up nor end
// the commander's stay.
void MM_Nbomb::OnIsAttack_Stay(SceneObject* obj) {
    if (!isUnlock || !obj || obj->Layer() != Ctx().Layers().LayerOf(StaticData::PLAYER)) return;
    if (isCooling) {
        // Limits the shop to one opening per stay; stay calls keep coming while the commander is
        // inside.
        if (isOpen) return;
        SceneObject* shop = UIManager::GetUi(UIID::UI_Shop);
        // A shop that is already open is left alone and isOpen stays false, so this stay can still
        // open it on the launcher's page later.
        if (shop && shop->ActiveInHierarchy()) return;
        if (SceneObject* opened = UIManager::OpenUI(UIID::UI_Shop, UIID::UI_None)) {
            if (auto* page = opened->Get<UI_Shop>()) page->Init(kShopNbombPage);
        }
        isOpen = true;
        return;
    }
    // Firing needs the Idle state, so merely walking through a ready launch area does not spend
    // the shot.
    MM_Soldier* commander = obj->GetInParent<MM_Soldier>();
    if (commander && commander->state == SoldierState::Idle) OnStartAttack();
}

void MM_Nbomb::OnIsAttack_Exit(SceneObject* obj) {
    if (!isUnlock || !obj || obj->Layer() != Ctx().Layers().LayerOf(StaticData::PLAYER)) return;
    // Leaving ends the stay, so coming back during the cool-down can open the shop again.
    isOpen = false;
}

void MM_Nbomb::OnGame_Win() {
    // The saved level must be one past the unlock level: with unlockLevel 1 a win counts from
    // level 2 on.
    if (UserData::GetRecentLevel() < unlockLevel + 1 || UserData::GetPlayerLevel() < unlockPlayerLevel) return;
    // Whatever was counted so far is dropped, so a full cool-down lies ahead after the win.
    UserData::SetCoolTime(itemName, 0);
    isCooling = true;
    // A launcher whose levels were reached only now has isUnlock false until the next Init, so its
    // effects stay hidden.
    if (isUnlock) ShowEffects();
    OnShow_CurTime();
}
