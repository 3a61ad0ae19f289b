/*
 * Runs the commander: steering with wall sliding, finding and shooting enemies, healing after
 * harm, and the gold stack on his back. Update steps these from shared fields, while input,
 * triggers and collisions only change the fields or start a state. Enemies are found by a trigger
 * that grows from nothing until it touches one; the target is then held in enemyObj until it
 * vanishes or leaves range. Gold counts live in UserData, and the two piece lists are their
 * visible copy, so changes to both are wrapped in a GoldLedger::Move where gold passes from one
 * place to another.
 */
#include "units/MM_Player.h"

#include <algorithm>
#include <cmath>

#include "data/ObjPool.h"
#include "services/StatisticData.h"
#include "data/GoldLedger.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "economy/MM_Gold.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/FieldList.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PlatformPhysics.h"
#include "platform/physics/SphereCollider.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "units/MM_SoldierHP.h"
#include "units/MM_Weapon.h"

using platform::Ref;
using platform::SceneObject;

namespace {
// With an attackScope of 10 the detector needs 2 seconds to reach full size.
constexpr float kDetectorGrowth = 5.0f;    // scale units per second
constexpr float kRecoverDelay = 2.0f;      // seconds after the last hit
constexpr float kGoldSpacing = 0.02f;      // height between two pieces of the stack
}  // namespace

void MM_Player::DescribeFields(platform::FieldList& f) {
    MM_Soldier::DescribeFields(f);
    f.Add("animator", &MM_Soldier::animator);
    f.Add("m_Backpack_Tra", &MM_Player::m_Backpack_Tra);
    f.Add("m_Collider_Obj", &MM_Player::m_Collider_Obj);
    f.Add("m_UI_Obj", &MM_Player::m_UI_Obj);
    f.Add("goldList_1", &MM_Player::goldList_1);
    f.Add("goldList_2", &MM_Player::goldList_2);
    f.Add("recover", &MM_Player::recover);
    f.Add("recoverInterval", &MM_Player::recoverInterval);
    f.Add("rotateSpeed", &MM_Player::rotateSpeed);
    f.Add("attackAnimTime", &MM_Soldier::attackAnimTime);
    f.Add("shakeType_AddGold", &MM_Player::shakeType_AddGold);
    f.Add("shakeType_SubGold", &MM_Player::shakeType_SubGold);
    DescribeWeaponFields(f);
    f.Add("enemyManager", &MM_Player::enemyManager);
    f.Add("enemyObj", &MM_Player::enemyObj);
    f.Add("isCanAttack", &MM_Player::isCanAttack);
    f.Add("curScale", &MM_Player::curScale);
    f.Add("isStart", &MM_Player::isStart);
    f.Add("isMove", &MM_Player::isMove);
    f.Add("wallDistance", &MM_Player::wallDistance);
}

void MM_Player::Awake() { instance = this; }

void MM_Player::OnDestroy() {
    // A newer commander may have taken over the instance already, and the old one's destruction
    // must not clear it.
    if (instance == this) instance = nullptr;
}

void MM_Player::Update() {
    // Order matters: a target dropped here leaves enemyObj empty, so OnUpdate_Enemy resumes the
    // search in the same frame.
    OnUpdate_Idle();
    OnUpdate_Enemy();
    OnUpdate_Move();
    OnUpdate_RecoverState();
}

void MM_Player::OnInit() { Init(); }

void MM_Player::Init() {
    isStart = true;
    SetCapsuleEnabled(true);
    // He starts unable to shoot; OnIsCanAttack_True has to be called before the detector works.
    OnIsCanAttack_False();
    if (SceneObject* bar = m_UI_Obj.Get()) bar->SetActive(false);
    OnInit_Gold();
    if (MM_CameraMove::instance) MM_CameraMove::instance->SetMovePos(Object().Position());
    // Without a row the speeds, range and health already set on the object stay in force.
    if (const SoldierData* row = UI_Config::GetSoldierData(soldierID)) {
        attackInterval = static_cast<float>(row->attackInterval);
        moveSpeed = static_cast<float>(row->moveSpeed);
        attackScope = static_cast<float>(row->attackScope);
        blood = static_cast<float>(row->blood);
    }
    ResetHarm();
    curBlood = blood;
    // Needs curBlood set first: at full health this call hides the bar.
    OnShow_Blood();
    InitWeapons(0);
    SetSoldierState(SoldierState::Idle, 0);
    isStart = false;
}

