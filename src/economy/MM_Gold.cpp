#include "economy/MM_Gold.h"

#include "data/ObjPool.h"

#include "platform/animation/PlatformTween.h"
#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Body.h"
#include "platform/physics/BoxCollider.h"
#include "units/MM_Player.h"

using platform::SceneObject;

void MM_Gold::DescribeFields(platform::FieldList& f) {
    f.Add("type", &MM_Gold::type);  // files write it with the class under "class"
    f.Add("boxCollider", &MM_Gold::boxCollider);
    f.Add("rigidbody", &MM_Gold::rigidbody);
    f.Add("forceScope_X", &MM_Gold::forceScope_X);
    f.Add("forceScope_Y", &MM_Gold::forceScope_Y);
    f.Add("forceScope_Z", &MM_Gold::forceScope_Z);
    f.Add("startPos", &MM_Gold::startPos);
    f.Add("isAnim", &MM_Gold::isAnim);
}

void MM_Gold::Init(glm::vec3 _pos, int _colliderType) {
    isAnim = false;
    ++flightId;
    startPos = _pos;
    platform::BoxCollider* shape = boxCollider.Get();
    platform::Body* body = rigidbody.Get();
    if (_colliderType == 1) {
        // A piece dropped while it still flies (the commander dies mid pick-up) must not
        // be yanked on to the backpack and hidden when the flight ends.
        StopAllRoutines();
        Ctx().Tween().Kill(&Object());
        if (shape) {
            shape->SetEnabled(true);
            shape->SetTrigger(false);
        }
        if (body) {
            body->SetUseGravity(true);
            body->SetAngularVelocity(glm::vec3(0.0f));
            platform::Random& rng = Ctx().Rng();
            body->SetVelocity(glm::vec3(rng.Range(forceScope_X.x, forceScope_X.y),
                                        rng.Range(forceScope_Y.x, forceScope_Y.y),
                                        rng.Range(forceScope_Z.x, forceScope_Z.y)));
        }
    } else if (_colliderType == 0) {
        // Held at a fixed place: a flight's tweens still running would drag it away again.
        Ctx().Tween().Kill(&Object());
        if (shape) {
            shape->SetEnabled(false);
            shape->SetTrigger(true);
        }
        if (body) {
            body->SetUseGravity(false);
            body->SetVelocity(glm::vec3(0.0f));
            body->SetAngularVelocity(glm::vec3(0.0f));
        }
    }
    Object().SetLocalScale(glm::vec3(1.0f));
    Object().SetLocalPosition(_pos);
}

void MM_Gold::OnAddGoldAnim(glm::vec3 _pos, SceneObject* _parent, std::function<void()> _action) {
    if (isAnim) return;
    StartRoutine(IOnAddGoldAnim(_pos, platform::Ref<SceneObject>(_parent), std::move(_action)));
}

void MM_Gold::OnSubGoldAnim(glm::vec3 _pos, SceneObject* _parent, std::function<void()> _action) {
    if (isAnim) return;
    StartRoutine(IOnSubGoldAnim(_pos, platform::Ref<SceneObject>(_parent), std::move(_action)));
}

void MM_Gold::SetMovePos(glm::vec3 _pos, SceneObject* _parent) {
    Object().SetParent(_parent, true);
    Ctx().Tween().LocalMove(&Object(), _pos, 0.5f);
}

void MM_Gold::HoldForFlight(bool zeroSpin) {
    Ctx().Tween().Kill(&Object());
    if (platform::BoxCollider* shape = boxCollider.Get()) {
        shape->SetEnabled(false);
        shape->SetTrigger(true);
    }
    if (platform::Body* body = rigidbody.Get()) {
        body->SetVelocity(glm::vec3(0.0f));
        if (zeroSpin) body->SetAngularVelocity(glm::vec3(0.0f));
        body->SetUseGravity(false);
    }
}

platform::Routine MM_Gold::IOnAddGoldAnim(glm::vec3 _pos, platform::Ref<SceneObject> _parent,
                                         std::function<void()> _action) {
    isAnim = true;
    const unsigned id = ++flightId;
    HoldForFlight(true);
    if (SceneObject* parent = _parent.Get()) Object().SetParent(parent, true);
    platform::PlatformTween& tweens = Ctx().Tween();
    tweens.Scale(&Object(), 1.0f, kFlightTime);
    tweens.LocalRotate(&Object(), glm::quat(1, 0, 0, 0), kFlightTime);
    tweens.LocalMove(&Object(), _pos, kFlightTime);
    co_await platform::WaitSeconds(kFlightTime);
    if (id != flightId) co_return;
    // Landed: the stack re-layout runs while the piece is still shown and lays it into its
    // slot (Init), where it stays shown; any other flown piece goes.
    isAnim = false;
    if (_action) _action();
    if (id != flightId) co_return;
    Object().SetActive(false);
}

platform::Routine MM_Gold::IOnSubGoldAnim(glm::vec3 _pos, platform::Ref<SceneObject> _parent,
                                         std::function<void()> _action) {
    isAnim = true;
    const unsigned id = ++flightId;
    HoldForFlight(false);
    if (SceneObject* parent = _parent.Get()) Object().SetParent(parent, true);
    platform::PlatformTween& tweens = Ctx().Tween();
    tweens.LocalRotate(&Object(), glm::quat(1, 0, 0, 0), kFlightTime);
    tweens.LocalMove(&Object(), _pos, kFlightTime);
    co_await platform::WaitSeconds(kFlightTime);
    if (id != flightId) co_return;
    // The live commander (mounted or not) re-lays his stack before the payer hears of it.
    if (MM_Player* player = MM_Player::instance) player->OnShowCurGold();
    if (_action) _action();
    isAnim = false;
    Object().SetActive(false);
    // A paid piece belongs to no stack any more: back to the pool, or every payment of the
    // level would leave one more inactive piece under the gold anchor.
    if (ObjPool::instance) ObjPool::instance->OnDespawn(&Object());
}
