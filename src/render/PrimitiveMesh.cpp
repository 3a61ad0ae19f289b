/*
 * Generates the unit primitive meshes and chooses how finely each should be tessellated. DetailFor
 * turns an instance into a width in pixels, and DetailForScreenSize picks the coarsest level whose
 * outline error is small enough. Build then runs the generator for a kind, which emits geometry
 * through Add and Triangle, with Revolve and Disc for the round shapes. ResolutionOf feeds both
 * halves, so changing its counts moves the level thresholds as well as the meshes.
 */
#include "render/PrimitiveMesh.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kPi = 3.14159265358979f;

// Segments around Y, rings from pole to pole of a sphere, rings of each capsule cap. Few: these
// are drawn thousands of times on a software rasteriser.
struct Resolution {
    int segments;
    int sphereRings;
    int capRings;
};

Resolution ResolutionOf(PrimitiveDetail detail) {
    switch (detail) {
        case PrimitiveDetail::Near: return {16, 8, 4};
        case PrimitiveDetail::Standard: return {10, 6, 3};
        case PrimitiveDetail::Far: return {8, 4, 2};
    }
    return {10, 6, 3};
}

}  // namespace

// Takes the worst of the three steps so that one answer holds for every round kind. Standard gives
// 36 degrees around, 30 on the sphere and 30 on the caps, hence 36; Near gives 22.5 and Far 45 for
// all three.
float OutlineStepRadians(PrimitiveDetail detail) {
    const Resolution r = ResolutionOf(detail);
    const float around = 2.0f * kPi / r.segments;
    const float sphere = kPi / r.sphereRings;
    const float cap = 0.5f * kPi / r.capRings;
    return std::max(around, std::max(sphere, cap));
}

PrimitiveDetail DetailForScreenSize(float pixelsAcross) {
    const float radius = std::max(pixelsAcross, 0.0f) * 0.5f;
    // A chord across a step of angle a strays r * (1 - cos(a / 2)) from the circle.
    for (PrimitiveDetail d : {PrimitiveDetail::Far, PrimitiveDetail::Standard}) {
        // Coarsest first, so the first pass wins. With a 2 pixel tolerance Far holds up to about
        // 52 pixels across (26 * (1 - cos 22.5°) is about 1.98) and Standard up to about 81.
        if (radius * (1.0f - std::cos(0.5f * OutlineStepRadians(d))) <= kSilhouetteTolerancePx) return d;
    }
    return PrimitiveDetail::Near;
}

PrimitiveDetail DetailFor(PrimitiveKind kind, const glm::mat4& world, float viewDepth, float pixelsPerUnitAtOne) {
    if (kind == PrimitiveKind::Box || kind == PrimitiveKind::Plane) return PrimitiveDetail::Standard;
    // Written as a negated test so that a NaN depth also lands here, and the division below never
    // sees a zero or negative depth.
    if (!(viewDepth > 1e-3f)) return PrimitiveDetail::Near;
    // The unit round primitives are 1 across in X and Z; a sphere is round along Y too.
    float across = std::max(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[2])));
    // For the other round kinds Y is only length, which doesn't affect how round the outline
    // looks.
    if (kind == PrimitiveKind::Sphere) across = std::max(across, glm::length(glm::vec3(world[1])));
    // For example, a sphere scaled by 2 at depth 40 with 1000 pixels per unit is 50 pixels across,
    // which selects Far.
    return DetailForScreenSize(across * pixelsPerUnitAtOne / viewDepth);
}

PrimitiveMesh PrimitiveMesh::Build(PrimitiveKind kind, PrimitiveDetail detail) {
    switch (kind) {
        case PrimitiveKind::Box: return Box();
        case PrimitiveKind::Sphere: return Sphere(detail);
        case PrimitiveKind::Capsule: return Capsule(detail);
        case PrimitiveKind::Cylinder: return Cylinder(detail);
        case PrimitiveKind::Cone: return Cone(detail);
        case PrimitiveKind::Plane: return Plane();
    }
    return Box();
}