// ---------------------------------------------------------------- steering

void MM_Player::SetMoveDir(glm::vec3 _dir, float _var) {
    moveDir = _dir;
    moveSpeedVar = _var;
    curMoveSpeed = moveSpeed * _var;
    const float length = glm::length(_dir);
    // A zero direction stays zero instead of being divided by its length, which would put NaN into
    // the angle.
    const glm::vec3 normal = length <= 0.00001f ? glm::vec3(0.0f) : _dir / length;
    endAngle.y = UI_Config::GetAngle_360(normal, glm::vec3(0, 1, 0));
    isMove = true;
}

void MM_Player::OnUpdate_Move() {
    if (state == SoldierState::Death || !isMove) return;
    SetAnim(1, 1);
    const float dt = MM_GameManager::GetDeltaTime();
    // He walks where he faces, not where he is steered, and turns afterwards. A sharp change of
    // direction is therefore walked as a curve. The facing is flattened so that a tilt cannot lift
    // or sink him.
    glm::vec3 facing = Object().Forward();
    facing.y = 0;
    if (glm::length(facing) > 1e-5f) {
        facing = glm::normalize(facing);
        const float distance = curMoveSpeed * dt;
        if (distance > 0) {
            const glm::vec3 from = Object().Position();
            Object().SetPosition(from + WallStep(from, facing, distance));
        }
    }
    if (MM_CameraMove::instance) MM_CameraMove::instance->SetMovePos(Object().Position());
    const glm::quat target = platform::EulerToQuat(endAngle);
    const glm::quat current = Object().Rotation();
    // The absolute value is needed because a quaternion and its negative are the same rotation.
    if (std::abs(glm::dot(current, target)) > 0.999999f) return;
    // Turns by a share of the angle still left, so the turn slows as it closes: rotateSpeed 10 at
    // 0.02 s covers a fifth of it per frame. Small remainders are left alone.
    if (platform::AngleBetween(current, target) > 1.0f)
        Object().SetRotation(platform::Slerp(current, target, rotateSpeed * dt));
}

// Kinematic bodies pass through static colliders, so the commander looks ahead along his
// step for "Wall" colliders and stops wallDistance short of the nearest one. Three rays
// (centre and both flanks) stand in for his body's width.
float MM_Player::FreeDistance(const glm::vec3& from, const glm::vec3& direction, float distance,
                              glm::vec3* normal) const {
    // Zero tells WallStep that no face was met; otherwise it receives the flattened normal of the
    // face that limits the step most.
    if (normal) *normal = glm::vec3(0.0f);
    const int wall = Layers().wall;
    // Without a "Wall" layer nothing blocks him, and shifting by a negative number would be
    // undefined.
    if (wall < 0) return distance;
    const uint32_t mask = 1u << wall;
    // The wider of wallDistance and the scaled capsule counts: 0.3 against a capsule of 0.5 at
    // scale 1.2 gives 0.6.
    float radius = wallDistance;
    if (auto* capsule = Object().Get<platform::CapsuleCollider>())
        radius = std::max(radius, capsule->radius * Object().LossyScale().x);
    const glm::vec3 waist(0, 0.5f, 0);  // walls are low: cast near the feet
    // At right angles to the step on the ground. It has length 1 only because the callers pass a
    // level unit direction, and the flank offsets rely on that.
    const glm::vec3 side(direction.z, 0, -direction.x);
    float allowed = distance;
    for (const float offset : {0.0f, -0.8f, 0.8f}) {
        // How far the round body reaches ahead of this ray's origin. With radius 0.5 the centre
        // ray gets 0.5 and the flanks, 0.4 to the side, get 0.3, so a flank does not stop him
        // earlier than his outline would.
        const float clearance = radius * std::sqrt(1.0f - offset * offset);
        const glm::vec3 origin = from + waist + side * (offset * radius);
        auto hit = Ctx().Physics().Raycast(origin, direction, distance + clearance, mask);
        if (!hit) continue;
        // The height is dropped so that a slanted face cannot push him up or down. A face pointing
        // straight up leaves zero, and WallStep then stops him without sliding.
        glm::vec3 face(hit->normal.x, 0, hit->normal.z);
        const float faceLength = glm::length(face);
        face = faceLength > 1e-4f ? face / faceLength : glm::vec3(0.0f);
        // A hit at 0.4 with clearance 0.3 leaves 0.1 to walk. When he is already closer than the
        // clearance he gets 0 and is not pushed back.
        const float limit = std::max(0.0f, hit->distance - clearance);
        if (limit < allowed) {
            allowed = limit;
            if (normal) *normal = face;
        }
    }
    return allowed;
}

