#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

// Left-handed, +X right, +Y up, +Z forward. Euler angles are degrees, applied Z, then X, then Y.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& rotation);  // each angle in [0, 360)
// Turns local +Z toward forward and rolls local up toward up; identity for a zero forward.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
// The shortest turn taking direction `from` onto direction `to` (lengths do not matter), e.g. to
// stand an impact effect on a surface normal. Identity when either is (nearly) zero or they are
// parallel. Opposite vectors make a half turn about world up when `from` is not vertical (an
// effect stays upright), else about world X.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
// Unsigned angle in degrees between two vectors; 0 when either is (nearly) zero.
float AngleBetween(const glm::vec3& a, const glm::vec3& b);
// Unsigned angle in degrees between two rotations.
float AngleBetween(const glm::quat& a, const glm::quat& b);
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance);
float MoveTowards(float current, float target, float maxDelta);
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);  // t clamped to [0, 1]
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t);   // t clamped to [0, 1]
float Lerp(float a, float b, float t);                             // t clamped to [0, 1]

}  // namespace platform
