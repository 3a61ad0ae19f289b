#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class AnimationController;
class Camera;
}

// The sandbox's commander stand-in: a kinematic capsule steered with one finger. Press
// anywhere outside the interface and drag: the vector from the press point sets the walking
// direction on the ground (screen up is away from the camera) and, up to fullSpeedDrag
// pixels, the speed. It turns toward where it walks and stops at walls instead of passing
// through them (a kinematic body is not stopped by the physics).
class SandboxWalker : public platform::Behaviour {
public:
    float maxSpeed = 5.0f;         // metres per second of game time at a full drag
    float fullSpeedDrag = 180.0f;  // reference pixels of drag that give full speed
    float deadZone = 12.0f;        // reference pixels: shorter drags are a tap, not a walk
    float turnSpeed = 720.0f;      // degrees per second
    float radius = 0.4f;           // kept between the walker's centre line and a wall
    platform::Ref<platform::AnimationController> animator;  // optional: "AnimState" 0 idle, 1 walking

    static void DescribeFields(platform::FieldList& f);

    void Start() override;
    void Update() override;

    // ---- state, read by the tests ----
    bool dragging = false;    // a press that began outside the interface is held
    bool walking = false;
    glm::vec3 velocity{0.0f};  // this frame's, after walls

private:
    glm::vec3 GroundDirection(glm::vec2 drag) const;
    glm::vec3 StopAtWalls(glm::vec3 from, glm::vec3 move) const;
    void TurnToward(glm::vec3 direction, float dt);
    void SetAnimation(bool moving);

    glm::vec2 pressPoint{0.0f};
    mutable platform::Ref<platform::Camera> camera;  // found on first use
};
