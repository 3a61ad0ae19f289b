/*
 * Turns a request to fire into a routine that shows an effect, waits, then launches a volley
 * chosen by attackType. Init comes first: it copies the weapon and bullet rows that the launch
 * steps read, and settles the name under which projectiles are taken from the pool. Those
 * projectiles are placed, activated, given their data and remembered in bulletObj_List. The firing
 * methods do not test isStart themselves; the owner can ask IsStart().
 */
#include "units/MM_Weapon.h"

#include <algorithm>
#include <cmath>

#include "data/ObjPool.h"
#include "data/UI_Config.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "ui/ObjectTimeDie.h"
#include "units/MM_BaseBullet.h"
#include "units/MM_Bullet.h"
#include "units/MM_Cannon.h"
#include "units/MM_Missile.h"
#include "units/MM_Soldier.h"

using namespace platform;

namespace {
constexpr double kHideWeaponSeconds = 1.0;
}

void MM_Weapon::DescribeFields(FieldList& f) {
    f.Add("weaponID", &MM_Weapon::weaponID);
    f.Add("attackType", &MM_Weapon::attackType);
    f.Add("animator", &MM_Weapon::animator);
    f.Add("m_Launch_Pos", &MM_Weapon::m_Launch_Pos);
    f.Add("delayLaunchTime", &MM_Weapon::delayLaunchTime);
    f.Add("m_ShootEffect_Prefab", &MM_Weapon::m_ShootEffect_Prefab);
    f.Add("shootEffectTime", &MM_Weapon::shootEffectTime);
    f.Add("bulletPrefabName", &MM_Weapon::bulletPrefabName);
    f.Add("attackScope", &MM_Weapon::attackScope);
    f.Add("eachBulletNum", &MM_Weapon::eachBulletNum);
    f.Add("deflectionType", &MM_Weapon::deflectionType);
    f.Add("deflection", &MM_Weapon::deflection);
    f.Add("isStart", &MM_Weapon::isStart);
    f.Add("m_Weapon_Obj", &MM_Weapon::m_Weapon_Obj);
    f.Add("isShowWeapon", &MM_Weapon::isShowWeapon);
    f.Add("layerType", &MM_Weapon::layerType);
}

// Whatever isStart held before, the weapon is not ready until Init has found its row.
void MM_Weapon::Awake() { isStart = false; }

void MM_Weapon::OnDisable() {
    // With isShowWeapon set the routine never hides the model, so there is nothing to restore. A
    // model already being destroyed is left alone.
    if (m_Weapon_Obj && !isShowWeapon && !m_Weapon_Obj->IsDestroying()) m_Weapon_Obj->SetActive(true);
}

void MM_Weapon::Init(float _attackScope, SceneObject* _LaunchPosTra, int _layerType) {
    m_Launch_Pos = _LaunchPosTra;
    layerType = _layerType;
    isStart = false;

    const WeaponData* row = UI_Config::GetWeaponData(weaponID);
    // isStart was cleared above, so a missing row leaves the weapon not started; the launch
    // position and layer are already replaced, the other settings stay as they were.
    if (!row) {
        spdlog::warn("weapon '{}': no weapon row {}; it cannot fire", Object().Name(), weaponID);
        return;
    }
    curBulletNum = 0;
    attackType = static_cast<AttackType>(row->type);
    bulletSum = row->bulletSum;
    eachBulletNum = row->eachBulletNum;
    deflectionType = row->deflectionType;
    deflection = static_cast<float>(row->deflection);
    launchInterval = static_cast<float>(row->launchInterval);
    attackScope = _attackScope;

    const BulletData* bullet = UI_Config::GetBulletData(row->bulletID);
    if (!bullet) spdlog::warn("weapon '{}': no bullet row {}", Object().Name(), row->bulletID);
    // A missing bullet row does not stop Init: defaults replace the data of an earlier Init, and
    // the weapon still starts.
    bulletData = bullet ? *bullet : BulletData{};

    // A sword hits its target directly and takes no projectile, so it needs no pool.
    if (attackType != AttackType::Sword && !bulletData.prefab.empty()) {
        if (const Template* prefab = UI_Config::LoadObj(bulletData.prefab)) {
            // TakeProjectile asks the pool by this name, the one the loaded template carries, not
            // by the row's prefab string.
            bulletPrefabName = prefab->Name();
            if (ObjPool::instance) ObjPool::instance->OnAddPool(prefab);
        }
    }
    isStart = true;
}

void MM_Weapon::OnStartShoot(SceneObject* _obj, const glm::vec3& _offset) {
    if (!_obj) return;
    // The routine outlives this call, so it holds a Ref and asks it for the object again after the
    // delay.
    StartRoutine(IOnState_StartShoot(Ref<SceneObject>(_obj), _offset));
}

