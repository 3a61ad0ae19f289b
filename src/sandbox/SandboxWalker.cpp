/*
 * Turns a held drag into one ground move per frame. Update decides whether the press counts, maps
 * the drag from screen to ground through the camera, shortens or bends the move at walls, then
 * sets the position and turns the walker. Velocity is taken from the move that was actually made,
 * and the walking animation follows that velocity. Position is written directly, so StopAtWalls is
 * what keeps the walker out of walls.
 */
#include "sandbox/SandboxWalker.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/AnimationController.h"
#include "platform/visual/Camera.h"
#include "platform/core/FieldList.h"
#include "platform/core/Platform.h"
#include "platform/physics/PlatformPhysics.h"
#include "platform/core/SceneObject.h"

using namespace platform;

namespace {
constexpr const char* kAnimState = "AnimState";
}

void SandboxWalker::DescribeFields(FieldList& f) {
    f.Add("maxSpeed", &SandboxWalker::maxSpeed);
    f.Add("fullSpeedDrag", &SandboxWalker::fullSpeedDrag);
    f.Add("deadZone", &SandboxWalker::deadZone);
    f.Add("turnSpeed", &SandboxWalker::turnSpeed);
    f.Add("radius", &SandboxWalker::radius);
    f.Add("animator", &SandboxWalker::animator);
}

void SandboxWalker::Start() { SetAnimation(false); }

void SandboxWalker::Update() {
    const PlatformInput& input = Ctx().Input();
    // Ownership of the press is decided once, when it starts; sliding onto or off a button later
    // does not change it.
    if (input.IsDown()) {
        // A press on a button (or on the ad overlay's dimmer) belongs to the interface.
        dragging = Ctx().Ui().TopmostAt(input.ReferenceDownPosition()) == nullptr;
        pressPoint = input.ReferenceDownPosition();
    }
    if (!input.IsHeld()) dragging = false;

    velocity = glm::vec3(0.0f);
    const float dt = Scene().GetClock().DeltaTime();
    if (dragging) {
        const glm::vec2 drag = input.ReferencePosition() - pressPoint;
        const float length = glm::length(drag);
        // The dt check matters when the clock stands still, because velocity is the move divided
        // by dt.
        if (length > deadZone && dt > 0) {
            const glm::vec3 direction = GroundDirection(drag / length);
            // Keeps the full-speed distance beyond the dead zone if fullSpeedDrag is set too
            // small. Length counts from the press point: with the defaults, a 90 pixel drag gives
            // half speed, 2.5.
            const float fullDrag = std::max(fullSpeedDrag, deadZone + 1.0f);
            const float speed = maxSpeed * std::min(1.0f, length / fullDrag);
            const glm::vec3 from = Object().Position();
            const glm::vec3 move = StopAtWalls(from, direction * speed * dt);
            Object().SetPosition(from + move);
            velocity = move / dt;
            TurnToward(direction, dt);
        }
    }
    // Velocity is measured after the walls, so pushing straight into one shows the idle animation.
    // The controller is only told when the state changes.
    const bool moving = glm::length(velocity) > 0.01f;
    if (moving != walking) SetAnimation(moving);
    walking = moving;
}

// Screen right and screen up on the ground plane, as the main camera sees it (world X and Z
// without one).
glm::vec3 SandboxWalker::GroundDirection(glm::vec2 drag) const {
    glm::vec3 forward(0, 0, 1), right(1, 0, 0);
    if (!camera) camera = Scene().FindBehaviour<Camera>();
    if (const Camera* view = camera.Get()) {
        glm::vec3 f = view->Object().Forward();
        f.y = 0;
        // A camera looking straight down has no forward direction left once flattened, so the
        // world axes stay in use.
        if (glm::length(f) > 1e-4f) {
            forward = glm::normalize(f);
            right = glm::vec3(forward.z, 0, -forward.x);  // left-handed: +X right of +Z
        }
    }
    const glm::vec3 d = right * drag.x + forward * drag.y;
    const float length = glm::length(d);
    return length > 1e-6f ? d / length : glm::vec3(0.0f);
}

// The part of the move that keeps the walker's circle `radius` clear of the walls; the rest
// slides along them. Three rays (the centre line and both flanks) stand in for a swept circle.
glm::vec3 SandboxWalker::StopAtWalls(glm::vec3 from, glm::vec3 move) const {
    const int wall = Ctx().Layers().LayerOf("Wall");
    // With no layer called Wall there is nothing to test against, and shifting by a negative
    // number would be undefined.
    if (wall < 0) return move;
    const uint32_t mask = 1u << wall;
    const glm::vec3 waist(0, 0.5f, 0);  // walls are low: cast near the feet
    glm::vec3 done(0.0f);
    // Each further pass moves what is left along the wall just hit, so a second wall in a corner
    // is tested too. Anything left after the third pass is dropped.
    for (int pass = 0; pass < 3; ++pass) {
        const float distance = glm::length(move);
        if (distance < 1e-6f) break;
        const glm::vec3 direction = move / distance;
        const glm::vec3 side(direction.z, 0, -direction.x);
        float allowed = distance;
        glm::vec3 normal(0.0f);
        for (const float offset : {0.0f, -0.9f, 0.9f}) {
            // Distance from the ray's start to the circle's edge. With radius 0.4 it is 0.4 on the
            // centre line and about 0.17 on the flanks, since the square root of 1 - 0.81 is about
            // 0.436.
            const float clearance = radius * std::sqrt(1.0f - offset * offset);  // the circle's front there
            const glm::vec3 origin = from + done + waist + side * (offset * radius);
            auto hit = Ctx().Physics().Raycast(origin, direction, distance + clearance, mask);
            if (!hit) continue;
            // A wall already closer than the clearance gives zero, so the walker stops but is not
            // pushed back.
            const float free = std::max(0.0f, hit->distance - clearance);
            if (free < allowed) {
                allowed = free;
                normal = hit->normal;
            }
        }
        done += direction * allowed;
        if (allowed >= distance) break;
        normal.y = 0;
        if (glm::length(normal) < 1e-4f) break;
        normal = glm::normalize(normal);
        const glm::vec3 rest = direction * (distance - allowed);
        // Removes the part that points into the wall. A rest of (1, 0, 1) against normal (-1, 0,
        // 0) leaves (0, 0, 1), a slide along Z.
        move = rest - normal * glm::dot(rest, normal);
    }
    return done;
}

void SandboxWalker::TurnToward(glm::vec3 direction, float dt) {
    const float target = std::atan2(direction.x, direction.z);
    const glm::vec3 f = Object().Forward();
    const float current = std::atan2(f.x, f.z);
    // Wrapped into half a turn either way so the walker takes the shorter side: from -170 to 170
    // degrees the difference is 340, which becomes -20.
    float delta = target - current;
    while (delta > glm::pi<float>()) delta -= glm::two_pi<float>();
    while (delta < -glm::pi<float>()) delta += glm::two_pi<float>();
    // The most it may turn this frame, 12 degrees at 720 per second and 1/60 s; the clamp keeps it
    // from swinging past the target.
    const float step = glm::radians(turnSpeed) * dt;
    const float yaw = current + std::clamp(delta, -step, step);
    Object().SetRotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
}

void SandboxWalker::SetAnimation(bool moving) {
    AnimationController* controller = animator.Get();
    if (!controller) return;
    controller->SetInteger(kAnimState, moving ? 1 : 0);
    controller->SetSpeed(moving ? 1.0f : 0.5f);
}
