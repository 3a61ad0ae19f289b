/*
 * Flies the gunship out from its pad and back, and sells its levels. Init reads the saved level
 * and cool-down from UserData, builds the model, switches the boarding area on from attackLevel
 * and opens the next pay zone; a payment returns through OnIsUnlock, which repeats those steps one
 * level higher. The boarding callbacks or an outside call reach OnStart_GoAttack, after which
 * OnUpdate_Move steps moveType through climb (0), steering and firing (1), return (2) and descent
 * (3). Landing restarts the saved clock that OnUpdate_Cool counts up to coolTime.
 */
#include "strikes/MM_SupportWeapon.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/UnlockLevels.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/physics/SphereCollider.h"
#include "platform/ui/UiImage.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "ui/UI_Shop.h"
#include "units/MM_CollisionEvent.h"
#include "units/MM_Player.h"
#include "units/MM_Weapon.h"

using namespace platform;

namespace {
constexpr float kArrive = 0.1f;
constexpr float kTurnThreshold = 1.0f;  // degrees off the heading before the gunship turns
constexpr float kWalkBackAfter = 1.5f;  // seconds into the return before the joystick walks again
// Seconds the firing animation is held. An attackInterval shorter than this would let one volley's
// routine switch back to flying in the middle of the next pose.
constexpr double kVolleyPose = 0.25;
constexpr float kWeaponRange = 10;
constexpr float kFirstUnlockStay = 1.0f;
constexpr float kUnlockEffectLife = 2.0f;
constexpr int kShopPage = 2;

// Animation values of the gunship model.
constexpr int kAnimParked = 0;
constexpr int kAnimBoarding = 1;
constexpr int kAnimFlying = 2;
constexpr int kAnimFiring = 5;

using unlock::At;
using unlock::SetShown;

glm::vec3 Ground(const glm::vec3& p) { return glm::vec3(p.x, 0, p.z); }
}  // namespace

void MM_SupportWeapon::DescribeFields(FieldList& f) {
    f.Add("isStartShow", &MM_SupportWeapon::isStartShow);
    f.Add("itemName", &MM_SupportWeapon::itemName);
    f.Add("m_UI_Obj", &MM_SupportWeapon::m_UI_Obj);
    f.Add("m_CoolTime_Img", &MM_SupportWeapon::m_CoolTime_Img);
    f.Add("m_LaunchPos_Tra", &MM_SupportWeapon::m_LaunchPos_Tra);
    f.Add("m_LaunchStartPos_Tra", &MM_SupportWeapon::m_LaunchStartPos_Tra);
    f.Add("m_LaunchEndPos_Tra", &MM_SupportWeapon::m_LaunchEndPos_Tra);
    f.Add("m_StartPos_Tra", &MM_SupportWeapon::m_StartPos_Tra);
    f.Add("m_EndPos_Tra", &MM_SupportWeapon::m_EndPos_Tra);
    f.Add("m_AimAt_Obj", &MM_SupportWeapon::m_AimAt_Obj);
    f.Add("m_Collider_Obj", &MM_SupportWeapon::m_Collider_Obj);
    f.Add("m_UnlockEffect_Prefab", &MM_SupportWeapon::m_UnlockEffect_Prefab);
    f.Add("unlockLevels", &MM_SupportWeapon::unlockLevels);
    f.Add("unlockPlayerLevels", &MM_SupportWeapon::unlockPlayerLevels);
    f.Add("unlockGolds", &MM_SupportWeapon::unlockGolds);
    f.Add("m_UnlockCollider_Objs", &MM_SupportWeapon::m_UnlockCollider_Objs);
    f.Add("goldType", &MM_SupportWeapon::goldType);
    f.Add("m_Weapon_Prefabs", &MM_SupportWeapon::m_Weapon_Prefabs);
    f.Add("weaponObj", &MM_SupportWeapon::weaponObj);
    f.Add("weaponAnimator", &MM_SupportWeapon::weaponAnimator);
    f.Add("weaponLevel", &MM_SupportWeapon::weaponLevel);
    f.Add("isUnlock", &MM_SupportWeapon::isUnlock);
    f.Add("curLevel", &MM_SupportWeapon::curLevel);
    f.Add("coolTime", &MM_SupportWeapon::coolTime);
    f.Add("isCooling", &MM_SupportWeapon::isCooling);
    f.Add("attackLevel", &MM_SupportWeapon::attackLevel);
    f.Add("attackScope", &MM_SupportWeapon::attackScope);
    f.Add("attackInterval", &MM_SupportWeapon::attackInterval);
    f.Add("curTime", &MM_SupportWeapon::curTime);
    f.Add("attackNums", &MM_SupportWeapon::attackNums);
    f.Add("curAttackNum", &MM_SupportWeapon::curAttackNum);
    f.Add("isAttack", &MM_SupportWeapon::isAttack);
    f.Add("isGoAttack", &MM_SupportWeapon::isGoAttack);
    f.Add("moveType", &MM_SupportWeapon::moveType);
    f.Add("isMove", &MM_SupportWeapon::isMove);
    f.Add("moveSpeed", &MM_SupportWeapon::moveSpeed);
    f.Add("rotateSpeed", &MM_SupportWeapon::rotateSpeed);
    f.Add("endAngle", &MM_SupportWeapon::endAngle);
    f.Add("isOpen", &MM_SupportWeapon::isOpen);
}