// Sliding instead of stopping dead: a flank that grazes a wall or a counter corner would
// otherwise pin him whenever he steers at an angle to it.
glm::vec3 MM_Player::WallStep(const glm::vec3& from, const glm::vec3& direction, float distance) const {
    glm::vec3 normal(0.0f);
    const float free = FreeDistance(from, direction, distance, &normal);
    const float rest = distance - free;
    // The normal is either zero or of length 1, so 0.5 merely tells the two apart.
    if (rest <= 1e-6f || glm::length(normal) < 0.5f) return direction * free;
    const float into = glm::dot(direction, normal);
    if (into >= 0.0f) return direction * free;  // the face does not oppose the step
    // Takes out the part that runs into the wall. Direction (0.6, 0, 0.8) against normal (0, 0,
    // -1) gives -0.8 for into and leaves (0.6, 0, 0), a share of 0.6; of a remaining 0.1 he slides
    // 0.06.
    glm::vec3 slide = direction - normal * into;
    const float share = glm::length(slide);
    if (share < 1e-3f) return direction * free;  // straight into the wall: stop there
    slide /= share;
    // The slide is checked from where the first part ends, so in a corner the second wall stops it
    // too. It is not bent a second time within the same step.
    const glm::vec3 reached = from + direction * free;
    // Only the part of the rest that runs along the wall: never faster than the asked step.
    return direction * free + slide * FreeDistance(reached, slide, rest * share);
}

// ---------------------------------------------------------------- states

void MM_Player::SetSoldierState(SoldierState _state, float _time) {
    switch (_state) {
        case SoldierState::Move:
            SetAnim(1, 1);
            state = SoldierState::Move;
            break;
        case SoldierState::Idle:
            curTime = _time;
            SetAnim(0, 1);
            state = SoldierState::Idle;
            break;
        case SoldierState::Attack:
            state = SoldierState::Attack;
            break;
        case SoldierState::Death:
            // Marked first: the failure sequence below must already see a dead commander.
            state = SoldierState::Death;
            SetAnim(0, 1);
            isMove = false;
            // A dead commander no longer collides, so he cannot pick up the gold he drops next.
            // Init switches the capsule on again.
            SetCapsuleEnabled(false);
            SetAnim(5, 1);
            // Comes before OnGame_Fail, so the failure sequence finds the stack emptied and the
            // gold already recorded on the ground.
            OnFallGold();
            if (MM_GameManager::instance) MM_GameManager::instance->OnGame_Fail();
            UserData::SetPlayerDeathNum(UserData::GetPlayerDeathNum() + 1);
            StatisticData::OnStatistic_PlayerDeath();
            break;
    }
}

void MM_Player::SetAttackState(AttackState _state) {
    attackState = _state;
    if (_state == AttackState::Attack || _state == AttackState::Search) SetAnim(0, 0.5f);
    if (_state == AttackState::Search) OnRefreshEnemyObj();
}

