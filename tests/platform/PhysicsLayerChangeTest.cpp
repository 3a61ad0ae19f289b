/*
 * Runs a whole Platform frame by frame and checks when a layer table and an object's own layer
 * take effect in physics. Table() parses a small table, ZoneAndUnit puts a trigger zone and a unit
 * at the same spot, and Entries on the zone counts the trigger enters that a frame delivers. Order
 * matters: a new table must be set before a frame has built colliders, while an object's layer may
 * change later and counts at once.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/core/Platform.h"
#include "platform/physics/Body.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PlatformPhysics.h"
#include "platform/physics/SphereCollider.h"
#include "support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Zone and Friend are the one pair kept apart, so a unit on Friend gives no enter while the same
// unit on Foe does.
constexpr const char* kTable = R"({"layers": ["Default", "Zone", "Friend", "Foe"], "ignore": [["Zone", "Friend"]]})";

PhysicsLayers Table() {
    std::string error;
    auto parsed = PhysicsLayers::Parse(kTable, "table.json", error);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so do
    // not compile in a function that returns one.
    EXPECT_TRUE(parsed) << error;
    return parsed.value_or(PhysicsLayers());
}

class Entries : public Behaviour {
public:
    int enters = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
};

// A trigger zone with a kinematic body, and a unit standing inside it.
struct ZoneAndUnit {
    explicit ZoneAndUnit(Platform& p) {
        zone = p.Scene().CreateObject("zone");
        // Looked up by name while the scene is built, so the table has to be in force before a
        // ZoneAndUnit is made.
        zone->SetLayer(p.Layers().LayerOf("Zone"));
        entries = zone->Add<Entries>();
        auto* box = zone->Add<BoxCollider>();
        box->isTrigger = true;
        box->size = {4, 4, 4};
        zone->Add<Body>()->SetKinematic(true);
        unit = p.Scene().CreateObject("unit");
        unit->Add<SphereCollider>()->radius = 0.5f;
    }
    SceneObject* zone;
    SceneObject* unit;
    Entries* entries;
};

TEST(PhysicsLayerTable, IsSetBeforeCollidersAndRefusedLoudlyAfter) {
    Platform p{Platform::Options{}};
    std::string error;
    // An empty world made by an early query does not hold the table fixed.
    EXPECT_FALSE(p.Physics().Raycast({0, 0, 0}, {0, 0, 1}, 5));
    ASSERT_TRUE(p.SetLayers(Table(), error)) << error;
    ZoneAndUnit scene(p);
    scene.unit->SetLayer(p.Layers().LayerOf("Friend"));
    p.Frame(0.02);
    EXPECT_EQ(scene.entries->enters, 0) << "the matrix loaded before the colliders is the one in force";

    EXPECT_FALSE(p.SetLayers(PhysicsLayers(), error));
    EXPECT_NE(error.find("cannot change once colliders are built"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(p.Layers().Count(), 4) << "the table in force stays";
    // Table() parses afresh, so this is another object with equal contents, accepted although the
    // colliders are already built.
    EXPECT_TRUE(p.SetLayers(Table(), error)) << "setting the same table again is harmless";
}

TEST(PhysicsLayerTable, ProjectSettingsLoadedAfterCollidersFailNamingTheFile) {
    const testsupport::TempDir unique("garrison-layers");
    const fs::path root = unique.Path();
    fs::create_directories(root / "Settings");
    std::ofstream(root / "Settings" / "Project.json") << kTable;
    Platform::Options options;
    options.assetRoot = root;
    Platform p{options};
    p.Scene().CreateObject("early")->Add<BoxCollider>();
    // The frame builds the physics collider, which is what fixes the table; the load below must
    // come after it to be refused.
    p.Frame(0.02);
    std::string error;
    EXPECT_FALSE(p.LoadProjectSettings(error));
    EXPECT_NE(error.find("Project.json"), std::string::npos) << error;
    EXPECT_NE(error.find("load the project settings before creating any collider"), std::string::npos) << error;
}

TEST(PhysicsLayerTable, AColliderOnALayerOutsideTheTableIsRefusedUntilItsLayerIsValid) {
    Platform p{Platform::Options{}};  // the one-layer default table
    SceneObject* wall = p.Scene().CreateObject("wall");
    wall->SetPosition({0, 0, 3});
    wall->SetLayer(-1);  // what a name lookup gives when the settings were never loaded
    wall->Add<BoxCollider>();
    p.Frame(0.02);
    EXPECT_FALSE(p.Physics().Raycast({0, 0, 0}, {0, 0, 1}, 10)) << "not silently put on layer 0";
    EXPECT_EQ(p.Physics().World().ColliderCount(), 0);
    wall->SetLayer(0);
    p.Frame(0.02);
    EXPECT_TRUE(p.Physics().Raycast({0, 0, 0}, {0, 0, 1}, 10));
}

TEST(PhysicsLayerChange, ReachesPhysicsAtOnceWithoutAMove) {
    Platform p{Platform::Options{}};
    std::string error;
    ASSERT_TRUE(p.SetLayers(Table(), error)) << error;
    ZoneAndUnit scene(p);
    scene.unit->SetLayer(p.Layers().LayerOf("Friend"));
    p.Frame(0.02);
    ASSERT_EQ(scene.entries->enters, 0);
    scene.unit->SetLayer(p.Layers().LayerOf("Foe"));  // not moved
    p.Frame(0.02);
    EXPECT_EQ(scene.entries->enters, 1) << "the next step uses the new layer";

    // Queries see it too, before any step.
    const uint32_t friends = 1u << p.Layers().LayerOf("Friend");
    // The mask holds the Friend bit alone, so the zone at the same spot cannot appear in the
    // result, and the unit on Foe must not either.
    EXPECT_TRUE(p.Physics().OverlapSphere({0, 0, 0}, 0.1f, friends).empty());
    scene.unit->SetLayer(p.Layers().LayerOf("Friend"));
    EXPECT_EQ(p.Physics().OverlapSphere({0, 0, 0}, 0.1f, friends).size(), 1u);
}

}  // namespace
