/*
 * Carries one shell from release to burst. SetFall arms the flight, Update then moves the object
 * along its forward axis and counts the remaining distance down, and either that count running out
 * or a trigger contact leads to OnExplode. Nothing here turns the shell, so it must already face
 * its aim point when it is armed.
 */
#include "units/MM_PointAttack_Item.h"

#include <glm/geometric.hpp>

#include "game/MM_GameTra.h"
#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "units/MM_BaseBullet.h"

using namespace platform;

namespace {
constexpr float kImpactLife = 0.5f;
}

void MM_PointAttack_Item::DescribeFields(FieldList& f) {
    f.Add("impactParticle", &MM_PointAttack_Item::impactParticle);
    f.Add("impactScale", &MM_PointAttack_Item::impactScale);
    f.Add("impactNormal", &MM_PointAttack_Item::impactNormal);
    f.Add("moveSpeed", &MM_PointAttack_Item::moveSpeed);
    f.Add("isMove", &MM_PointAttack_Item::isMove);
    f.Add("endPos", &MM_PointAttack_Item::endPos);
}

void MM_PointAttack_Item::Init(float _moveSpeed, const glm::vec3& _startPos, const glm::vec3& _endPos) {
    SetFall(_startPos, _endPos, _moveSpeed);
}

void MM_PointAttack_Item::SetFall(const glm::vec3& _startPos, const glm::vec3& _endPos, float _moveSpeed) {
    endPos = _endPos;
    impactNormal = _endPos - _startPos;
    moveSpeed = _moveSpeed;
    // Measured from where the object stands now; _startPos only feeds impactNormal. With 10 left
    // and steps of 4 the count runs 6, 2, -2, so the burst comes on the third step.
    leftToFall = glm::distance(Object().Position(), _endPos);
    isMove = true;
}

void MM_PointAttack_Item::Update() {
    if (!isMove || Object().IsDestroying()) return;
    const float step = moveSpeed * MM_BaseBullet::GameDelta();
    Object().SetPosition(Object().Position() + Object().Forward() * step);
    leftToFall -= step;
    if (leftToFall <= 0) OnExplode();
}

void MM_PointAttack_Item::OnTriggerEnter(Collider& other) {
    (void)other;
    OnExplode();
}

void MM_PointAttack_Item::OnExplode() {
    // A contact and the countdown can both end the shell; whichever comes second stops here.
    if (Object().IsDestroying()) return;
    isMove = false;
    if (!impactParticleObj && impactParticle) {
        if (SceneObject* effect = Scene().Instantiate(*impactParticle)) {
            effect->SetPositionAndRotation(Object().Position(), MM_BaseBullet::UpTo(impactNormal));
            // Hung under the shared anchor and not under the shell, so the effect outlasts the
            // shell's removal below.
            effect->SetParent(MM_BaseBullet::EffectAnchor(), true);
            effect->SetLocalScale(glm::vec3(impactScale));
            for (SceneObject* child : effect->Children()) child->SetLocalScale(glm::vec3(impactScale));
            Scene().Destroy(effect, kImpactLife);
            impactParticleObj = effect;
        }
    }
    Object().SetActive(false);
    Scene().Destroy(&Object());
}
