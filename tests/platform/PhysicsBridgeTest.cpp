#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/physics/Body.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/core/Platform.h"
#include "platform/physics/PlatformPhysics.h"
#include "platform/physics/SphereCollider.h"

using namespace platform;

namespace {

// Counts the messages its object receives, by kind and phase.
class Counter : public Behaviour {
public:
    std::map<std::string, int> counts;
    void OnTriggerEnter(Collider&) override { ++counts["triggerEnter"]; }
    void OnTriggerStay(Collider&) override { ++counts["triggerStay"]; }
    void OnTriggerExit(Collider&) override { ++counts["triggerExit"]; }
    void OnCollisionEnter(const Collision&) override { ++counts["contactEnter"]; }
    void OnCollisionStay(const Collision&) override { ++counts["contactStay"]; }
    void OnCollisionExit(const Collision&) override { ++counts["contactExit"]; }
};

class PhysicsBridge : public ::testing::Test {
protected:
    void Steps(int n) {
        for (int i = 0; i < n; ++i) platform.Frame(0.02);
    }
    SceneObject* Ground() {
        SceneObject* g = scene.CreateObject("ground");
        g->SetPosition({0, -0.5f, 0});
        g->Add<BoxCollider>()->size = {100, 1, 100};
        return g;
    }
    // A kinematic walker with its detector trigger on a child object, as the commander has.
    SceneObject* Walker(glm::vec3 at) {
        SceneObject* w = scene.CreateObject("walker");
        w->SetPosition(at);
        w->Add<Counter>();
        w->Add<CapsuleCollider>();
        w->Add<Body>()->SetKinematic(true);
        SceneObject* detector = scene.CreateObject("detector", w);
        detector->Add<Counter>();
        auto* sphere = detector->Add<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 1.5f;
        return w;
    }
    SceneObject* Zone(glm::vec3 at) {
        SceneObject* z = scene.CreateObject("zone");
        z->SetPosition(at);
        z->Add<Counter>();
        auto* box = z->Add<BoxCollider>();
        box->isTrigger = true;
        box->size = {2, 2, 2};
        return z;
    }

    Platform platform{Platform::Options{}};
    PlatformScene& scene = platform.Scene();
};

TEST_F(PhysicsBridge, DynamicBoxesLandAndRestOnTheGround) {
    Ground();
    SceneObject* box = scene.CreateObject("box");
    box->SetPosition({0, 3, 0});
    box->Add<BoxCollider>();
    Body* body = box->Add<Body>();
    body->SetVelocity({0, 4, 0});
    Counter* counter = box->Add<Counter>();
    Steps(200);
    EXPECT_NEAR(box->Position().y, 0.5f, 0.05f) << "written back from the simulation";
    EXPECT_EQ(counter->counts["contactEnter"], 1);
    EXPECT_GT(counter->counts["contactStay"], 50);
}

TEST_F(PhysicsBridge, AChildTriggerReportsToItsObjectAndToTheBodyObject) {
    SceneObject* walker = Walker({-5, 1, 0});
    SceneObject* zone = Zone({0, 1, 0});
    Steps(2);
    EXPECT_EQ(zone->Get<Counter>()->counts["triggerEnter"], 0);
    walker->SetPosition({0, 1, 0});  // moved by code: written before the next step
    Steps(3);
    Counter* detector = walker->Find("detector")->Get<Counter>();
    EXPECT_EQ(zone->Get<Counter>()->counts["triggerEnter"], 2) << "the capsule and the detector both enter";
    EXPECT_EQ(detector->counts["triggerEnter"], 1);
    EXPECT_EQ(walker->Get<Counter>()->counts["triggerEnter"], 2) << "its own capsule plus the child's detector";
    EXPECT_EQ(detector->counts["triggerStay"], 3) << "stay every step, the enter step included";
    walker->SetPosition({10, 1, 0});
    Steps(2);
    EXPECT_EQ(detector->counts["triggerExit"], 1);
}

TEST_F(PhysicsBridge, DeactivationSendsNoExitAndReenablingEntersAgain) {
    SceneObject* walker = Walker({0, 1, 0});
    SceneObject* zone = Zone({0, 1, 0});
    Steps(2);
    Counter* z = zone->Get<Counter>();
    ASSERT_EQ(z->counts["triggerEnter"], 2);
    walker->SetActive(false);
    Steps(2);
    EXPECT_EQ(z->counts["triggerExit"], 0);
    walker->SetActive(true);
    Steps(2);
    EXPECT_EQ(z->counts["triggerEnter"], 4) << "back while overlapping: a new enter";
    zone->Get<BoxCollider>()->SetEnabled(false);
    Steps(1);
    zone->Get<BoxCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(z->counts["triggerExit"], 0);
    EXPECT_EQ(z->counts["triggerEnter"], 6);
}

TEST_F(PhysicsBridge, DestroyingInsideAMessageIsSafe) {
    class Destroyer : public Behaviour {
    public:
        void OnTriggerEnter(Collider& other) override { Scene().Destroy(&other.Object()); }
    };
    SceneObject* zone = Zone({0, 1, 0});
    zone->Add<Destroyer>();
    Ref<SceneObject> walker(Walker({0, 1, 0}));
    Steps(3);
    EXPECT_FALSE(walker);
    EXPECT_EQ(zone->Get<Counter>()->counts["triggerExit"], 0);
}

TEST_F(PhysicsBridge, AGrowingSphereMeetsEachUnitOnce) {
    SceneObject* blast = scene.CreateObject("blast");
    blast->Add<Counter>();
    auto* sphere = blast->Add<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.1f;
    blast->Add<Body>()->SetKinematic(true);
    for (int i = 0; i < 6; ++i) {
        SceneObject* unit = scene.CreateObject("unit");
        unit->SetPosition({1.0f + i, 0, 0});
        unit->Add<CapsuleCollider>()->radius = 0.3f;
    }
    for (int step = 0; step < 40; ++step) {
        sphere->SetRadius(0.1f + step * 0.2f);
        Steps(1);
    }
    EXPECT_EQ(blast->Get<Counter>()->counts["triggerEnter"], 6);
}

TEST_F(PhysicsBridge, RaycastFindsTheNearestCollider) {
    Ground();
    SceneObject* box = scene.CreateObject("target");
    box->SetPosition({0, 1, 5});
    box->Add<BoxCollider>();
    Steps(1);
    const auto hit = platform.Physics().Raycast({0, 1, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->Object(), box);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3);
}

}  // namespace
