#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "render/RenderFrame.h"

namespace platform {

// A low-poly built-in mesh (sizes in RenderFrame.h). Triangles wind so that
// cross(b - a, c - a) points out of the surface.
class PrimitiveMesh {
public:
    struct Vertex {
        glm::vec3 position;
        glm::vec3 normal;
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;

    static PrimitiveMesh Build(PrimitiveKind kind);

private:
    static PrimitiveMesh Box();
    static PrimitiveMesh Sphere();
    static PrimitiveMesh Capsule();
    static PrimitiveMesh Cylinder();
    static PrimitiveMesh Cone();
    static PrimitiveMesh Plane();

    uint16_t Add(glm::vec3 position, glm::vec3 normal);
    void Triangle(uint16_t a, uint16_t b, uint16_t c);
    // A ring-by-ring surface of revolution around Y: rings[i] = (radius, y), normals[i] = (radial, y).
    void Revolve(const std::vector<glm::vec2>& rings, const std::vector<glm::vec2>& normals, int segments);
    void Disc(float y, float radius, bool facingUp, int segments);
};

}  // namespace platform