void MM_Weapon::OnStartShoot(const glm::vec3& _endPos) { StartRoutine(IOnState_StartShoot(_endPos)); }

Routine MM_Weapon::IOnState_StartShoot(Ref<SceneObject> _obj, glm::vec3 _offset) {
    SceneObject* target = _obj.Get();
    if (!target) co_return;
    // Aimed where the target is now: a target that moves during the delay is missed.
    const glm::vec3 point = target->Position() + _offset;
    co_await IShootAt(point, _obj, true);
}

// The empty Ref with hasTarget false tells Launch that only a point was given.
Routine MM_Weapon::IOnState_StartShoot(glm::vec3 _endPos) { co_await IShootAt(_endPos, Ref<SceneObject>(), false); }

// The point is fixed before the delay, but the target is resolved only at launch. With a
// delayLaunchTime of 0.2 the effect shows at 0, the volley leaves at about 0.2 and a hidden model
// returns at about 1.2.
Routine MM_Weapon::IShootAt(glm::vec3 point, Ref<SceneObject> target, bool hasTarget) {
    ShowShootEffect();
    co_await WaitSeconds(delayLaunchTime);
    Launch(point, target.Get(), hasTarget);
    if (m_Weapon_Obj && !isShowWeapon) m_Weapon_Obj->SetActive(false);
    co_await WaitSeconds(kHideWeaponSeconds);
    if (m_Weapon_Obj && !isShowWeapon) m_Weapon_Obj->SetActive(true);
}

void MM_Weapon::ShowShootEffect() {
    if (!m_ShootEffect_Prefab) return;
    SceneObject* effect = Scene().Instantiate(*m_ShootEffect_Prefab, MM_BaseBullet::EffectAnchor());
    if (!effect) return;
    // The effect is placed once under the shared anchor, so it does not follow the muzzle
    // afterwards.
    effect->SetPosition(MuzzlePosition());
    ObjectTimeDie* timer = effect->Get<ObjectTimeDie>();
    // The prefab may come without a timer; adding one makes shootEffectTime apply either way.
    if (!timer) timer = effect->Add<ObjectTimeDie>();
    timer->dieTime = shootEffectTime;
    shootEffectObj = effect;
}

void MM_Weapon::Launch(const glm::vec3& point, SceneObject* target, bool hasTarget) {
    switch (attackType) {
        case AttackType::Bullet: OnStartLaunch_Buttle(point); break;
        case AttackType::Cannon: OnStartLaunch_Cannon(point); break;
        case AttackType::Sword:
            // Fired at a bare point a blade has nothing to hit.
            if (hasTarget) OnStartLaunch_Sword(target);
            break;
        case AttackType::Missile: OnStartLaunch_Missile(point); break;
        case AttackType::PointAttack: OnStartLaunch_PointAttack(point); break;
        // These kinds launch nothing here; the effect and the hiding of the model still take
        // place.
        case AttackType::Lottomr:
        case AttackType::Lottomr_2: break;
    }
}

// Falls back to the weapon's own position when m_Launch_Pos holds no object.
glm::vec3 MM_Weapon::MuzzlePosition() const { return m_Launch_Pos ? m_Launch_Pos->Position() : Object().Position(); }

SceneObject* MM_Weapon::TakeProjectile() {
    if (!ObjPool::instance || bulletPrefabName.empty()) return nullptr;
    return ObjPool::instance->GetPoolObj(bulletPrefabName, MM_BaseBullet::BulletAnchor(), true);
}

// Reuses slots from the start, so the list grows to the largest volley and not with each shot.
// After a volley of 5, one of 3 replaces slots 0 to 2 and leaves 3 and 4 from before. An index
// past the end is appended, so skipped projectiles leave no gaps.
void MM_Weapon::Keep(int index, SceneObject* projectile) {
    if (index < static_cast<int>(bulletObj_List.size()))
        bulletObj_List[index] = projectile;
    else
        bulletObj_List.emplace_back(projectile);
}

template <class T>
void MM_Weapon::LaunchStraight(const glm::vec3& _endPos) {
    const glm::vec3 p = MuzzlePosition();
    // The heading is taken on the ground plane, with the height difference dropped; the flyer
    // still gets the full _endPos in Init.
    const float a = UI_Config::GetVectorAngle(glm::vec3(0, 0, 1), glm::vec3(_endPos.x - p.x, 0, _endPos.z - p.z), 1);
    const std::vector<glm::vec3> headings = GetRotationVector3(a, deflectionType, deflection, eachBulletNum);
    for (int i = 0; i < static_cast<int>(headings.size()); ++i) {
        SceneObject* obj = TakeProjectile();
        // A projectile the pool cannot supply is skipped, and the others keep their own headings.
        if (!obj) continue;
        // The pose is set before SetActive and Init, so both find the projectile already at the
        // muzzle.
        obj->SetPositionAndRotation(p, EulerToQuat(headings[i]));
        obj->SetActive(true);
        if (T* flyer = obj->Get<T>()) flyer->Init(p, _endPos, bulletData, attackScope, layerType);
        Keep(i, obj);
    }
}