void MM_Player::OnIsCanAttack_True() {
    // OnUpdate_Idle holds fire while this is set, so a leftover value would keep him from
    // shooting.
    isAttack = false;
    isCanAttack = true;
    ShowDetector(true);
}

void MM_Player::OnIsCanAttack_False() {
    // enemyObj is left as it is: once attacking is allowed again he goes on with that target if it
    // is still valid and in range.
    isCanAttack = false;
    ShowDetector(false);
}

void MM_Player::OnRefreshEnemyObj() {
    enemyObj.Reset();
    // The search restarts from nothing, so that near enemies are touched before far ones.
    curScale = 0;
    ShowDetector(true);
    ApplyDetectorScale();
}

// ---------------------------------------------------------------- fighting

void MM_Player::OnUpdate_Enemy() {
    if (!isCanAttack || state != SoldierState::Idle || enemyObj) return;
    ShowDetector(true);
    // Growing step by step makes the first enemy touched roughly the nearest one. The cap keeps
    // the detector from growing past attackScope.
    curScale = std::min(curScale + kDetectorGrowth * Scene().GetClock().DeltaTime(), attackScope);
    ApplyDetectorScale();
}

void MM_Player::OnUpdate_Idle() {
    if (!isCanAttack || state != SoldierState::Idle) return;
    SceneObject* target = enemyObj.Get();
    if (!target) return;
    // A target can be switched off before it is destroyed, so a live reference alone does not
    // prove it is worth shooting at.
    if (!target->ActiveInHierarchy() || target->IsDestroying()) {
        enemyObj.Reset();
        return;
    }
    ShowDetector(false);
    LookAtGround(target->Position());
    // Beyond attackScope the target is given up and the search starts over from zero size.
    if (glm::distance(Object().Position(), target->Position()) > attackScope) {
        enemyObj.Reset();
        OnRefreshEnemyObj();
        return;
    }
    if (isAttack) return;
    curTime += Scene().GetClock().DeltaTime();
    // Time gathers only with a target in range and isAttack clear, and a change of target does not
    // reset it. At an interval of 1.5 with 1.2 already gathered, the next enemy is shot at after
    // 0.3 s. Whatever exceeds the interval is dropped.
    if (curTime >= attackInterval) {
        curTime = 0;
        OnStartShoot();
    }
}

void MM_Player::OnTriggerEnter(platform::Collider& other) {
    if (!isCanAttack) return;
    if (SceneObject* target = enemyObj.Get()) {
        // A target still within range is not exchanged for a newcomer, even a closer one.
        if (glm::distance(Object().Position(), target->Position()) <= attackScope) return;
    }
    SceneObject& hit = other.Object();
    if (hit.Layer() != Layers().enemySoldier) return;
    enemyObj = Ref<SceneObject>(&hit);
    // Collapsed now so that the next search begins at zero size instead of where this one ended.
    curScale = 0;
    ApplyDetectorScale();
    ShowDetector(false);
}

void MM_Player::OnStartShoot() {
    OnPlayAnim_Shoot();
    SceneObject* target = enemyObj.Get();
    if (!target) return;
    // At the target's position, not above it; the left weapon is not tested for being active.
    const glm::vec3 at = target->Position();
    for (MM_Weapon* w : FiringWeapons(false))
        if (w) w->OnStartShoot(at);
}

// Unguarded, unlike the soldiers': the commander's update never shoots while it plays.
void MM_Player::OnPlayAnim_Shoot() { StartRoutine(IOnPlayAnim_Attack(1)); }

// ---------------------------------------------------------------- health

void MM_Player::OnAddHarm(float _harm) {
    // Each hit restarts the wait. Hits at 0 s and 1.5 s put the start of recovery just after 3.5
    // s, and the first health comes one recoverInterval later.
    curRecoverTime = 0;
    recoverState = RecoverState::Harm;
    MM_Soldier::OnAddHarm(_harm);
}