void MM_SupportWeapon::Awake() { instance = this; }

void MM_SupportWeapon::OnDestroy() {
    // Another gunship may have woken since and taken the pointer; clearing it then would cut off
    // the live one.
    if (instance == this) instance = nullptr;
}

void MM_SupportWeapon::Update() {
    OnUpdate_Cool();
    OnUpdate_Move();
}

float MM_SupportWeapon::SavedCoolTime() const { return UserData::GetCoolTime(itemName); }

// ---------------------------------------------------------------- levels

MM_UpdateCollider* MM_SupportWeapon::Zone(int level) const { return unlock::PayZoneAt(m_UnlockCollider_Objs, level); }

MM_Weapon* MM_SupportWeapon::Weapon() const {
    SceneObject* ship = weaponObj.Get();
    return ship ? ship->GetInChildren<MM_Weapon>(true) : nullptr;
}

void MM_SupportWeapon::HideAll() {
    SetShown(m_AimAt_Obj, false);
    SetShown(m_UI_Obj, false);
    SetShown(m_Collider_Obj, false);
    for (const auto& zone : m_UnlockCollider_Objs) SetShown(zone, false);
}

void MM_SupportWeapon::Init() {
    // A sortie cut short by a re-evaluation (a level won, the base rebuilt) must not leave the
    // joystick flying a gunship that is back on its pad with the commander hidden.
    if (isGoAttack) {
        // A sortie that was cut short still costs the full wait: with the clock at 0, the
        // isCooling test below comes out true for a positive coolTime.
        UserData::SetCoolTime(itemName, 0);
        HandBackJoystick();
    }
    isAttack = isGoAttack = isOpen = isUnlock = false;
    isMove = false;
    HideAll();
    SetShown(weaponObj, false);
    if (!UserData::IsStartGame() && !isStartShow) return;

    const int recent = UserData::GetRecentLevel();
    const int player = UserData::GetPlayerLevel();
    isCooling = SavedCoolTime() < static_cast<float>(coolTime);
    moveType = 0;
    curLevel = std::max(0, UserData::GetUnlockLevel(itemName));

    // The first entry of each list gates the model itself, so it can stand on the pad at level 0,
    // before anything is bought. attackLevel then gates its use.
    if (recent >= At(unlockLevels, 0, 0) && player >= At(unlockPlayerLevels, 0, 0)) OnInit_Weapon();
    if (curLevel >= attackLevel) ShowUnlocked();

    // curLevel is the number of levels bought and also the index of the next one for sale: with
    // three entries, level 2 looks at the last entry and level 3 has nothing left to offer.
    if (curLevel >= static_cast<int>(unlockLevels.size()) || recent < At(unlockLevels, curLevel, 0) ||
        player < At(unlockPlayerLevels, curLevel, 0))
        return;
    if (UserData::IsFirstUnlockBarrack(itemName)) {
        UserData::SetFirstUnlockBarrack(itemName, 1);
        if (MM_CameraMove* camera = MM_CameraMove::instance)
            camera->SetMoveFirstUnlock(Object().Position(), kFirstUnlockStay, MM_CameraMove::kDefaultSpeed);
    }
    OfferZone(curLevel);
}

