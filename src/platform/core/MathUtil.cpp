/*
 * Converts between Euler angles, directions and quaternions, and steps or blends values towards a
 * target. The functions share no state; RotateTowards is built on AngleBetween and Slerp. Cosines
 * and sines are held within range before acos or asin, since rounding can push them just past 1
 * and give NaN. Quaternions are written w first, so (1, 0, 0, 0) is the identity.
 */
#include "platform/core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace platform {

glm::quat EulerToQuat(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;  // Z first, then X, then Y
}

static float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
}

glm::vec3 QuatToEuler(const glm::quat& q) {
    // Inverse of Y * X * Z: read the rotation matrix (column-major, m[col][row]).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y, z;
    // Near X = 90 or 270 degrees cos(X) is almost zero, so both atan2 calls would read only
    // rounding noise; there Y and Z turn about the same axis and one angle is enough.
    if (std::abs(sinX) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: put everything into Y
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    if (glm::dot(forward, forward) < 1e-12f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = glm::normalize(forward);
    glm::vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) {
        // forward parallel to up: any right vector perpendicular to forward will do
        r = glm::cross(glm::abs(f.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), f);
        // The second cross product keeps the vector perpendicular to f. For forward (0, 1, 0) the
        // first gives (0, 0, 1) and this one (1, 0, 0), so looking straight up keeps right on +X.
        r = glm::cross(f, r);
    }
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
    const float lengths = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (lengths < 1e-15f) return 0;
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f)));
}

float AngleBetween(const glm::quat& a, const glm::quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped to measure the
    // shorter way round.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
    const glm::vec3 delta = target - current;
    const float distance = glm::length(delta);
    if (distance <= maxDistance || distance < 1e-9f) return target;
    return current + delta / distance * maxDistance;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    const float angle = AngleBetween(from, to);
    if (angle < 1e-6f) return to;
    // The fraction is the share of the whole angle allowed: 30 of 90 degrees gives t = 1/3. The
    // check above avoids dividing by zero.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f)));
}

glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return glm::mix(a, b, std::clamp(t, 0.0f, 1.0f)); }

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
    constexpr float kTiny = 1e-6f;
    const float fromLength = glm::length(from);
    const float toLength = glm::length(to);
    // Written as negated comparisons so that a NaN length also returns the identity.
    if (!(fromLength > kTiny) || !(toLength > kTiny)) return glm::quat(1, 0, 0, 0);
    const glm::vec3 a = from / fromLength;
    const glm::vec3 b = to / toLength;
    const float d = glm::dot(a, b);
    if (d >= 1.0f - kTiny) return glm::quat(1, 0, 0, 0);
    if (d <= -1.0f + kTiny) {
        // Any axis across `from` turns it round; the half of world up that is across it if any.
        glm::vec3 axis = glm::vec3(0, 1, 0) - a * a.y;
        if (glm::length(axis) < 1e-3f) axis = glm::vec3(1, 0, 0) - a * a.x;
        axis = glm::normalize(axis);
        // With w = cos(90 degrees) = 0, this is a half turn about axis.
        return glm::quat(0, axis.x, axis.y, axis.z);
    }
    // Half-way quaternion: (1 + cos, sin * axis), normalised, without any trigonometry.
    const glm::vec3 c = glm::cross(a, b);
    // For a = +X and b = +Y, d is 0 and c is (0, 0, 1); normalised, w and z are both 0.707, a 90
    // degree turn about Z.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

}  // namespace platform