void MM_Player::OnShow_Blood() {
    SceneObject* bar = m_UI_Obj.Get();
    if (!bar) return;
    // The bar is shown only while he is hurt.
    if (curBlood >= blood) {
        bar->SetActive(false);
        return;
    }
    bar->SetActive(true);
    if (MM_SoldierHP* hp = bar->Get<MM_SoldierHP>()) hp->OnShowCurHP(curBlood, blood);
}

void MM_Player::OnDeath() {
    // Entering Death twice would run the failure sequence and count the death a second time.
    if (state != SoldierState::Death) SetSoldierState(SoldierState::Death, 0);
}

void MM_Player::SetRecoverState(RecoverState _state) {
    if (_state == RecoverState::Harm || _state == RecoverState::Recover) curRecoverTime = 0;
    recoverState = _state;
}

void MM_Player::OnUpdate_RecoverState() {
    const float dt = Scene().GetClock().DeltaTime();
    switch (recoverState) {
        case RecoverState::Harm:
            curRecoverTime += dt;
            if (curRecoverTime > kRecoverDelay) {
                curRecoverTime = 0;
                recoverState = RecoverState::Recover;
            }
            break;
        case RecoverState::Recover:
            if (curBlood < blood) {
                curRecoverTime += dt;
                if (curRecoverTime >= recoverInterval) {
                    curRecoverTime = 0;
                    // With recover 5 and recoverInterval 1, going from 80 to 100 takes four
                    // rounds. FullBlood then ends the work until the next hit sets Harm.
                    OnAddBlood(recover);
                    if (curBlood >= blood) recoverState = RecoverState::FullBlood;
                }
            }
            break;
        case RecoverState::FullBlood:
            break;
    }
}

// ---------------------------------------------------------------- gold stack

const platform::Template* MM_Player::GoldPrefab(int type) const {
    if (!MM_GameManager::instance) return nullptr;
    // Anything other than 2 gets the first kind's template.
    return type == 2 ? MM_GameManager::instance->m_Gold_Prefab_2 : MM_GameManager::instance->m_Gold_Prefab_1;
}

// A fresh piece of the kind at the backpack origin, held; nullptr without a pool or template.
SceneObject* MM_Player::SpawnGold(int type) {
    const platform::Template* prefab = GoldPrefab(type);
    if (!prefab || !ObjPool::instance) return nullptr;
    SceneObject* piece = ObjPool::instance->GetPoolObj(prefab, m_Backpack_Tra.Get(), false);
    if (!piece) return nullptr;
    piece->SetLocalPosition(glm::vec3(0.0f));
    if (MM_Gold* gold = piece->Get<MM_Gold>()) gold->Init(glm::vec3(0.0f), 0);
    return piece;
}

void MM_Player::RefreshHudGold() {
    SceneObject* main = UIManager::GetUi(UIID::UI_Main);
    if (main && main->ActiveInHierarchy() && UI_Main::instance) UI_Main::instance->OnShow_Gold();
}

void MM_Player::OnInit_Gold() {
    // Pieces still flying in hang under the backpack too, so they go with the rest. The lists must
    // be emptied afterwards, or they would keep references to destroyed pieces.
    if (SceneObject* backpack = m_Backpack_Tra.Get()) Scene().DestroyChildren(backpack);
    goldList_1.clear();
    goldList_2.clear();
    OnShowCurGold();
}

// The saved counts are the truth; the lists follow them, one piece per unit, type 1 below.
void MM_Player::OnShowCurGold() {
    const int counts[2] = {UserData::GetGold(1), UserData::GetGold(2)};
    int slot = 0;
    for (int type = 1; type <= 2; ++type) {
        auto& list = GoldList(type);
        for (int i = 0; i < counts[type - 1]; ++i, ++slot) {
            SceneObject* piece = i < static_cast<int>(list.size()) ? list[i].Get() : nullptr;
            // A lost piece is replaced at its own index, so the pieces above it keep their places.
            if (!piece || piece->IsDestroying()) {
                piece = SpawnGold(type);
                if (!piece) break;  // no template or pool: nothing to show
                if (i < static_cast<int>(list.size())) list[i] = Ref<SceneObject>(piece);
                else list.push_back(Ref<SceneObject>(piece));
            }
            piece->SetActive(true);
            // A piece still flying in keeps its flight; its landing lays the stack out again.
            MM_Gold* gold = piece->Get<MM_Gold>();
            // Both kinds share one running slot. With 3 and 2 units, type 1 lies at 0, 0.02 and
            // 0.04, and type 2 follows at 0.06 and 0.08.
            if (gold && !gold->isAnim) gold->Init(glm::vec3(0, kGoldSpacing * slot, 0), 0);
        }
        // Needed when the inner loop broke off early: the slot then stands too low, and type 2
        // would be laid at heights that belong to type 1.
        slot = counts[0];  // type-2 pieces start above every type-1 unit
    }
    RefreshHudGold();
}