void MM_SupportWeapon::OfferZone(int level) {
    if (level < 0 || level >= static_cast<int>(m_UnlockCollider_Objs.size())) return;
    SetShown(m_UnlockCollider_Objs[static_cast<size_t>(level)], true);
    MM_UpdateCollider* zone = Zone(level);
    if (!zone) {
        spdlog::warn("{}: no pay zone for level {}", itemName, level);
        return;
    }
    zone->Init(itemName + std::to_string(level), At(unlockGolds, level, 0), goldType,
               OwnedBy(this, [this] { OnIsUnlock(); }));
}

void MM_SupportWeapon::ShowUnlocked() {
    isUnlock = true;
    SetShown(m_UI_Obj, true);
    OnShowCoolTime();
    SetShown(m_Collider_Obj, true);
    if (SceneObject* area = m_Collider_Obj.Get()) {
        if (MM_CollisionEvent* relay = area->Get<MM_CollisionEvent>())
            relay->Init([this](SceneObject* o) { OnIsAttack_Enter(o); }, [this](SceneObject* o) { OnIsAttack_Stay(o); },
                        [this](SceneObject* o) { OnIsAttack_Exit(o); }, this);
    }
}

void MM_SupportWeapon::OnIsUnlock() {
    HideAll();
    UserData::SetUnlockLevel(itemName, curLevel + 1);
    curLevel = UserData::GetUnlockLevel(itemName);
    // Has to come after the save: OnInit_Weapon compares the saved level with the one the model
    // was built for. Going from 1 to 2 destroys the old ship and builds the next.
    OnInit_Weapon();
    if (m_UnlockEffect_Prefab) {
        MM_GameTra* tra = MM_GameTra::instance;
        SceneObject* effect = Scene().Instantiate(*m_UnlockEffect_Prefab, tra ? tra->m_Effect_Tra.Get() : nullptr);
        if (effect) {
            effect->SetPosition(m_StartPos_Tra ? m_StartPos_Tra->Position() : Object().Position());
            Scene().Destroy(effect, kUnlockEffectLife);
        }
    }
    if (curLevel >= attackLevel) ShowUnlocked();

    const int recent = UserData::GetRecentLevel();
    const int player = UserData::GetPlayerLevel();
    if (curLevel < static_cast<int>(unlockLevels.size()) && curLevel < static_cast<int>(m_UnlockCollider_Objs.size()) &&
        recent >= At(unlockLevels, curLevel, 0) && player >= At(unlockPlayerLevels, curLevel, 0))
        OfferZone(curLevel);
}

// Keeps a ship already built for the saved level and only reactivates and parks it. weaponLevel is
// -1 by default, which forces the rebuild branch on the first call.
void MM_SupportWeapon::OnInit_Weapon() {
    const int saved = std::max(0, UserData::GetUnlockLevel(itemName));
    if (weaponLevel < 0 || weaponLevel != saved) {
        weaponLevel = saved;
        if (SceneObject* old = weaponObj.Get()) Scene().Destroy(old);
        weaponObj.Reset();
        weaponAnimator.Reset();
    }
    if (!weaponObj) {
        if (m_Weapon_Prefabs.empty()) return;
        // Levels beyond the last prefab reuse it: with three prefabs, level 5 takes index 2.
        const int index = std::clamp(curLevel, 0, static_cast<int>(m_Weapon_Prefabs.size()) - 1);
        const Template* prefab = m_Weapon_Prefabs[static_cast<size_t>(index)];
        if (!prefab) return;
        SceneObject* ship = Scene().Instantiate(*prefab, &Object());
        if (!ship) return;
        ship->SetActive(true);
        weaponObj = ship;
        // The animator comes from the weapon, so this must precede SetAnim, which does nothing
        // without one.
        if (MM_Weapon* weapon = Weapon()) {
            weapon->Init(kWeaponRange, m_LaunchStartPos_Tra.Get(), 0);
            weaponAnimator = weapon->animator;
        }
        SetAnim(kAnimParked);
    }
    weaponObj->SetActive(true);
    Park();
}

// Puts the ship exactly on the pad, unrotated (glm::quat takes w first), and brings the launch
// point back with it, since that follows the ship in flight.
void MM_SupportWeapon::Park() {
    SceneObject* ship = weaponObj.Get();
    if (!ship) return;
    const glm::vec3 pad = m_StartPos_Tra ? m_StartPos_Tra->Position() : Object().Position();
    ship->SetPositionAndRotation(pad, glm::quat(1, 0, 0, 0));
    if (SceneObject* launch = m_LaunchPos_Tra.Get()) launch->SetPosition(pad);
}

