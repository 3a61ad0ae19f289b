#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "RenderTestSupport.h"
#include "render/PrimitiveMesh.h"

namespace rendertest {
namespace {

constexpr PrimitiveKind kRound[] = {PrimitiveKind::Sphere, PrimitiveKind::Capsule, PrimitiveKind::Cylinder,
                                    PrimitiveKind::Cone};
constexpr PrimitiveDetail kLevels[] = {PrimitiveDetail::Near, PrimitiveDetail::Standard, PrimitiveDetail::Far};

const char* Name(PrimitiveKind k) {
    switch (k) {
        case PrimitiveKind::Box: return "box";
        case PrimitiveKind::Sphere: return "sphere";
        case PrimitiveKind::Capsule: return "capsule";
        case PrimitiveKind::Cylinder: return "cylinder";
        case PrimitiveKind::Cone: return "cone";
        case PrimitiveKind::Plane: return "plane";
    }
    return "?";
}

// Enclosed volume by the divergence theorem: positive only for a closed mesh wound outward.
double Volume(const PrimitiveMesh& m) {
    double v = 0.0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::dvec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                         c = m.vertices[m.indices[i + 2]].position;
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// Every level of every round primitive is a closed, outward mesh close to the true volume, and
// the coarser the level the fewer its triangles.
TEST(LodTest, EveryLevelIsTheSameSolidWithFewerTrianglesFarther) {
    constexpr double kPi = 3.14159265358979;
    const double exact[] = {kPi / 6.0, kPi * 0.25 * 1.0 + kPi / 6.0, kPi * 0.25 * 2.0, kPi * 0.25 / 3.0};
    for (int k = 0; k < 4; ++k) {
        int previous = 1 << 30;
        for (PrimitiveDetail level : kLevels) {
            const PrimitiveMesh mesh = PrimitiveMesh::Build(kRound[k], level);
            const double v = Volume(mesh);
            // Inscribed in the true solid: a little smaller, never larger, and never hollow.
            EXPECT_GT(v, 0.7 * exact[k]) << Name(kRound[k]) << " level " << int(level) << " is open or inside out";
            EXPECT_LE(v, exact[k] * 1.0001) << Name(kRound[k]) << " level " << int(level);
            EXPECT_LT(mesh.TriangleCount(), previous) << Name(kRound[k]) << " level " << int(level);
            previous = mesh.TriangleCount();
        }
    }
    // Spheres and capsules are most of the triangles of a crowd: far off they cost half or less.
    for (PrimitiveKind heavy : {PrimitiveKind::Sphere, PrimitiveKind::Capsule}) {
        EXPECT_LE(PrimitiveMesh::Build(heavy, PrimitiveDetail::Far).TriangleCount(),
                  0.55 * PrimitiveMesh::Build(heavy, PrimitiveDetail::Standard).TriangleCount())
            << Name(heavy) << ": the far level must be much cheaper";
    }
    for (PrimitiveKind flat : {PrimitiveKind::Box, PrimitiveKind::Plane})
        EXPECT_EQ(DetailFor(flat, glm::mat4(1.0f), 50.0f, 1000.0f), PrimitiveDetail::Standard) << Name(flat);
}

// The chosen level never strays more than the tolerance from a round outline, up close as far off.
TEST(LodTest, ChosenLevelKeepsTheOutlineSmoothAtEverySize) {
    PrimitiveDetail last = PrimitiveDetail::Far;
    for (float across = 1.0f; across <= 1200.0f; across *= 1.15f) {
        const PrimitiveDetail d = DetailForScreenSize(across);
        const float error = 0.5f * across * (1.0f - std::cos(0.5f * OutlineStepRadians(d)));
        if (d != PrimitiveDetail::Near) {
            EXPECT_LE(error, kSilhouetteTolerancePx) << across << " px across";
        }
        EXPECT_LE(static_cast<int>(d), static_cast<int>(last)) << "a bigger object got a coarser level at " << across;
        last = d;
    }
    EXPECT_EQ(DetailForScreenSize(10.0f), PrimitiveDetail::Far);
    EXPECT_EQ(DetailForScreenSize(70.0f), PrimitiveDetail::Standard);
    EXPECT_EQ(DetailForScreenSize(500.0f), PrimitiveDetail::Near);
    // Near itself stays within the tolerance up to 200 px across, over a third of the phone's width.
    EXPECT_EQ(DetailForScreenSize(200.0f), PrimitiveDetail::Near);
    EXPECT_LE(0.5f * 200.0f * (1.0f - std::cos(0.5f * OutlineStepRadians(PrimitiveDetail::Near))),
              kSilhouetteTolerancePx);
}

TEST(LodTest, LevelFollowsProjectedSizeNotDistanceAlone) {
    struct Case {
        const char* name;
        PrimitiveKind kind;
        glm::vec3 scale;
        float depth;
        PrimitiveDetail expected;
    };
    const float ppu = 1000.0f;  // pixels per unit at depth 1
    const Case cases[] = {
        {"small sphere far off", PrimitiveKind::Sphere, glm::vec3(0.5f), 30.0f, PrimitiveDetail::Far},
        {"small sphere nearer", PrimitiveKind::Sphere, glm::vec3(0.5f), 8.0f, PrimitiveDetail::Standard},
        {"same sphere up close", PrimitiveKind::Sphere, glm::vec3(0.5f), 2.0f, PrimitiveDetail::Near},
        {"big sphere far off", PrimitiveKind::Sphere, glm::vec3(3.0f), 30.0f, PrimitiveDetail::Near},
        // A tall thin capsule is judged by its round width, not its height.
        {"tall thin capsule", PrimitiveKind::Capsule, {0.4f, 4.0f, 0.4f}, 20.0f, PrimitiveDetail::Far},
        {"tall sphere is round along Y too", PrimitiveKind::Sphere, {0.4f, 4.0f, 0.4f}, 20.0f,
         PrimitiveDetail::Near},
        {"behind the camera", PrimitiveKind::Cone, glm::vec3(1.0f), -1.0f, PrimitiveDetail::Near},
    };
    for (const Case& c : cases) {
        const glm::mat4 world = glm::scale(glm::mat4(1.0f), c.scale);
        EXPECT_EQ(DetailFor(c.kind, world, c.depth, ppu), c.expected) << c.name;
    }
}

using LodRenderTest = RendererFixture;

// A crowd far off is drawn with the coarse meshes, and still covers what it covered before.
TEST_F(LodRenderTest, FarCrowdCostsFewerTrianglesAndLooksTheSame) {
    RenderFrame frame = EmptyFrame();
    frame.camera.position = glm::vec3(0.0f, 0.0f, -40.0f);
    frame.camera.fieldOfViewDeg = 50.0f;
    for (int i = 0; i < 25; ++i) {
        MeshInstance m;
        m.kind = PrimitiveKind::Sphere;
        m.world = glm::scale(glm::translate(glm::mat4(1.0f), {(i % 5) * 2.0f - 4.0f, (i / 5) * 2.0f - 4.0f, 0.0f}),
                             glm::vec3(1.2f));
        m.color = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
        frame.meshes.push_back(m);
    }
    const Image far = Draw(frame);
    const int farTriangles = renderer->LastStats().meshTriangles;
    const int standard = PrimitiveMesh::Build(PrimitiveKind::Sphere, PrimitiveDetail::Standard).TriangleCount();
    EXPECT_LT(farTriangles, 25 * standard) << "distant spheres kept the full mesh";
    // Whatever is not the black background is sphere, lit or in shade.
    const int farPixels = far.width * far.height - CountNear(far, {0, 0, far.width, far.height}, {0, 0, 0, 1}, 2);
    // Each sphere should cover its true disc: the coarse outline may not eat into it visibly.
    const double pixelsPerUnit = 0.5 * far.height / std::tan(glm::radians(25.0));
    const double radiusPx = 0.5 * 1.2 * pixelsPerUnit / 40.0;
    const double discs = 25.0 * 3.14159265358979 * radiusPx * radiusPx;
    EXPECT_NEAR(farPixels / discs, 1.0, 0.12) << "the coarse spheres cover a visibly different area";
}

}  // namespace
}  // namespace rendertest
