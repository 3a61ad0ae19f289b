/*
 * Exercises ObjPool together with the platform pool behind it, checking the descriptors on one
 * side and the instance counts on the other. Templates are built in code and given to a pool
 * object, which sets the static instance when it wakes and registers its editor list in the start
 * step. That step runs in the first Frame, so a test that spawns from the editor list has to run
 * one beforehand. Culling and the effects of destroying objects are likewise checked after further
 * frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataWorld.h"
#include "data/ObjPool.h"
#include "platform/services/PlatformPool.h"
#include "platform/core/Template.h"

namespace {

class ObjPoolTest : public DataWorld {
protected:
    // A template built in code: held inactive outside the scenes, like a loaded one.
    const platform::Template* MakeTemplate(const std::string& name) {
        platform::SceneObject* root = Scene().CreateDetached(name);
        // A position other than the origin lets the spawn tests tell whether local or world
        // placement was kept.
        root->SetLocalPosition({1, 2, 3});
        Scene().CreateDetached("Child", root);
        // Holding the templates by pointer keeps the returned addresses valid when the vector
        // grows.
        templates.push_back(std::make_unique<platform::Template>("Prefabs/Test/" + name, root));
        return templates.back().get();
    }
    ObjPool* MakePool(const std::vector<const platform::Template*>& editorList) {
        platform::SceneObject* o = Scene().CreateObject("ObjPool");
        // The object is switched off before the component is added, so the pool does not wake
        // until its list is filled. Switching it on afterwards runs the wake step.
        o->SetActive(false);
        ObjPool* pool = o->Add<ObjPool>();
        pool->objTra_List = editorList;
        o->SetActive(true);
        return pool;
    }
    platform::PlatformPool& Engine() { return World().Pool(); }

    // Owns the templates; the pools see raw pointers. As a member of the derived class it is
    // destroyed before the fixture's destructor resets the world, so the platform still exists
    // when the templates go.
    std::vector<std::unique_ptr<platform::Template>> templates;
};

// The settings expected for registered templates, whether they come from the editor list or from
// OnAddPool. The culling test below relies on the last four: keep 5, wait 2 seconds, remove 5 per
// pass.
void ExpectTableSettings(const platform::PoolOptions& o) {
    EXPECT_EQ(o.preloadAmount, 1);
    EXPECT_FALSE(o.limitInstances);
    EXPECT_FALSE(o.limitFIFO);
    EXPECT_EQ(o.limitAmount, 50);
    EXPECT_TRUE(o.cullDespawned);
    EXPECT_EQ(o.cullAbove, 5);
    EXPECT_EQ(o.cullDelay, 2);
    EXPECT_EQ(o.cullMaxPerPass, 5);
}

TEST_F(ObjPoolTest, EditorListSkipsEmptyEntriesAndRegistersEachTemplateOnStart) {
    const platform::Template* a = MakeTemplate("Gold_1");
    const platform::Template* b = MakeTemplate("Gold_2");
    ObjPool* pool = MakePool({a, nullptr, b});
    EXPECT_EQ(ObjPool::instance, pool);
    EXPECT_EQ(pool->Object().SceneId(), platform::PlatformScene::kKeptScene) << "survives level loads";
    EXPECT_TRUE(pool->Descriptors().empty()) << "registration is the start step's";
    Frame();
    ASSERT_EQ(pool->Descriptors().size(), 2u);
    EXPECT_EQ(pool->Descriptors()[0]->prefab, a);
    EXPECT_EQ(pool->Descriptors()[1]->prefab, b);
    for (const auto& d : pool->Descriptors()) {
        ExpectTableSettings(*d);
        EXPECT_TRUE(Engine().HasOptions(d.get())) << "the same descriptor is handed to the platform pool";
    }
    EXPECT_EQ(Engine().OptionsList().size(), 2u);
    EXPECT_TRUE(Engine().HasPool("Gold_1"));
    EXPECT_TRUE(Engine().HasPool("Gold_2"));
    EXPECT_EQ(Engine().FreeCount("Gold_1"), 1) << "one preloaded instance";
}

TEST_F(ObjPoolTest, RegisteringTwiceKeepsOneEntryAndOnePool) {
    ObjPool* pool = MakePool({});
    Frame();
    const platform::Template* bullet = MakeTemplate("Bullet_1");
    pool->OnAddPool(bullet);
    pool->OnAddPool(bullet);
    pool->OnAddPool(nullptr);
    EXPECT_EQ(pool->objTra_List.size(), 1u);
    EXPECT_EQ(pool->Descriptors().size(), 1u);
    EXPECT_EQ(Engine().OptionsList().size(), 1u);
    EXPECT_EQ(Engine().TotalCount("Bullet_1"), 1);

    // The arguments differ from the stored settings on purpose: a repeated registration must
    // neither add an entry nor overwrite the settings of the first.
    pool->RegisterPool(pool->Descriptors()[0], 9, true, true, 1, false, 0, 0, 0);
    EXPECT_EQ(Engine().OptionsList().size(), 1u) << "the very same descriptor is not registered again";
    ExpectTableSettings(*pool->Descriptors()[0]);
}

TEST_F(ObjPoolTest, RunTimeRegistrationBeforeStartGetsNoSecondDescriptor) {
    const platform::Template* gold = MakeTemplate("Gold_1");
    ObjPool* pool = MakePool({gold});
    // Effect_1 is missing from the editor list while Gold_1 is on it, so the start step meets both
    // a template added at run time and one of its own that is already registered.
    const platform::Template* effect = MakeTemplate("Effect_1");
    pool->OnAddPool(effect);  // another behaviour's start ran first
    pool->OnAddPool(gold);
    Frame();
    EXPECT_EQ(pool->objTra_List.size(), 2u);
    EXPECT_EQ(pool->Descriptors().size(), 2u);
    EXPECT_EQ(Engine().OptionsList().size(), 2u);
    pool->OnPoolInit();
    EXPECT_EQ(Engine().OptionsList().size(), 2u) << "init is idempotent";
}

TEST_F(ObjPoolTest, EverySpawnFormReturnsAnActiveInstance) {
    const platform::Template* gold = MakeTemplate("Gold_1");
    ObjPool* pool = MakePool({gold});
    Frame();
    platform::SceneObject* anchor = Scene().CreateObject("GoldAnchor");
    anchor->SetLocalPosition({10, 0, 0});

    // The three forms look the template up by list index, by name and by pointer.
    std::vector<platform::SceneObject*> plain = {pool->GetPoolObj(0), pool->GetPoolObj(std::string("Gold_1")),
                                                 pool->GetPoolObj(gold)};
    for (platform::SceneObject* o : plain) {
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->ActiveInHierarchy());
        EXPECT_EQ(o->Name(), "Gold_1");
        EXPECT_NE(o->Parent(), anchor);
    }
    std::vector<platform::SceneObject*> parented = {pool->GetPoolObj(0, anchor, false),
                                                    pool->GetPoolObj("Gold_1", anchor, false),
                                                    pool->GetPoolObj(gold, anchor, false)};
    for (platform::SceneObject* o : parented) {
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->ActiveInHierarchy());
        EXPECT_EQ(o->Parent(), anchor);
        // The anchor stands at x = 10, so a local position of (1, 2, 3) means the piece moved
        // along with its new parent.
        EXPECT_EQ(o->LocalPosition(), glm::vec3(1, 2, 3)) << "local placement kept";
    }
    // Three unparented and three parented pieces are out; the preloaded one is among them, not
    // extra.
    EXPECT_EQ(Engine().LiveCount("Gold_1"), 6);

    // With true the piece stays where it was in the world, so relative to the anchor its x becomes
    // -9.
    platform::SceneObject* world = pool->GetPoolObj(gold, anchor, true);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->Position(), glm::vec3(1, 2, 3)) << "world placement kept";

    EXPECT_EQ(pool->GetPoolObj(5), nullptr) << "an index past the list";
    EXPECT_EQ(pool->GetPoolObj(-1, anchor, false), nullptr);
    EXPECT_EQ(pool->GetPoolObj(std::string("Unknown")), nullptr);
    EXPECT_EQ(pool->GetPoolObj(static_cast<const platform::Template*>(nullptr)), nullptr);
}

TEST_F(ObjPoolTest, DespawnedInstancesAreReused) {
    const platform::Template* gold = MakeTemplate("Gold_1");
    ObjPool* pool = MakePool({gold});
    Frame();
    platform::SceneObject* anchor = Scene().CreateObject("GoldAnchor");
    platform::SceneObject* first = pool->GetPoolObj(gold, anchor, false);
    platform::SceneObject* second = pool->GetPoolObj(gold, anchor, false);
    pool->OnDespawn(first);
    EXPECT_FALSE(first->ActiveSelf());
    // Only the first piece has been returned while the second is still out, so a reuse can only
    // yield the first.
    EXPECT_EQ(pool->GetPoolObj(gold), first) << "a returned instance is handed out again";
    pool->OnDespawn(platform::Ref<platform::SceneObject>(second));
    EXPECT_FALSE(second->ActiveSelf());
    // Takes another piece out so that OnDespawnAll has live ones to return.
    pool->GetPoolObj(gold);
    pool->OnDespawnAll();
    EXPECT_EQ(Engine().LiveCount("Gold_1"), 0);
    // Returned pieces still count towards the total. Destroying one lowers it, which is checked
    // after a frame has passed.
    const int total = Engine().TotalCount("Gold_1");
    pool->OnDestroyObj(first);
    Frame();
    EXPECT_EQ(Engine().TotalCount("Gold_1"), total - 1);
}

// The game's pools cull returned pieces every two seconds, five at most per pass, down to five
// kept: a burst of drops does not keep its instances for the rest of the run.
TEST_F(ObjPoolTest, ReturnedPiecesAreCulledInPassesDownToFiveAndPiecesInUseStay) {
    const platform::Template* gold = MakeTemplate("Gold_1");
    ObjPool* pool = MakePool({gold});
    Frame();
    std::vector<platform::SceneObject*> burst;
    for (int i = 0; i < 14; ++i) burst.push_back(pool->GetPoolObj(gold));
    // Starting at 2 returns 12 of the 14 pieces and leaves two in use.
    for (size_t i = 2; i < burst.size(); ++i) pool->OnDespawn(burst[i]);
    // An inactive piece that was not returned must not be taken for a free one, so culling cannot
    // go by the active flag alone.
    burst[0]->SetActive(false);  // picked up and carried: still in use
    ASSERT_EQ(Engine().FreeCount("Gold_1"), 12);
    auto seconds = [this](double s) {
        // Adding 0.5 rounds to the nearest frame, so 1.9 seconds is 114 frames even if the product
        // falls just below. The next 0.2 seconds add 12, which carries the clock past the
        // two-second mark at 120.
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) Frame();
    };
    seconds(1.9);
    EXPECT_EQ(Engine().FreeCount("Gold_1"), 12) << "not before two seconds";
    seconds(0.2);
    EXPECT_EQ(Engine().FreeCount("Gold_1"), 7) << "five in the first pass";
    seconds(2.0);
    // A full pass would leave 7 - 5 = 2, so this one has to stop after removing two.
    EXPECT_EQ(Engine().FreeCount("Gold_1"), 5) << "then only down to five";
    seconds(6.0);
    EXPECT_EQ(Engine().FreeCount("Gold_1"), 5);
    EXPECT_EQ(Engine().LiveCount("Gold_1"), 2) << "the carried and the lying piece are never culled";
    EXPECT_EQ(pool->GetPoolObj(gold)->Name(), "Gold_1") << "a culled pool still spawns";
}

// The instance static follows the live pool: destroying it clears the static, destroying a
// stale one (a second start scene's pool, say) leaves the live one reachable.
TEST_F(ObjPoolTest, DestroyingAPoolClearsTheInstanceOnlyIfItIsTheLiveOne) {
    struct Case {
        const char* name;
        bool destroyLive;
    };
    for (const Case& c : {Case{"TheLivePool", true}, Case{"AStalePool", false}}) {
        SCOPED_TRACE(c.name);
        // The order matters: the pool made second wakes last and takes over the static from the
        // first.
        ObjPool* stale = MakePool({});
        ObjPool* live = MakePool({});
        ASSERT_EQ(ObjPool::instance, live) << "the latest to wake is the instance";
        Scene().Destroy(&(c.destroyLive ? live : stale)->Object());
        Frame();
        EXPECT_EQ(ObjPool::instance, c.destroyLive ? nullptr : live);
        // Removing the other pool must end with no instance in both cases: a stale pool has
        // nothing left to clear, a live one clears itself. The next round then starts from an
        // empty static.
        Scene().Destroy(&(c.destroyLive ? stale : live)->Object());
        Frame();
        EXPECT_EQ(ObjPool::instance, nullptr);
    }
}

}  // namespace