void MM_SupportWeapon::SetAnim(int value) {
    if (AnimationController* animator = weaponAnimator.Get()) animator->SetInteger(ANIMSTATE, value);
}

void MM_SupportWeapon::SetShipSphere(bool enabled) {
    SceneObject* ship = weaponObj.Get();
    if (SphereCollider* sphere = ship ? ship->Get<SphereCollider>() : nullptr) sphere->SetEnabled(enabled);
}

// ---------------------------------------------------------------- cool-down

void MM_SupportWeapon::OnUpdate_Cool() {
    // Launching clears isCooling, so the saved time is not counted up in the air; it restarts from
    // 0 at landing.
    if (!isUnlock || !isCooling) return;
    const float saved = SavedCoolTime() + MM_GameManager::GetDeltaTime();
    UserData::SetCoolTime(itemName, saved);
    isCooling = saved < static_cast<float>(coolTime);
    OnShowCoolTime();
}

void MM_SupportWeapon::SetAddCoolTime(float _time) {
    const float saved = SavedCoolTime() + _time;
    UserData::SetCoolTime(itemName, saved);
    isCooling = saved < static_cast<float>(coolTime);
    OnShowCoolTime();
}

void MM_SupportWeapon::OnShowCoolTime() {
    UiImage* fill = m_CoolTime_Img.Get();
    if (!fill) return;
    // The fill grows as the wait passes, 75 of 300 giving 0.25. A coolTime of 0 would divide by
    // zero, so 1 is used.
    const float length = coolTime > 0 ? static_cast<float>(coolTime) : 1.0f;
    fill->SetFillAmount(std::clamp(SavedCoolTime() / length, 0.0f, 1.0f));
}

// ---------------------------------------------------------------- sortie

void MM_SupportWeapon::OnStart_GoAttack() {
    // A second launch mid-flight would restart the volley count; a locked or missing
    // gunship has nothing to fly.
    if (isCooling || isGoAttack || !isUnlock || !weaponObj) return;
    SetShipSphere(false);
    // Stays set through the flight, so a commander still on the pad after landing is not shown the
    // shop until an exit or Init clears it.
    isOpen = true;
    SetAnim(kAnimFlying);
    if (UI_Main* hud = UI_Main::instance) hud->SetMoveType(1);
    // Zeroed at launch as well as at landing, so a game left in mid-air loads with the full wait
    // ahead.
    UserData::SetCoolTime(itemName, 0);
    curAttackNum = 0;
    curTime = 0;
    moveType = 0;
    // isMove is still true when steering begins, so the ship flies on by itself until the stick
    // reports otherwise.
    isMove = isGoAttack = true;
    isCooling = isAttack = false;
    SetShown(m_Collider_Obj, false);
    OnShowCoolTime();
}

void MM_SupportWeapon::SetMoveDir(glm::vec3 _dir, float _var) {
    (void)_var;
    const float length = glm::length(_dir);
    const bool held = length > 0.00001f;
    // A centred stick (the finger just down, or back at its start) hovers on the heading it had.
    if (held) endAngle.y = UI_Config::GetAngle_360(_dir / length, glm::vec3(0, 1, 0));
    if (moveType == 1) isMove = held;
}

void MM_SupportWeapon::SetIsMove(bool _isMove) {
    // Ignored outside steering: isMove also tells the boarding callbacks whether they may change
    // the animation.
    if (moveType == 1) isMove = _isMove;
}

// Like the other flight helpers, needs a live weaponObj, which OnUpdate_Move checks first. At
// moveSpeed 3 and a dt of 0.02 the step is at most 0.06.
bool MM_SupportWeapon::MoveTowards(const glm::vec3& to, float dt) {
    SceneObject* ship = weaponObj.Get();
    ship->SetPosition(platform::MoveTowards(ship->Position(), to, moveSpeed * dt));
    return glm::distance(ship->Position(), to) < kArrive;
}

void MM_SupportWeapon::FaceTowards(const glm::vec3& to) {
    SceneObject* ship = weaponObj.Get();
    if (glm::distance(ship->Position(), to) > 1e-4f) ship->LookAt(to);
}