void MM_Player::OnAddGold(int _type, int _num, SceneObject* _obj) {
    if (!_obj) return;
    if (_type == 1 || _type == 2) {
        auto& list = GoldList(_type);
        // One piece can touch him more than once; without this test it would be listed and paid
        // out again.
        const bool carried = std::any_of(list.begin(), list.end(), [_obj](const Ref<SceneObject>& r) { return r == _obj; });
        if (!carried) {
            list.push_back(Ref<SceneObject>(_obj));
            UI_Config::PlayShakeType(shakeType_AddGold);
            // Credited at the touch, not at the landing, so a flight that is cut short loses
            // nothing.
            UserData::AddGold(_type, _num);
        }
    }
    SceneObject* backpack = m_Backpack_Tra.Get();
    _obj->SetParent(backpack, true);
    if (MM_Gold* gold = _obj->Get<MM_Gold>()) {
        Ref<MM_Player> self(this);  // the commander may be replaced before the piece lands
        gold->OnAddGoldAnim(glm::vec3(0.0f), backpack, [self] {
            if (MM_Player* p = self.Get()) p->OnShowCurGold();
        });
    }
}

void MM_Player::OnAddGold(int _type, int _num) {
    if (_type == 1 || _type == 2) {
        if (SceneObject* piece = SpawnGold(_type)) GoldList(_type).push_back(Ref<SceneObject>(piece));
        // The count rises even if no piece could be made; OnShowCurGold below then tries again to
        // fill the gap.
        UserData::AddGold(_type, _num);
    }
    OnShowCurGold();
}

// Returns false with nothing changed for an unknown type, an empty stack or a refused payment.
// After a successful payment it returns true and _action is either run at once or handed to the
// flight.
bool MM_Player::OnSubGold(int _type, int _num, glm::vec3 _pos, std::function<void()> _action) {
    if (_type != 1 && _type != 2) return false;
    auto& list = GoldList(_type);
    if (list.empty()) return false;
    GoldLedger::Move move;  // the caller's credit joins this batch when it opened one around us
    if (!UserData::SubGold(_type, _num)) return false;
    GoldLedger::Spend(_type, _num);
    UI_Config::PlayShakeType(shakeType_SubGold);
    SceneObject* piece = list.back().Get();
    // Removed before its validity is checked: a dead reference must leave the list as well, and
    // the replacement belongs to the flight, not to the stack.
    list.pop_back();
    if (!piece || piece->IsDestroying()) piece = SpawnGold(_type);
    if (!piece) {
        // No piece can be shown: the payment still lands, without its flight.
        if (_action) _action();
        return true;
    }
    piece->SetActive(true);
    MM_Gold* gold = piece->Get<MM_Gold>();
    if (gold) gold->Init(glm::vec3(0.0f), 0);
    SceneObject* anchor = MM_GameTra::instance ? MM_GameTra::instance->m_Gold_Tra.Get() : nullptr;
    piece->SetParent(anchor, true);
    // The action is moved into the flight here, so the branch without a MM_Gold runs it directly
    // to let the payment land.
    if (gold) gold->OnSubGoldAnim(_pos, anchor, std::move(_action));
    else if (_action) _action();
    return true;
}

