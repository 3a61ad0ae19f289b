#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "render/RenderFrame.h"

namespace platform {

// Levels of detail of the round primitives (box and plane have one). Near keeps silhouettes smooth
// on objects large on screen; Far halves the triangles of small or distant ones, which dominate a
// software rasteriser's work. (Coarser than Far, small objects visibly shrink.)
enum class PrimitiveDetail : uint8_t { Near, Standard, Far };
inline constexpr int kPrimitiveDetailLevels = 3;

// How far, in pixels, a level's outline may stray from the true round outline.
inline constexpr float kSilhouetteTolerancePx = 2.0f;

// The coarsest level whose outline stays within the tolerance for a round part drawn `pixelsAcross`
// wide on screen.
PrimitiveDetail DetailForScreenSize(float pixelsAcross);
// The level for one instance: its round part's width (world matrix, unit primitive of RenderFrame.h)
// seen at `viewDepth` along the camera's forward axis, with `pixelsPerUnitAtOne` screen pixels per
// world unit at depth 1. Boxes and planes have one level (Standard); anything at or behind the
// camera plane gets Near.
PrimitiveDetail DetailFor(PrimitiveKind kind, const glm::mat4& world, float viewDepth, float pixelsPerUnitAtOne);
// The widest angle, in radians, between neighbouring outline points of a round primitive at a level.
float OutlineStepRadians(PrimitiveDetail detail);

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

    static PrimitiveMesh Build(PrimitiveKind kind, PrimitiveDetail detail = PrimitiveDetail::Standard);
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }

private:
    static PrimitiveMesh Box();
    static PrimitiveMesh Sphere(PrimitiveDetail detail);
    static PrimitiveMesh Capsule(PrimitiveDetail detail);
    static PrimitiveMesh Cylinder(PrimitiveDetail detail);
    static PrimitiveMesh Cone(PrimitiveDetail detail);
    static PrimitiveMesh Plane();

    uint16_t Add(glm::vec3 position, glm::vec3 normal);
    void Triangle(uint16_t a, uint16_t b, uint16_t c);
    // A ring-by-ring surface of revolution around Y: rings[i] = (radius, y), normals[i] = (radial, y).
    void Revolve(const std::vector<glm::vec2>& rings, const std::vector<glm::vec2>& normals, int segments);
    void Disc(float y, float radius, bool facingUp, int segments);
};

}  // namespace platform
