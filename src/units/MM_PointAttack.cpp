/*
 * Runs a strike that stays on its target point instead of flying there. Init places and resets it
 * and starts IInit, which waits out the delay, shows the muzzle effect and switches bulletState to
 * Move. Only in that state does Update advance the three clocks, for the strike's life, its shells
 * and its damage sphere. This class deals its damage in OnTriggerEnter, while the shells are
 * handed their fall line and move on their own. OnDestroyObj ends the strike and takes the effect
 * with it.
 */
#include "units/MM_PointAttack.h"

#include <algorithm>

#include "game/MM_CameraMove.h"
#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "units/MM_PointAttack_Item.h"

using namespace platform;

namespace {
constexpr float kCameraSpeed = 60;
constexpr float kMuzzleLift = 0.1f;
}  // namespace

// The running clocks and bulletState are listed beside the settings, but Init overwrites them, so
// values set for them beforehand do not last.
void MM_PointAttack::DescribeFields(FieldList& f) {
    f.Add("m_Bullet_Prefab", &MM_PointAttack::m_Bullet_Prefab);
    f.Add("bulletScale", &MM_PointAttack::bulletScale);
    f.Add("createNum", &MM_PointAttack::createNum);
    f.Add("createInterval", &MM_PointAttack::createInterval);
    f.Add("isRandom", &MM_PointAttack::isRandom);
    f.Add("createScope", &MM_PointAttack::createScope);
    f.Add("m_CreateStartPos_Tra", &MM_PointAttack::m_CreateStartPos_Tra);
    f.Add("m_CreateEndPos_Tra", &MM_PointAttack::m_CreateEndPos_Tra);
    f.Add("isMove", &MM_PointAttack::isMove);
    f.Add("moveSpeed", &MM_PointAttack::moveSpeed);
    f.Add("isCreate", &MM_PointAttack::isCreate);
    f.Add("curCreateTime", &MM_PointAttack::curCreateTime);
    f.Add("curCreateNum", &MM_PointAttack::curCreateNum);
    f.Add("muzzleParticle", &MM_PointAttack::muzzleParticle);
    f.Add("muzzleScale", &MM_PointAttack::muzzleScale);
    f.Add("isCameraMove", &MM_PointAttack::isCameraMove);
    f.Add("colliderTime", &MM_PointAttack::colliderTime);
    f.Add("curCollTime", &MM_PointAttack::curCollTime);
    f.Add("colliderMinScale", &MM_PointAttack::colliderMinScale);
    f.Add("colliderMaxScale", &MM_PointAttack::colliderMaxScale);
    f.Add("colliderSpeed", &MM_PointAttack::colliderSpeed);
    f.Add("m_Collider_obj", &MM_PointAttack::m_Collider_obj);
    f.Add("curColliderScale", &MM_PointAttack::curColliderScale);
    f.Add("delayTime", &MM_PointAttack::delayTime);
    f.Add("lifeTime", &MM_PointAttack::lifeTime);
    f.Add("curLifeTime", &MM_PointAttack::curLifeTime);
    f.Add("impactNormal", &MM_PointAttack::impactNormal);
    f.Add("speed", &MM_PointAttack::speed);
    f.Add("attack", &MM_PointAttack::attack);
    f.Add("curAttack", &MM_PointAttack::curAttack);
    f.Add("bulletState", &MM_PointAttack::bulletState);
}

void MM_PointAttack::Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data,
                          float _moveDis, int _layerType) {
    (void)_moveDis;
    isCreate = false;
    const int layer = BulletLayerOf(_layerType);
    // A negative layer means there is none to apply, and the objects keep theirs.
    if (layer >= 0) {
        Object().SetLayer(layer);
        // The sphere is what meets the units, so it takes the firing side too.
        if (m_Collider_obj) m_Collider_obj->SetLayer(layer);
    }
    if (Body* body = Object().Get<Body>()) body->SetVelocity(glm::vec3(0.0f));
    Object().SetPosition(_endPos);
    if (isCameraMove && MM_CameraMove::instance)
        MM_CameraMove::instance->SetMoveFirstUnlock(_endPos, lifeTime * 0.5f, kCameraSpeed);

    buttleData = _data;
    // Holds Update back until IInit has waited out delayTime.
    bulletState = BulletState::Start;
    // The whole vector from start to target, not a unit one: from (0,0,0) to (3,0,4) its length is
    // 5.
    impactNormal = _endPos - _startPos;
    speed = static_cast<float>(_data.speed);
    attack = curAttack = static_cast<float>(_data.physicalATK);

    curColliderScale = colliderMinScale;
    curCollTime = 0;
    // The sphere gets its starting size while it is being set up and is then switched off, so it
    // cannot show up later at the size an earlier strike left.
    if (m_Collider_obj) m_Collider_obj->SetLocalScale(glm::vec3(1.0f));
    SetExplosionRadius(m_Collider_obj, curColliderScale);
    if (m_Collider_obj) m_Collider_obj->SetActive(false);

    curLifeTime = 0;
    curCreateTime = 0;
    curCreateNum = 0;
    // A strike set up again before its delay ran out starts its delay over.
    if (initRoutine) StopRoutine(initRoutine);
    initRoutine = StartRoutine(IInit());
}