void MM_SupportWeapon::HandBackJoystick() {
    UI_Main* hud = UI_Main::instance;
    // Acts only while the HUD is in flight mode, so repeated calls from the return and the landing
    // move the camera just once.
    if (!hud || hud->moveType != 1) return;
    hud->SetMoveType(0);
    // The camera goes back to the commander the moment he walks again.
    MM_GameManager* gm = MM_GameManager::instance;
    if (gm && gm->m_Player_Obj && MM_CameraMove::instance)
        MM_CameraMove::instance->SetMovePos(gm->m_Player_Obj->Position());
}

void MM_SupportWeapon::FollowWithCamera() {
    if (MM_CameraMove* camera = MM_CameraMove::instance) camera->SetMovePos(weaponObj->Position());
}

void MM_SupportWeapon::KeepLaunchPosOnShip() {
    if (SceneObject* launch = m_LaunchPos_Tra.Get()) launch->SetPosition(weaponObj->Position());
}

glm::vec3 MM_SupportWeapon::AimGround() const {
    SceneObject* aim = m_LaunchEndPos_Tra.Get();
    return Ground(aim ? aim->Position() : weaponObj->Position());
}

bool MM_SupportWeapon::IsStartAttack() {
    SceneObject* ship = weaponObj.Get();
    MM_GameManager* gm = MM_GameManager::instance;
    if (!ship || !gm) return false;
    const glm::vec3 ground = Ground(ship->Position());
    SceneObject* target = gm->GetEnemyManager(ground);
    // With no enemy group to be found, the level's win object becomes the target, so the barrage
    // can still be set off.
    if (!target) {
        MM_LevelManager* level = gm->LevelManager();
        target = level ? level->m_GameWin_Obj.Get() : nullptr;
    }
    // The limit itself is in range: at scope 3, a target exactly 3 away qualifies.
    return target && glm::distance(ground, target->Position()) <= attackScope;
}

void MM_SupportWeapon::OnStartAttack() { StartRoutine(IOnStartAttack()); }

Routine MM_SupportWeapon::IOnStartAttack() {
    SetAnim(kAnimFiring);
    // Counted even if no weapon is found, so the sortie still reaches its volley limit and ends.
    curAttackNum += 1;
    if (MM_Weapon* weapon = Weapon()) {
        SceneObject* aim = m_LaunchEndPos_Tra.Get();
        weapon->OnStartShoot(aim ? aim->Position() : weaponObj->Position());
    }
    co_await WaitSeconds(kVolleyPose);
    SetAnim(kAnimFlying);
}

