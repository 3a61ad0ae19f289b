#pragma once
#include <glm/glm.hpp>
#include <vector>

namespace platform {

class Behaviour;

// Reads the engine's Trail behaviour for the scene renderer, so the renderer's sources
// need not know the behaviour's header.
struct TrailSource {
    static bool IsTrail(const Behaviour& behaviour);
    // The trail's points, oldest first, its width and colour; false (nothing written) when
    // the behaviour is not a trail.
    static bool Read(const Behaviour& behaviour, std::vector<glm::vec3>& points, float& width,
                     glm::vec4& color);
};

}  // namespace platform
