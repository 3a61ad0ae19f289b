/*
 * Runs a timed routine that takes boxes from a pool and launches them, while Update watches the
 * boxes already thrown. Start makes sure the pool exists before the routine spawns from it. The
 * two sides share the list of boxes and the counters, from which RestFraction is worked out.
 */
#include "sandbox/SandboxThrower.h"

#include <cmath>
#include <memory>

#include <glm/gtc/constants.hpp>

#include "platform/physics/Body.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/services/PlatformPool.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"

using namespace platform;

void SandboxThrower::DescribeFields(FieldList& f) {
    f.Required("boxTemplate", &SandboxThrower::boxTemplate);
    f.Add("interval", &SandboxThrower::interval);
    f.Add("count", &SandboxThrower::count);
    f.Add("upSpeed", &SandboxThrower::upSpeed);
    f.Add("sideSpeed", &SandboxThrower::sideSpeed);
    f.Add("tumble", &SandboxThrower::tumble);
    f.Add("launchOffset", &SandboxThrower::launchOffset);
    f.Add("restSpeed", &SandboxThrower::restSpeed);
    f.Add("killHeight", &SandboxThrower::killHeight);
}

void SandboxThrower::Start() {
    if (!boxTemplate) return;
    EnsurePool();
    StartRoutine(IThrowAll());
}

void SandboxThrower::EnsurePool() {
    PlatformPool& pool = Ctx().Pool();
    if (pool.HasPool(boxTemplate->Name())) return;
    // The pool keeps the descriptor alive for the whole run.
    auto options = std::make_shared<PoolOptions>();
    options->prefab = boxTemplate;
    options->preloadAmount = count;
    options->cullDespawned = false;
    pool.AddOptions(options);
    pool.CreatePool(*options);
}

Routine SandboxThrower::IThrowAll() {
    // ThrowOne raises thrown whether or not it gets a box, which ends the loop. The wait comes
    // first: with interval 0.5 and count 8, the last throw is due after about 4 seconds.
    while (thrown < count) {
        co_await WaitSeconds(interval);
        ThrowOne();
    }
}

void SandboxThrower::ThrowOne() {
    SceneObject* box = Ctx().Pool().Spawn(boxTemplate->Name());
    if (!box) {
        spdlog::warn("{}: no box to throw from pool '{}'", Object().Name(), boxTemplate->Name());
        ++thrown;  // counted, so the throwing still ends
        ++lost;
        return;
    }
    Random& random = Ctx().Rng();
    // One draw per statement: argument order is unspecified, and a seed must repeat the run.
    const float heading = random.Range(0.0f, glm::two_pi<float>());
    const float side = random.Range(sideSpeed.x, sideSpeed.y);
    const float vy = random.Range(upSpeed.x, upSpeed.y);
    // Sine and cosine split side over X and Z without changing its length, so the horizontal speed
    // stays within sideSpeed for any heading.
    const float vx = std::sin(heading) * side;
    const float vz = std::cos(heading) * side;
    const float wx = random.Range(-tumble, tumble);
    const float wy = random.Range(-tumble, tumble);
    const float wz = random.Range(-tumble, tumble);
    box->SetPosition(Object().TransformPoint(launchOffset));
    box->SetRotation(Object().Rotation());
    if (Body* body = box->Get<Body>()) {
        body->SetVelocity({vx, vy, vz});
        body->SetAngularVelocity({wx, wy, wz});
    }
    boxes.emplace_back(box);
    ++thrown;
}

void SandboxThrower::Update() {
    int still = 0;
    for (Ref<SceneObject>& ref : boxes) {
        SceneObject* box = ref.Get();
        if (!box || !box->ActiveInHierarchy()) continue;
        if (box->Position().y < killHeight) {
            Ctx().Pool().Despawn(box);
            // Dropping the reference keeps this slot from tracking the object if the pool hands it
            // out again for a later throw. A lost box still counts as thrown: with 8 thrown, 1
            // lost and 7 still, RestFraction is 0.875.
            ref.Reset();
            ++lost;
            continue;
        }
        const Body* body = box->Get<Body>();
        // Both motions must be slow. With restSpeed 0.05 the spin has to be under 0.2 radians per
        // second.
        if (body && glm::length(body->Velocity()) < restSpeed && glm::length(body->AngularVelocity()) < restSpeed * 4)
            ++still;
    }
    atRest = still;
}