void MM_Weapon::OnStartLaunch_Buttle(const glm::vec3& _endPos) { LaunchStraight<MM_Bullet>(_endPos); }

void MM_Weapon::OnStartLaunch_Missile(const glm::vec3& _endPos) { LaunchStraight<MM_Missile>(_endPos); }

void MM_Weapon::OnStartLaunch_Cannon(const glm::vec3& _endPos) {
    // The spread applies to the target points and not to the headings: the shells share one
    // muzzle, and each gets its own point.
    const std::vector<glm::vec3> points = GetPositionVector3(_endPos, deflectionType, deflection, eachBulletNum);
    const glm::vec3 p = MuzzlePosition();
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        SceneObject* obj = TakeProjectile();
        if (!obj) continue;
        obj->SetPosition(p);
        obj->SetActive(true);
        if (MM_Cannon* shell = obj->Get<MM_Cannon>()) shell->Init(p, points[i], bulletData, layerType);
        Keep(i, obj);
    }
}

// Each strike gets the same _endPos, as deflection plays no part here. The object is not moved to
// the muzzle either; p is only passed on to Init.
void MM_Weapon::OnStartLaunch_PointAttack(const glm::vec3& _endPos) {
    const glm::vec3 p = MuzzlePosition();
    for (int i = 0; i < eachBulletNum; ++i) {
        SceneObject* obj = TakeProjectile();
        if (!obj) continue;
        obj->SetActive(true);
        if (MM_BaseBullet* strike = obj->Get<MM_BaseBullet>()) strike->Init(p, _endPos, bulletData, attackScope, layerType);
        Keep(i, obj);
    }
}

void MM_Weapon::OnStartLaunch_Sword(SceneObject* _obj) {
    // The target may have gone during the launch delay, in which case the blow does nothing. An
    // object without an MM_Soldier takes no harm either.
    if (!_obj || _obj->IsDestroying()) return;
    if (MM_Soldier* soldier = _obj->Get<MM_Soldier>()) soldier->OnAddHarm(static_cast<float>(bulletData.physicalATK));
}

void MM_Weapon::OnDestroyProjectile() { bulletObj_List.clear(); }

namespace {
// Uniform in [-width/2, width/2] from the run's one random source.
float Spread(Random& rng, float width) {
    // Dropping the sign keeps the bounds in order: a width of -10 still gives -5 to 5.
    const float half = std::fabs(width) * 0.5f;
    return rng.Range(-half, half);
}
}  // namespace

std::vector<glm::vec3> MM_Weapon::GetRotationVector3(float angle, int _deflectionType, float _deflection, int sum) {
    std::vector<glm::vec3> list;
    // An empty list makes the launch loops do nothing. A negative count must not reach reserve,
    // which takes an unsigned size.
    if (sum <= 0) return list;
    list.reserve(sum);
    const float n = static_cast<float>(sum);
    for (int i = 0; i < sum; ++i) {
        // For angle 90, _deflection 10 and sum 3 the fan starts at 90 - 15 and gives 75, 85 and
        // 95.
        const float y = _deflectionType == 1 ? angle - n * _deflection / 2 + static_cast<float>(i) * _deflection
                                             : angle + Spread(Ctx().Rng(), _deflection);
        list.emplace_back(0.0f, y, 0.0f);
    }
    return list;
}

std::vector<glm::vec3> MM_Weapon::GetPositionVector3(const glm::vec3& endPos, int _deflectionType, float _deflection,
                                                     int sum) {
    std::vector<glm::vec3> list;
    if (sum <= 0) return list;
    list.reserve(sum);
    const float n = static_cast<float>(sum);
    for (int i = 0; i < sum; ++i) {
        if (_deflectionType == 1) {
            // For endPos.x 10, _deflection 2 and sum 3 the row stands at x 7, 9 and 11.
            list.emplace_back(endPos.x - n * _deflection / 2 + static_cast<float>(i) * _deflection, endPos.y, endPos.z);
        } else {
            // Two statements fix the order of the draws, x before z. As arguments of one call
            // their order would be unspecified, and the same seed could give different points on
            // another compiler.
            const float r1 = Spread(Ctx().Rng(), _deflection);
            const float r2 = Spread(Ctx().Rng(), _deflection);
            list.emplace_back(endPos.x + r1, endPos.y, endPos.z + r2);
        }
    }
    return list;
}
