#pragma once
#include <glm/glm.hpp>

namespace platform {

class Collider;
class Body;
class SceneObject;

// What a contact message tells the receiving side about the other side.
struct Collision {
    Collider* collider = nullptr;  // the other side's collider
    Body* body = nullptr;          // the other side's body, if it has one
    SceneObject* object = nullptr; // the other side's body object, else its collider's object
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};        // pointing toward the receiver
    glm::vec3 relativeVelocity{0.0f};
};

}  // namespace platform