Routine MM_PointAttack::IInit() {
    co_await WaitSeconds(delayTime);
    // The wait is over, so the handle is dropped; a later Init then has no finished routine to
    // stop.
    initRoutine = 0;
    OnStart();
    isCreate = true;
    bulletState = BulletState::Move;
}

void MM_PointAttack::Update() {
    if (bulletState != BulletState::Move || Object().IsDestroying()) return;
    OnUpdate_LifeTime();
    // The life check may just have ended the strike, and its last frame must not drop a shell or
    // grow the sphere.
    if (Object().IsDestroying()) return;
    OnUpdate_CreateBullet();
    OnUpdate_Collider();
}

void MM_PointAttack::OnUpdate_LifeTime() {
    // Starts counting after the delay: with delayTime 1 and lifeTime 2 the strike ends about 3
    // seconds after Init.
    curLifeTime += GameDelta();
    if (curLifeTime >= lifeTime) OnDestroyObj();
}

void MM_PointAttack::OnUpdate_CreateBullet() {
    if (!isCreate || curCreateNum >= createNum) return;
    curCreateTime += GameDelta();
    // At most one shell per frame, and OnCreateBullet discards the time left over. At an interval
    // of 0.5 and frames of 0.3, shells come at 0.6 and 1.2. Life can also run out before createNum
    // is reached.
    if (curCreateTime >= createInterval) OnCreateBullet();
}

void MM_PointAttack::OnUpdate_Collider() {
    curCollTime += GameDelta();
    if (curCollTime < colliderTime) return;
    if (m_Collider_obj && !m_Collider_obj->ActiveSelf()) m_Collider_obj->SetActive(true);
    // With the defaults the sphere grows from 1 to 2 at 10 per second, so it is full about 0.1
    // seconds after switching on. The minimum keeps a long frame from overshooting.
    curColliderScale = std::min(curColliderScale + GameDelta() * colliderSpeed, colliderMaxScale);
    SetExplosionRadius(m_Collider_obj, curColliderScale);
}

void MM_PointAttack::OnStart() {
    // One effect at a time: if the strike is set up again while its effect still exists, that
    // effect is kept where it is.
    if (muzzleParticleObj || !muzzleParticle) return;
    SceneObject* effect = Scene().Instantiate(*muzzleParticle, EffectAnchor());
    if (!effect) return;
    effect->SetLocalScale(glm::vec3(muzzleScale));
    effect->SetPosition(Object().Position() + glm::vec3(0, kMuzzleLift, 0));
    muzzleParticleObj = effect;
}

void MM_PointAttack::OnCreateBullet() {
    // Counted before anything can fail, so a missing prefab uses up its turn instead of being
    // tried again every frame.
    curCreateTime = 0;
    curCreateNum += 1;
    if (!m_Bullet_Prefab) return;
    SceneObject* shell = Scene().Instantiate(*m_Bullet_Prefab, BulletAnchor());
    if (!shell) return;

    glm::vec3 s = m_CreateStartPos_Tra ? m_CreateStartPos_Tra->Position() : Object().Position();
    glm::vec3 e = m_CreateEndPos_Tra ? m_CreateEndPos_Tra->Position() : Object().Position();
    if (isRandom) {
        // The whole fall line shifts; heights stay as they are.
        Random& rng = Ctx().Rng();
        // createScope may hold its ends in either order: (5, -5) still gives the range -5 to 5.
        // Each offset is used for both ends of the line, which keeps its slant.
        const float lo = std::min(createScope.x, createScope.y);
        const float hi = std::max(createScope.x, createScope.y);
        const float r1 = rng.Range(lo, hi);
        const float r2 = rng.Range(lo, hi);
        s += glm::vec3(r1, 0, r2);
        e += glm::vec3(r1, 0, r2);
    }
    shell->SetPosition(isMove ? s : e);
    // Equal points give no direction to look in, so the shell keeps its rotation.
    if (isMove && s != e) shell->LookAt(e);
    if (MM_PointAttack_Item* item = shell->Get<MM_PointAttack_Item>()) item->SetFall(s, e, moveSpeed);
}

// Deals the full attack value wherever in the sphere the unit is. The side is not checked here;
// Init puts it into the layers.
void MM_PointAttack::OnTriggerEnter(Collider& other) {
    if (Object().IsDestroying()) return;
    if (MM_Soldier* soldier = SoldierOf(other)) soldier->OnAddHarm(attack);
}

void MM_PointAttack::OnDestroyObj() {
    if (Object().IsDestroying()) return;
    // The effect hangs under its own anchor, not under the strike, so it has to be removed
    // separately. Shells already dropped are left to finish.
    if (SceneObject* effect = muzzleParticleObj.Get(); effect && !effect->IsDestroying()) Scene().Destroy(effect);
    muzzleParticleObj.Reset();
    Object().SetActive(false);
    Scene().Destroy(&Object());
}
