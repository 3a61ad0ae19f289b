/*
 * Runs barrage strikes through their timed phases and checks when the sphere grows and hurts,
 * where shells appear, and what is left once a strike ends. MakeStrike writes the templates, loads
 * them and initialises the strike; the tests then step time and read the strike, the shells under
 * bulletAnchor and the hits noted by dummy units. With the default values the start comes 1 s
 * after Init, sphere and first shell 0.5 s later, and the end 2 s after the start. A strike
 * removes itself, so tests that outlast it hold a Ref, which turns false when it is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "game/MM_CameraMove.h"
#include "platform/physics/SphereCollider.h"
#include "units/MM_PointAttack.h"
#include "units/MM_PointAttack_Item.h"
#include "WeaponWorld.h"

// The barrage on a small world: a strike template whose values are the defaults of the
// strike itself unless a test says otherwise, a falling-shell template, 0.02 s frames.
class BarrageTest : public WeaponWorld {
protected:
    // Tests fill the first three fields by position, as in Setup{false, -5, 5}, so their order
    // must not change.
    struct Setup {
        bool isRandom = true;
        float scopeMin = -5, scopeMax = 5;
        bool isCameraMove = false;
        float shellSpeed = 2;
        glm::vec3 endNode{0, 0, 0};
    };

    MM_PointAttack* MakeStrike(const Setup& s, glm::vec3 at, int side = 0) {
        Write("Prefabs/Test/BarrageShell.json", R"({"name": "BarrageShell", "layer": "PlayerBullet", "components": [
            {"type": "Body", "isKinematic": true, "useGravity": false},
            {"type": "SphereCollider", "isTrigger": true, "radius": 0.2},
            {"type": "MM_PointAttack_Item", "impactParticle": "Prefabs/Test/Impact"}]})");
        // The names with "@" match the children declared at the end of the template. Start sits 10
        // above the strike and End at endNode, so the default line is a vertical fall of 10 units.
        const std::string json = std::string(R"({"name": "Barrage", "components": [
            {"type": "Body", "isKinematic": true, "useGravity": false},
            {"type": "MM_PointAttack", "m_Bullet_Prefab": "Prefabs/Test/BarrageShell",
             "m_CreateStartPos_Tra": "@Start", "m_CreateEndPos_Tra": "@End", "m_Collider_obj": "@Sphere",
             "muzzleParticle": "Prefabs/Test/Flash", "isRandom": )") +
                                 (s.isRandom ? "true" : "false") + R"(, "createScope": [)" +
                                 std::to_string(s.scopeMin) + ", " + std::to_string(s.scopeMax) +
                                 R"(], "isCameraMove": )" + (s.isCameraMove ? "true" : "false") +
                                 R"(, "moveSpeed": )" + std::to_string(s.shellSpeed) + R"(}],
            "children": [{"name": "Start", "position": [0, 10, 0]},
                         {"name": "End", "position": [)" +
                                 std::to_string(s.endNode.x) + ", " + std::to_string(s.endNode.y) + ", " +
                                 std::to_string(s.endNode.z) + R"(]},
                         {"name": "Sphere", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]}]})";
        // Templates are cached by path: each variant gets its own file.
        const std::string path = "Prefabs/Test/Barrage_" + std::to_string(++variants);
        // The counter is raised before use, so the first strike of a test reads Barrage_1.json.
        // Reusing a name would return the cached template and ignore the new Setup.
        Write(path + ".json", json);
        const platform::Template* t = LoadTemplate(path);
        platform::SceneObject* o = Scene().Instantiate(*t, bulletAnchor);
        MM_PointAttack* strike = o->Get<MM_PointAttack>();
        BulletData row;
        row.physicalATK = 90;
        row.speed = 25;
        // The first point lies 6 above and 2 behind the target, so a strike placed there and not
        // on the target itself would fail the position check in the first test.
        strike->Init(at + glm::vec3(0, 6, -2), at, row, 10, side);
        return strike;
    }
    int variants = 0;
    // The strike hangs under the same anchor, hence the selection by component. The pointers hold
    // only while the shells live, so the list is fetched again after stepping.
    std::vector<MM_PointAttack_Item*> Shells() { return InAnchor<MM_PointAttack_Item>(bulletAnchor); }
    // Steps until the strike has started; the seconds that took.
    double UntilStarted(platform::Ref<MM_PointAttack> strike) {
        int n = 0;
        // The Ref ends the loop if the strike is destroyed while waiting, and the cap of 500
        // steps, 10 s at 0.02 s each, ends it if the strike never starts.
        while (strike && strike->State() != BulletState::Move && n < 500) {
            Steps(1);
            ++n;
        }
        return n * kStep;
    }
};

TEST_F(BarrageTest, DefaultTimingsDelayThenSphereThenEnd) {
    platform::Ref<MM_PointAttack> strike = MakeStrike(Setup{}, glm::vec3(0));
    EXPECT_EQ(strike->Object().Position(), glm::vec3(0));  // placed on the target point itself

    // Nothing for the delay of 1 s: no start effect, no shells, no sphere.
    Seconds(0.9);
    EXPECT_EQ(strike->State(), BulletState::Start);
    EXPECT_EQ(strike->MuzzleParticleObj(), nullptr);
    EXPECT_FALSE(strike->IsCreate());
    const double started = 0.9 + UntilStarted(strike);
    EXPECT_NEAR(started, 1.0, 0.05);
    ASSERT_NE(strike->MuzzleParticleObj(), nullptr);
    EXPECT_NEAR(strike->MuzzleParticleObj()->Position().y, 0.1f, 1e-4f);

    // The sphere is a child of the strike, so this pointer may be used only until the strike ends.
    platform::SceneObject* sphere = strike->m_Collider_obj.Get();
    Seconds(0.44);
    EXPECT_FALSE(sphere->ActiveSelf()) << "the sphere waits colliderTime after the start";
    EXPECT_TRUE(Shells().empty()) << "the first shell falls createInterval after the start";
    Seconds(0.1);  // ~0.54 s after the start
    EXPECT_TRUE(sphere->ActiveSelf());
    EXPECT_EQ(Shells().size(), 1u);
    // The sphere came on about 0.04 s ago. Growing from 1 at 10 a second it has reached roughly
    // 1.4, strictly between the two bounds.
    EXPECT_GT(strike->ColliderScale(), 1.0f);
    EXPECT_LT(strike->ColliderScale(), 2.0f);
    Seconds(0.1);  // grown for more than 0.1 s at 10 a second: full and held
    EXPECT_FLOAT_EQ(strike->ColliderScale(), 2.0f);
    // The scale is written into the collider's radius, replacing the 0.3 from the template.
    EXPECT_FLOAT_EQ(sphere->Get<platform::SphereCollider>()->radius, 2.0f);

    Seconds(0.6);  // ~1.24 s after the start
    // Shells fall 0.5 s and 1.0 s after the start, and the third is due at 1.5 s, so the count at
    // 1.24 s is 2.
    EXPECT_EQ(strike->CurCreateNum(), 2);
    Seconds(0.68);  // ~1.92 s
    ASSERT_TRUE(strike);
    EXPECT_FALSE(strike->Object().IsDestroying());
    Seconds(0.14);  // past 2 s after the start
    EXPECT_FALSE(strike) << "the strike ends lifeTime after its start";
    // At the default speed of 2, a fall of 10 units takes 5 s, so none of the shells has landed
    // yet. That also means no impact effect is in the anchor counted next.
    EXPECT_GE(Shells().size(), 3u) << "shells already dropped keep falling";
    EXPECT_EQ(LiveChildren(effectAnchor), 0) << "the start effect goes with the strike";
}

TEST_F(BarrageTest, ShellsFollowTheFallLineShiftedWithinTheScope) {
    struct Case {
        const char* name;
        Setup setup;
        bool spread;
    };
    const Case cases[] = {
        {"fixed line", Setup{false, -5, 5}, false},
        {"scatter -5..5", Setup{true, -5, 5}, true},
        {"scatter 1..2", Setup{true, 1, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The strike and shells of the previous case are cleared and given a step to go, or their
        // shells would be counted for this case.
        for (platform::SceneObject* o : bulletAnchor->Children()) Scene().Destroy(o);
        Steps(1);
        // A target away from the origin tells an offset from the target apart from a plain world
        // position.
        const glm::vec3 target(3, 0, 7);
        MakeStrike(c.setup, target);
        std::vector<glm::vec3> starts, ends;
        std::vector<MM_PointAttack_Item*> seen;
        // Each shell's place is read the frame it appears, before it has moved much.
        for (int i = 0; i < 200; ++i) {
            // The 200 steps cover 4 s, more than the 1 s delay and 2 s life together. With a fall
            // of 5 s no shell is destroyed in that time, so the pointers in seen stay distinct and
            // no shell is mistaken for an earlier one.
            Steps(1);
            for (MM_PointAttack_Item* shell : Shells()) {
                if (std::find(seen.begin(), seen.end(), shell) != seen.end()) continue;
                seen.push_back(shell);
                ends.push_back(shell->EndPos());
                starts.push_back(shell->Object().Position());
                // Falling straight down its own line towards its aim point.
                EXPECT_LT(glm::distance(glm::normalize(shell->Object().Forward()), glm::vec3(0, -1, 0)), 1e-3f);
            }
        }
        ASSERT_GE(ends.size(), 3u);
        for (size_t i = 0; i < ends.size(); ++i) {
            const glm::vec3 offset = ends[i] - target;
            EXPECT_NEAR(ends[i].y, 0.0f, 1e-4f) << "heights are not scattered";
            // Start and aim point must get the same offset; shifting only one of them would tilt
            // the line. The start is still above 9 because a shell falls just 0.04 per step.
            EXPECT_NEAR(starts[i].x, ends[i].x, 1e-3f) << "the whole line shifts";
            EXPECT_NEAR(starts[i].z, ends[i].z, 1e-3f);
            EXPECT_GT(starts[i].y, 9.0f);
            if (!c.spread) {
                EXPECT_NEAR(glm::length(offset), 0.0f, 1e-4f);
                continue;
            }
            // The scope is a range on x and on z, not a radius around the target: with 1..2 both
            // offsets lie between 1 and 2 and are never negative.
            EXPECT_GE(offset.x, c.setup.scopeMin - 1e-4f);
            EXPECT_LE(offset.x, c.setup.scopeMax + 1e-4f);
            EXPECT_GE(offset.z, c.setup.scopeMin - 1e-4f);
            EXPECT_LE(offset.z, c.setup.scopeMax + 1e-4f);
        }
        if (c.spread) {
            EXPECT_NE(ends[0], ends[1]) << "scattered shells land apart";
        }
    }
}

TEST_F(BarrageTest, TheSphereHurtsOncePerEntryAndShellsHurtNobody) {
    HitDummy* atCentre = Unit(glm::vec3(0, 0, 0));
    // At 1.6 this unit is outside the sphere's first radius of 1 and inside the full radius of 2,
    // so its hit depends on the growth.
    HitDummy* nearEdge = Unit(glm::vec3(1.6f, 0, 0));  // reached only once the sphere has grown
    HitDummy* outside = Unit(glm::vec3(3.5f, 0, 0));
    // Shells fall onto this one, far from the sphere: they burst on it and hurt nothing.
    HitDummy* underShells = Unit(glm::vec3(0, 0, 8));
    Setup s{false, -5, 5};
    s.shellSpeed = 20;
    // The aim point moves 8 away from the centre, far beyond the sphere's reach of 2, so a hit on
    // the unit there could only come from a shell.
    s.endNode = glm::vec3(0, 0, 8);
    platform::Ref<MM_PointAttack> strike = MakeStrike(s, glm::vec3(0));

    // The sphere switches on at 1 s + 0.5 s = 1.5 s, so nothing may be hit yet at 1.45 s. At 1.75
    // s it has long been full.
    Seconds(1.45);
    EXPECT_TRUE(atCentre->hits.empty()) << "no damage before the sphere switches on";
    Seconds(0.3);
    EXPECT_EQ(atCentre->hits, std::vector<float>{90.0f}) << "a unit already inside takes the hit once";
    EXPECT_EQ(nearEdge->hits, std::vector<float>{90.0f});
    EXPECT_TRUE(outside->hits.empty());

    // Out and back in: hurt again.
    atCentre->Object().SetPosition(glm::vec3(6, 1, 0));
    Steps(2);
    atCentre->Object().SetPosition(glm::vec3(0, 1, 0));
    Steps(2);
    EXPECT_EQ(atCentre->hits.size(), 2u);

    Seconds(2);
    EXPECT_FALSE(strike);
    EXPECT_TRUE(underShells->hits.empty()) << "falling shells do no damage";
    EXPECT_TRUE(Shells().empty()) << "every shell burst on the unit under its line";
    EXPECT_TRUE(outside->hits.empty());
}

TEST_F(BarrageTest, AShellOverOpenGroundBurstsAtItsAimPoint) {
    Setup s{false, -5, 5};
    s.shellSpeed = 10;
    MakeStrike(s, glm::vec3(0));
    // The first shell falls at 1.5 s and the second at 2.0 s, so exactly one is in the air now.
    Seconds(1.52);
    ASSERT_EQ(Shells().size(), 1u);
    Seconds(0.9);  // 10 units at 10 a second, with nothing to hit on the way
    for (MM_PointAttack_Item* shell : Shells()) EXPECT_GT(shell->Object().Position().y, -0.05f);
    EXPECT_GE(LiveChildren(effectAnchor), 1) << "it burst with its impact effect";
}

TEST_F(BarrageTest, CameraShowOnlyWhenTheStrikeAsksForIt) {
    // The camera has to exist before the strike is made, because the request is checked right
    // after MakeStrike, without a step in between.
    platform::SceneObject* rig = Scene().CreateObject("CameraRig");
    MM_CameraMove* camera = rig->Add<MM_CameraMove>();
    for (const bool ask : {false, true}) {
        SCOPED_TRACE(ask ? "isCameraMove" : "no camera");
        // Both rounds share one camera, so its path and flag are reset to keep one round from
        // showing in the next.
        camera->movePosList.clear();
        camera->isMove = false;
        Setup s;
        s.isCameraMove = ask;
        MakeStrike(s, glm::vec3(2, 0, 9));
        EXPECT_EQ(camera->isMove, ask);
        EXPECT_EQ(camera->movePosList.size(), ask ? 1u : 0u);
        if (ask) {
            EXPECT_EQ(camera->movePosList[0], glm::vec3(2, 0, 9));
            EXPECT_FLOAT_EQ(camera->stayTime, 1.0f);  // half the lifetime
            EXPECT_FLOAT_EQ(camera->curSpeed, 60.0f);
        }
    }
}

TEST_F(BarrageTest, RemovedBeforeItsDelayItNeverStarts) {
    platform::Ref<MM_PointAttack> strike = MakeStrike(Setup{}, glm::vec3(0));
    // This unit stands at the centre, so it would be hit if the sphere ever came on.
    HitDummy* unit = Unit(glm::vec3(0));
    Seconds(0.5);
    Scene().Destroy(&strike->Object());
    // Removed at half of the 1 s delay, the strike must leave no pending timer behind. Three more
    // seconds would cover its whole delay and life.
    Seconds(3);
    EXPECT_FALSE(strike);
    EXPECT_TRUE(Shells().empty());
    EXPECT_TRUE(unit->hits.empty());
    EXPECT_EQ(LiveChildren(effectAnchor), 0) << "no start effect was shown";
}
