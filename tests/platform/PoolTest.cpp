/*
 * Checks how the pool hands out, takes back, limits and culls instances of a template. The fixture
 * builds a template and registers its pool, then the tests spawn and despawn by name and compare
 * the live, free and total counts. An instance counts as in use from spawn until it is despawned
 * or destroyed, whatever its active flag says. Culling depends on time, so those tests advance it
 * by running frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Platform.h"
#include "platform/core/Template.h"
#include "platform/services/PlatformPool.h"

using namespace platform;

namespace {

class PoolFixture : public ::testing::Test {
protected:
    // One pool of a small code-built template with the given settings.
    void MakePool(PoolOptions settings, const std::string& name = "Gold", const std::string& folder = "Prefabs/") {
        SceneObject* root = p.Scene().CreateDetached(name);
        p.Scene().CreateDetached("Shine", root);
        prefab = std::make_unique<Template>(folder + name, root);
        // The options hold only a raw pointer to the template, so earlier templates are kept here
        // when a second call replaces the prefab member.
        prefabs.push_back(prefab);
        settings.prefab = prefab.get();
        options = std::make_shared<PoolOptions>(settings);
        // The options are registered first, then the pool is created from that same shared object.
        pool.AddOptions(options);
        pool.CreatePool(*options);
    }
    // Runs frames of 0.1 s until the time is covered, rounding up: 1.05 gives 11 frames, or 1.1 s.
    // Zero or a negative time runs none.
    void Seconds(float s) {
        for (float t = 0; t < s; t += 0.1f) p.Frame(0.1);
    }

    // Declared before the pool reference, which is bound to it during construction.
    Platform p{Platform::Options{}};
    PlatformPool& pool = p.Pool();
    std::shared_ptr<Template> prefab;
    std::vector<std::shared_ptr<Template>> prefabs;
    std::shared_ptr<PoolOptions> options;
};

TEST_F(PoolFixture, ADeactivatedInstanceStaysInUseUntilItIsReturned) {
    MakePool({});
    SceneObject* carried = pool.Spawn("Gold");
    ASSERT_NE(carried, nullptr);
    carried->SetActive(false);  // stacked on the commander: hidden, still his
    // A set, so a size of six also proves that the six spawns gave six different instances.
    std::set<SceneObject*> handedOut;
    for (int i = 0; i < 6; ++i) handedOut.insert(pool.Spawn("Gold"));
    EXPECT_EQ(handedOut.count(carried), 0u) << "a carried piece is never handed out as a new drop";
    EXPECT_EQ(handedOut.size(), 6u);
    // The hidden instance plus the six new ones.
    EXPECT_EQ(pool.LiveCount("Gold"), 7);
    EXPECT_EQ(pool.FreeCount("Gold"), 0);

    pool.Despawn(carried);
    EXPECT_EQ(pool.FreeCount("Gold"), 1);
    EXPECT_EQ(pool.Spawn("Gold"), carried) << "once returned it is reused";
    EXPECT_TRUE(carried->ActiveSelf());
    EXPECT_EQ(carried->Parent(), pool.Spawn("Gold")->Parent()) << "handed out from the pool's holder";
}

TEST_F(PoolFixture, ReturnedAndPreloadedInstancesAreReusedBeforeNewOnesAreMade) {
    PoolOptions settings;
    settings.preloadAmount = 2;
    MakePool(settings);
    EXPECT_EQ(pool.FreeCount("Gold"), 2);
    SceneObject* a = pool.Spawn("Gold");
    SceneObject* b = pool.Spawn("Gold");
    EXPECT_EQ(pool.TotalCount("Gold"), 2) << "the preloaded two are used first";
    SceneObject* parent = p.Scene().CreateObject("zone");
    // Moved to another parent and position, so the checks after the next spawn show that neither
    // survives a return.
    a->SetParent(parent, false);
    a->SetLocalPosition({9, 9, 9});
    pool.Despawn(a);
    EXPECT_FALSE(a->ActiveSelf());
    SceneObject* again = pool.Spawn("Gold");
    EXPECT_EQ(again, a);
    EXPECT_NE(again->Parent(), parent) << "back under the holder";
    EXPECT_EQ(again->LocalPosition(), prefab->Root()->LocalPosition()) << "placed as the template's root";
    pool.Despawn(b);
    pool.Despawn(b);  // twice: still one free instance
    EXPECT_EQ(pool.FreeCount("Gold"), 1);
    // One instance is still out and one is already free, so this ends with two free, not three.
    pool.DespawnAll();
    EXPECT_EQ(pool.FreeCount("Gold"), 2);
    EXPECT_EQ(pool.LiveCount("Gold"), 0);
}

TEST_F(PoolFixture, LimitsCountInstancesInUseAndFirstInFirstOutTakesTheOldest) {
    struct Case {
        const char* name;
        bool fifo;
    };
    for (const Case& c : {Case{"Refusing", false}, Case{"FirstInFirstOut", true}}) {
        SCOPED_TRACE(c.name);
        PoolOptions settings;
        settings.preloadAmount = 0;
        settings.limitInstances = true;
        settings.limitFIFO = c.fifo;
        settings.limitAmount = 2;
        // Each case needs its own name, since templates with the same name share one pool and the
        // second case would get the first one's limits.
        MakePool(settings, c.name);
        SceneObject* first = pool.Spawn(c.name);
        SceneObject* second = pool.Spawn(c.name);
        first->SetActive(false);  // deactivated, not returned: still counts against the limit
        SceneObject* third = pool.Spawn(c.name);
        if (c.fifo) {
            EXPECT_EQ(third, first) << "the oldest is taken back";
            ASSERT_NE(third, nullptr);
            EXPECT_TRUE(third->ActiveSelf());
            // Taking back the first instance made it the newest, so the second is now the oldest
            // and goes next.
            EXPECT_EQ(pool.Spawn(c.name), second);
        } else {
            EXPECT_EQ(third, nullptr);
            // Returning one drops the count in use from 2 to 1, which makes room under the limit
            // again.
            pool.Despawn(second);
            EXPECT_EQ(pool.Spawn(c.name), second);
        }
        EXPECT_EQ(pool.TotalCount(c.name), 2);
        p.Scene().Destroy(first);
        p.Scene().Destroy(second);
        // A frame runs between the destruction and the count, so the pool has to have dropped both
        // by then.
        p.Frame(0.02);
        EXPECT_EQ(pool.TotalCount(c.name), 0) << "destroyed instances are forgotten";
    }
}

TEST_F(PoolFixture, CullingDestroysReturnedInstancesOnlyAboveTheThreshold) {
    PoolOptions settings;
    settings.preloadAmount = 0;
    // Culling is not switched on here, so the test relies on it being on by default. The threshold
    // applies to free instances, not the total: the test ends with 1 free and 2 in use.
    settings.cullAbove = 1;
    settings.cullDelay = 1;
    settings.cullMaxPerPass = 2;
    MakePool(settings);
    SceneObject* kept[2] = {pool.Spawn("Gold"), pool.Spawn("Gold")};
    for (int i = 0; i < 4; ++i) pool.Spawn("Gold");
    // Hidden before everything is returned: if the return skipped inactive instances, only 3 would
    // be free below instead of 4.
    kept[0]->SetActive(false);
    pool.DespawnAll();
    kept[0] = pool.Spawn("Gold");
    kept[1] = pool.Spawn("Gold");
    kept[0]->SetActive(false);  // in use though hidden: never culled
    // Six were made and returned, then two taken out again. The passes then go from 4 to 2, capped
    // at two, and from 2 to 1, stopped by the threshold.
    ASSERT_EQ(pool.FreeCount("Gold"), 4);
    Seconds(1.05f);
    EXPECT_EQ(pool.FreeCount("Gold"), 2) << "at most two per pass";
    Seconds(1.05f);
    EXPECT_EQ(pool.FreeCount("Gold"), 1) << "down to the threshold";
    // Long enough for further passes, which must find nothing above the threshold.
    Seconds(3);
    EXPECT_EQ(pool.FreeCount("Gold"), 1);
    EXPECT_EQ(pool.LiveCount("Gold"), 2) << "instances in use stay, active or not";
}

// Returns `n` spawned instances at once, so they are all free for culling.
void SpawnAndReturn(PlatformPool& pool, const std::string& name, int n) {
    std::vector<SceneObject*> out;
    // All are spawned before any is returned; returning each one straight away would hand out the
    // same instance again and leave one free instead of n.
    for (int i = 0; i < n; ++i) out.push_back(pool.Spawn(name));
    for (SceneObject* o : out) pool.Despawn(o);
}

TEST_F(PoolFixture, CullingWaitsForItsDelayAndCanBeSwitchedOff) {
    struct Case {
        const char* name;
        bool cull;
        int delay;
        float quiet;     // seconds after which nothing may be culled yet
        int freeAfter;   // free instances a little after the delay
    };
    // With a threshold of 3 and up to 10 per pass, a single pass takes 8 free instances down to 3.
    // Switched off, all 8 stay.
    const Case cases[] = {
        {"EveryTwoSeconds", true, 2, 1.8f, 3},
        {"EveryFourSeconds", true, 4, 3.8f, 3},
        {"Off", false, 1, 5.0f, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolOptions settings;
        settings.preloadAmount = 0;
        settings.cullDespawned = c.cull;
        settings.cullAbove = 3;
        settings.cullDelay = c.delay;
        settings.cullMaxPerPass = 10;
        MakePool(settings, c.name);
        SceneObject* held = pool.Spawn(c.name);  // the oldest, still in use when the others return
        held->SetActive(false);
        SpawnAndReturn(pool, c.name, 8);
        Seconds(c.quiet);
        EXPECT_EQ(pool.FreeCount(c.name), 8) << "no pass before the delay";
        // Moves just past the delay: for 2 and 1.8 this is 0.45 s more. For the switched-off case
        // the result is negative, so no frame runs and the 5 quiet seconds are the whole test.
        Seconds(static_cast<float>(c.delay) - c.quiet + 0.25f);
        EXPECT_EQ(pool.FreeCount(c.name), c.freeAfter);
        EXPECT_EQ(pool.LiveCount(c.name), 1) << "the oldest is in use: never culled";
        EXPECT_TRUE(pool.IsPooled(held));
    }
}

TEST_F(PoolFixture, TemplatesWithTheSameNameShareOnePool) {
    PoolOptions settings;
    settings.preloadAmount = 1;
    MakePool(settings, "Gold", "Prefabs/Base/");
    // Still valid after the second call replaces the prefab member, because the fixture's list
    // keeps the first template alive.
    const Template* first = prefab.get();
    MakePool(settings, "Gold", "Prefabs/Enemy/");  // another file, the same object name
    EXPECT_EQ(pool.TotalCount("Gold"), 1) << "the second preloads nothing: it has no pool of its own";
    SceneObject* a = pool.Spawn("Gold");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Parent()->ChildCount(), 1) << "no hidden second set of instances under the holder";
    // The single preloaded instance is already out, so the shared pool has to grow to two.
    SceneObject* b = pool.Spawn("Gold");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.LiveCount("Gold"), 2) << "both counted in the one pool";
    EXPECT_NE(a->Find("Shine"), nullptr);
    EXPECT_EQ(a->Name(), first->Root()->Name());
    pool.DespawnAll();
    EXPECT_EQ(pool.FreeCount("Gold"), 2);
}

}  // namespace