void MM_SupportWeapon::OnUpdate_Move() {
    if (!isUnlock || !isGoAttack || !weaponObj) return;
    SceneObject* ship = weaponObj.Get();
    // Two clocks are in use: game time moves and turns the ship, while the scene clock times the
    // volleys and the walk-back.
    const float dt = MM_GameManager::GetDeltaTime();
    const float frame = Scene().GetClock().DeltaTime();
    const glm::vec3 above = m_EndPos_Tra ? m_EndPos_Tra->Position() : Object().Position();
    const glm::vec3 pad = m_StartPos_Tra ? m_StartPos_Tra->Position() : Object().Position();

    switch (moveType) {
        // The camera is set after each move, so it never lags a frame behind the gunship.
        case 0:
            FaceTowards(above);
            if (MoveTowards(above, dt)) {
                // The climb left the nose pitched; without levelling it, steering along Forward
                // would keep changing the height.
                glm::vec3 euler = ship->EulerAngles();
                euler.x = 0;
                ship->SetEulerAngles(euler);
                moveType = 1;
            }
            FollowWithCamera();
            KeepLaunchPosOnShip();
            break;
        case 1: {
            if (isMove) {
                // The ship goes where its nose points and the nose is turned afterwards, so a new
                // stick direction is flown as a curve.
                ship->SetPosition(ship->Position() + ship->Forward() * (moveSpeed * dt));
                const glm::quat heading = EulerToQuat(endAngle);
                // Each frame closes a share of the remaining angle: rotateSpeed 3 and dt 0.02 give
                // 0.06, or 5.4 degrees of a 90 degree gap, and less as it narrows.
                if (AngleBetween(ship->Rotation(), heading) > kTurnThreshold)
                    ship->SetRotation(Slerp(ship->Rotation(), heading, rotateSpeed * dt));
            }
            FollowWithCamera();
            KeepLaunchPosOnShip();
            if (!isAttack) {
                if (IsStartAttack()) {
                    // isAttack latches, so leaving the target's range later does not stop the
                    // barrage. The timer starts at 0, so the first volley falls about one
                    // attackInterval after the target was found.
                    curTime = 0;
                    isAttack = true;
                    SetShown(m_AimAt_Obj, true);
                    if (m_AimAt_Obj) m_AimAt_Obj->SetPosition(AimGround());
                }
                break;
            }
            if (m_AimAt_Obj) m_AimAt_Obj->SetPosition(AimGround());
            // A level past the end of attackNums uses the last entry: {3, 5} at level 2 gives 5.
            // An empty list gives 0 and sends the ship home without firing.
            if (curAttackNum < At(attackNums, curLevel, attackNums.empty() ? 0 : attackNums.back())) {
                curTime += frame;
                if (curTime >= attackInterval) {
                    curTime = 0;
                    OnStartAttack();
                }
            } else {
                SetShown(m_AimAt_Obj, false);
                // The volley timer is reused to time the walk-back, so it must start from 0 again.
                curTime = 0;
                moveType = 2;
            }
            break;
        }
        case 2:
            curTime += frame;
            if (curTime >= kWalkBackAfter) {
                // Must come before the SetMoveType(0) below: it tests for flight mode, and with
                // the mode already changed it would not move the camera to the commander.
                HandBackJoystick();
                if (UI_Main* hud = UI_Main::instance) hud->SetMoveType(0);
            }
            FaceTowards(above);
            if (MoveTowards(above, dt)) moveType = 3;
            // Once the joystick is handed back the camera belongs to the commander; following on
            // would pull it away again.
            if (curTime < kWalkBackAfter) FollowWithCamera();
            KeepLaunchPosOnShip();
            break;
        // The descent. The camera does not follow here, so after a short return it waits for the
        // landing to send it to the commander.
        default:
            FaceTowards(pad);
            if (MoveTowards(pad, dt)) {
                SetShipSphere(true);
                UserData::SetCoolTime(itemName, 0);
                isCooling = true;
                isAttack = false;
                // Arrival is only within kArrive and leaves the flight rotation; Park sets the
                // exact place and heading.
                Park();
                SetAnim(kAnimBoarding);
                isMove = isGoAttack = false;
                curTime = 0;
                SetShown(m_Collider_Obj, true);
                OnShowCoolTime();
                // A short return lands before the joystick was handed back: hand it back now.
                HandBackJoystick();
            } else {
                KeepLaunchPosOnShip();
            }
            break;
    }
}

// ---------------------------------------------------------------- boarding area

bool MM_SupportWeapon::IsPlayerLayer(SceneObject* obj) const {
    return obj && obj->Layer() == Ctx().Layers().LayerOf(StaticData::PLAYER);
}

void MM_SupportWeapon::OnIsAttack_Enter(SceneObject* obj) {
    if (isGoAttack || !isUnlock || isCooling || !IsPlayerLayer(obj)) return;
    if (!isMove) SetAnim(kAnimBoarding);
    MM_Player* player = obj->GetInParent<MM_Player>();
    if (player && player->state == SoldierState::Idle) OnStart_GoAttack();
}

void MM_SupportWeapon::OnIsAttack_Stay(SceneObject* obj) {
    if (isGoAttack || !isUnlock) return;
    if (!isCooling) {
        // The commander may still be running when he enters, so Stay repeats the check until he
        // stands still.
        OnIsAttack_Enter(obj);
        return;
    }
    // Only the commander is offered the shop: a soldier crossing the pad must not pop it up.
    if (isOpen || !IsPlayerLayer(obj)) return;
    if (UI_Shop::instance && UI_Shop::instance->Object().ActiveInHierarchy()) return;
    SceneObject* panel = UIManager::OpenUI(UIID::UI_Shop, UIID::UI_None);
    if (UI_Shop* shop = panel ? panel->Get<UI_Shop>() : nullptr) shop->Init(kShopPage);
    // One offer per visit: this is set even if no panel opened, and holds until an exit clears it.
    isOpen = true;
}

void MM_SupportWeapon::OnIsAttack_Exit(SceneObject* obj) {
    if (isGoAttack) return;
    isOpen = false;
    if (isUnlock && !isMove && IsPlayerLayer(obj)) SetAnim(kAnimParked);
}