// The normal must not be zero, since normalizing it would give NaN. Indices are 16-bit, so a mesh
// can hold at most 65536 vertices.
uint16_t PrimitiveMesh::Add(glm::vec3 position, glm::vec3 normal) {
    vertices.push_back({position, glm::normalize(normal)});
    return static_cast<uint16_t>(vertices.size() - 1);
}

void PrimitiveMesh::Triangle(uint16_t a, uint16_t b, uint16_t c) {
    // Keep the outward winding whatever order the generator produced the corners in.
    glm::vec3 pa = vertices[a].position, pb = vertices[b].position, pc = vertices[c].position;
    glm::vec3 n = vertices[a].normal + vertices[b].normal + vertices[c].normal;
    // The summed vertex normals stand for the outward direction, so callers must supply outward
    // normals; swapping two corners reverses a triangle that faces against them.
    if (glm::dot(glm::cross(pb - pa, pc - pa), n) < 0.0f) std::swap(b, c);
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

PrimitiveMesh PrimitiveMesh::Box() {
    PrimitiveMesh m;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes spanning the face.
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 v = glm::cross(n, u);
        glm::vec3 c = n * 0.5f;
        // Each face gets its own four vertices, because sharing corners would force one normal on
        // three faces and lose the hard edges.
        uint16_t a = m.Add(c - u * 0.5f - v * 0.5f, n);
        uint16_t b = m.Add(c + u * 0.5f - v * 0.5f, n);
        uint16_t d = m.Add(c + u * 0.5f + v * 0.5f, n);
        uint16_t e = m.Add(c - u * 0.5f + v * 0.5f, n);
        m.Triangle(a, b, d);
        m.Triangle(a, d, e);
    }
    return m;
}

void PrimitiveMesh::Revolve(const std::vector<glm::vec2>& rings, const std::vector<glm::vec2>& normals,
                            int segments) {
    // Indices are offset by the vertices already present, so a surface can be appended to a mesh.
    uint16_t base = static_cast<uint16_t>(vertices.size());
    for (size_t r = 0; r < rings.size(); ++r) {
        // The inclusive bound repeats the first column at the full turn, so the quads below never
        // have to wrap their indices.
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * kPi * s / segments;
            glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
            Add(dir * rings[r].x + glm::vec3(0, rings[r].y, 0), dir * normals[r].x + glm::vec3(0, normals[r].y, 0));
        }
    }
    int stride = segments + 1;
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        for (int s = 0; s < segments; ++s) {
            uint16_t a = static_cast<uint16_t>(base + r * stride + s);
            uint16_t b = static_cast<uint16_t>(a + 1);
            uint16_t c = static_cast<uint16_t>(a + stride);
            uint16_t d = static_cast<uint16_t>(c + 1);
            // Rings that shrink to a point give degenerate triangles; skip them.
            if (rings[r].x > 1e-5f) Triangle(a, b, d);
            // The tolerance matters at a sphere's top pole, where the float sine of pi is close to
            // zero but not exactly zero.
            if (rings[r + 1].x > 1e-5f) Triangle(a, d, c);
        }
    }
}

// Adds its own rim vertices instead of reusing those of the side, which keeps the edge sharp.
// facingUp only sets the normal; Triangle derives the winding from it.
void PrimitiveMesh::Disc(float y, float radius, bool facingUp, int segments) {
    glm::vec3 n(0, facingUp ? 1.0f : -1.0f, 0);
    uint16_t centre = Add(glm::vec3(0, y, 0), n);
    uint16_t first = static_cast<uint16_t>(vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * kPi * s / segments;
        Add(glm::vec3(std::cos(a) * radius, y, std::sin(a) * radius), n);
    }
    for (int s = 0; s < segments; ++s) Triangle(centre, static_cast<uint16_t>(first + s), static_cast<uint16_t>(first + s + 1));
}

