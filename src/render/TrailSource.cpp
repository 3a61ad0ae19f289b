/*
 * Reaches trail data through a base-class reference by testing the object's real type at run time,
 * so classes derived from Trail count as trails too.
 */
#include "render/TrailSource.h"

#include "platform/visual/Trail.h"

namespace platform {

bool TrailSource::IsTrail(const Behaviour& behaviour) {
    return dynamic_cast<const Trail*>(&behaviour) != nullptr;
}

bool TrailSource::Read(const Behaviour& behaviour, std::vector<glm::vec3>& points, float& width,
                       glm::vec4& color) {
    const auto* trail = dynamic_cast<const Trail*>(&behaviour);
    if (!trail) return false;
    // Replaces whatever the vector held, so a caller can reuse one buffer.
    points.assign(trail->Points().begin(), trail->Points().end());
    width = trail->width;
    color = trail->color;
    return true;
}

}  // namespace platform