// Every carried unit falls where the commander stands and is saved as dropped gold. A
// destroyed or missing entry gets a fresh piece, so no unit of the saved count is lost.
void MM_Player::OnFallGold() {
    GoldLedger::Move move;  // the stack and the ground change together
    const glm::vec3 at = Object().Position();
    SceneObject* anchor = MM_GameTra::instance ? MM_GameTra::instance->m_Gold_Tra.Get() : nullptr;
    for (int type = 1; type <= 2; ++type) {
        auto& list = GoldList(type);
        // The saved count sets the number, not the list. With 3 saved and 2 listed, one of them
        // destroyed, one piece is reused, two are made and three positions are recorded.
        const int count = UserData::GetGold(type);
        for (int i = 0; i < count; ++i) {
            SceneObject* piece = i < static_cast<int>(list.size()) ? list[i].Get() : nullptr;
            if (!piece || piece->IsDestroying()) piece = SpawnGold(type);
            if (piece) {
                piece->SetParent(anchor, true);
                piece->SetActive(true);  // the last piece flown in is hidden until a re-layout
                if (MM_Gold* gold = piece->Get<MM_Gold>()) gold->Init(at, 1);
            }
            // Recorded even when no piece could be made, so the unit exists on the ground without
            // being visible.
            if (MM_GameManager::instance) MM_GameManager::instance->OnAddFallGoldPos(type, at);
        }
    }
    // Cleared only after the loops, which read these counts to know how much to drop.
    UserData::SetGold(1, 0);
    UserData::SetGold(2, 0);
    goldList_1.clear();
    goldList_2.clear();
    RefreshHudGold();
}

void MM_Player::OnCollisionEnter(const platform::Collision& collision) {
    SceneObject* other = collision.object;
    if (!other) return;
    const int layer = other->Layer();
    if (layer == Layers().gameWin) {
        if (MM_GameManager::instance) MM_GameManager::instance->OnGame_Win();
    } else if (layer == Layers().gold) {
        MM_Gold* gold = other->Get<MM_Gold>();
        // A piece in flight is on its way to or from a stack and must not be collected on contact.
        if (!gold || gold->isAnim) return;
        GoldLedger::Move move;  // off the ground and onto the stack in one save
        // Done before OnAddGold sends the piece on a new flight, since the ground record is found
        // by the type and start position the piece still holds. One piece counts as one unit.
        if (MM_GameManager::instance) MM_GameManager::instance->OnRemoveFallGoldPos(gold->type, gold->startPos);
        OnAddGold(gold->type, 1, other);
    }
}

// ---------------------------------------------------------------- level events

void MM_Player::OnGame_Win() {
    {
        // What he still carries stays behind with the level.
        GoldLedger::Move move;
        // Must read the counts before they are zeroed below. A negative count is booked as 0
        // instead of giving gold back.
        for (int type = 1; type <= 2; ++type) GoldLedger::Spend(type, std::max(UserData::GetGold(type), 0));
        UserData::SetGold(1, 0);
        UserData::SetGold(2, 0);
    }
    OnInit_Gold();  // the stack follows the counts: no piece stays on his back
    isMove = false;
    SetSoldierState(SoldierState::Idle, 0);
    // Reported before the next line clears the death count for the coming level.
    StatisticData::OnStatistic_PlayerDeath(UserData::GetRecentLevel() - 1, UserData::GetPlayerDeathNum());
    UserData::SetPlayerDeathNum(0);
}

// ---------------------------------------------------------------- helpers

void MM_Player::SetCapsuleEnabled(bool enabled) {
    if (auto* capsule = Object().Get<platform::CapsuleCollider>()) capsule->SetEnabled(enabled);
}

void MM_Player::ShowDetector(bool shown) {
    if (SceneObject* detector = m_Collider_Obj.Get())
        if (detector->ActiveSelf() != shown) detector->SetActive(shown);
}

void MM_Player::ApplyDetectorScale() {
    // curScale has no effect by itself, so the code that changes it calls this afterwards.
    if (SceneObject* detector = m_Collider_Obj.Get()) detector->SetLocalScale(glm::vec3(curScale));
}