PrimitiveMesh PrimitiveMesh::Sphere(PrimitiveDetail detail) {
    const Resolution res = ResolutionOf(detail);
    const int kSphereRings = res.sphereRings;
    const int kSegments = res.segments;
    PrimitiveMesh m;
    std::vector<glm::vec2> rings, normals;
    for (int r = 0; r <= kSphereRings; ++r) {
        float phi = kPi * r / kSphereRings;  // 0 at the bottom pole
        glm::vec2 n(std::sin(phi), -std::cos(phi));
        rings.push_back(n * 0.5f);
        normals.push_back(n);
    }
    m.Revolve(rings, normals, kSegments);
    return m;
}

PrimitiveMesh PrimitiveMesh::Capsule(PrimitiveDetail detail) {
    const Resolution res = ResolutionOf(detail);
    const int kCapRings = res.capRings;
    const int kSegments = res.segments;
    PrimitiveMesh m;
    std::vector<glm::vec2> rings, normals;
    for (int r = 0; r <= kCapRings; ++r) {  // bottom hemisphere, centre at y = -0.5
        float phi = 0.5f * kPi * r / kCapRings;
        glm::vec2 n(std::sin(phi), -std::cos(phi));
        rings.push_back(n * 0.5f + glm::vec2(0, -0.5f));
        normals.push_back(n);
    }
    // The equator ring is emitted again, now at y = +0.5. Revolve joins it to the last ring of the
    // bottom half, and that band is the straight side of the capsule.
    for (int r = 0; r <= kCapRings; ++r) {  // top hemisphere, centre at y = +0.5
        float phi = 0.5f * kPi + 0.5f * kPi * r / kCapRings;
        glm::vec2 n(std::sin(phi), -std::cos(phi));
        rings.push_back(n * 0.5f + glm::vec2(0, 0.5f));
        normals.push_back(n);
    }
    m.Revolve(rings, normals, kSegments);
    return m;
}

PrimitiveMesh PrimitiveMesh::Cylinder(PrimitiveDetail detail) {
    const int kSegments = ResolutionOf(detail).segments;
    PrimitiveMesh m;
    m.Revolve({{0.5f, -1.0f}, {0.5f, 1.0f}}, {{1, 0}, {1, 0}}, kSegments);
    m.Disc(1.0f, 0.5f, true, kSegments);
    m.Disc(-1.0f, 0.5f, false, kSegments);
    return m;
}

PrimitiveMesh PrimitiveMesh::Cone(PrimitiveDetail detail) {
    const int kSegments = ResolutionOf(detail).segments;
    PrimitiveMesh m;
    // Side normal of a cone with radius 0.5 and height 1: perpendicular to the slant.
    glm::vec2 n = glm::normalize(glm::vec2(1.0f, 0.5f));
    // The slant runs along (-0.5, 1), and its dot product with (1, 0.5) is 0. The apex ring has
    // radius 0, so each segment yields one triangle, yet it keeps a vertex per column to carry
    // that column's normal.
    m.Revolve({{0.5f, -0.5f}, {0.0f, 0.5f}}, {n, n}, kSegments);
    m.Disc(-0.5f, 0.5f, false, kSegments);
    return m;
}

PrimitiveMesh PrimitiveMesh::Plane() {
    PrimitiveMesh m;
    glm::vec3 n(0, 1, 0);
    uint16_t a = m.Add({-0.5f, 0, -0.5f}, n);
    uint16_t b = m.Add({0.5f, 0, -0.5f}, n);
    uint16_t c = m.Add({0.5f, 0, 0.5f}, n);
    uint16_t d = m.Add({-0.5f, 0, 0.5f}, n);
    // These corners give a cross product of (0, -1, 0), so Triangle swaps the last two to face +Y.
    m.Triangle(a, b, c);
    m.Triangle(a, c, d);
    return m;
}

}  // namespace platform
