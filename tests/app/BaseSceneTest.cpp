/*
 * Checks the base scenes by building them as plain object trees, and then checks the same stations
 * inside a running game. The BaseScenes cases go through WithScene, which builds a scene, hands
 * its roots to a callback and destroys them afterwards; Read copies what must outlive that into a
 * Base, so that two bases can be compared. Rect and Footprint turn colliders into top-down
 * rectangles for the clearance case. StationSchedule boots the game from a save for a chosen
 * campaign and commander level, waits until play has begun, and then looks at what is visible.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppBehaviours.h"
#include "app/ShippedContent.h"
#include "data/GameTools.h"
#include "data/LevelConfig.h"
#include "data/SoldierConfig.h"
#include "data/SoldierPosData.h"
#include "economy/MM_ADsDrawGold.h"
#include "economy/MM_ChangeGold.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_StartGold.h"
#include "economy/MM_UpgradePlayerLevel.h"
#include "economy/MM_UpgradeSoldier.h"
#include "game/MM_GameTra.h"
#include "game/MM_PassLevelAnim.h"
#include "game/MM_SceneTra.h"
#include "game/MM_StartAttack.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformResources.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/UiImage.h"
#include "platform/visual/MeshRenderer.h"
#include "render/SpriteLibrary.h"
#include "strikes/MM_Nbomb.h"
#include "strikes/MM_SupportWeapon.h"
#include "units/MM_Riding.h"
#include "game/MM_GameManager.h"
#include "support/GameWorld.h"
#include "ui/UI_Main.h"

using platform::SceneObject;

namespace {

// The scenes are named GameScene_0 to GameScene_3, so loops run from 0 and stop before this count.
// A further base is covered by these cases only once the number is raised.
constexpr int kBaseScenes = 4;

// What one base scene holds, read from its held (never started) object tree.
struct Base {
    // Serves both as the scene name to build and as the label in failure messages.
    std::string name;
    std::map<std::string, glm::vec3> itemPositions;  // base item name -> where it stands
    // Stays all zero when the scene has no root named Ground with a mesh. Two such bases would
    // then compare equal and fail the layout case.
    glm::vec4 groundColor{0.0f};
    // Names in child order with repeats kept, so comparing two bases compares the sequences.
    std::vector<std::string> decorNames;
    // The purchases a save remembers, by the name it saves under, and what they ask for.
    std::map<std::string, std::vector<int>> unlockLevels;
};

// Fixture for scenes that are inspected without being played. The object pointers a case obtains
// belong to one WithScene call and must not be kept after it; whatever is needed later is copied
// out as values.
class BaseScenes : public ShippedContent {
protected:
    BaseScenes() : ShippedContent(3) {}

    // Builds a scene as a load does; a dangling reference or a missing template fails the build.
    void WithScene(const std::string& name, const std::function<void(std::vector<SceneObject*>&)>& inspect) {
        std::vector<SceneObject*> roots;
        std::string error;
        ASSERT_TRUE(p->Resources().BuildScene(name, roots, error)) << name << ": " << error;
        // A failed ASSERT inside the callback leaves only the callback, so the roots are still
        // destroyed below and the calling test carries on with its next statement. Results filled
        // in by the callback may therefore be incomplete.
        inspect(roots);
        for (SceneObject* r : roots) p->Scene().Destroy(r);
    }

    // Gathers one component type across all the roots, in root order. Callers that need another
    // order, such as by itemID, sort the result themselves.
    template <class T>
    static std::vector<T*> AllIn(const std::vector<SceneObject*>& roots) {
        std::vector<T*> out;
        for (SceneObject* r : roots)
            for (T* t : r->GetAllInChildren<T>(true)) out.push_back(t);
        return out;
    }

    // Gives null both for no anchor and for several, so one null check in the caller covers the
    // whole rule of exactly one anchor per base.
    static MM_SceneTra* BaseAnchor(const std::vector<SceneObject*>& roots) {
        const auto anchors = AllIn<MM_SceneTra>(roots);
        return anchors.size() == 1 ? anchors[0] : nullptr;
    }

    // Returns copies only, which stay valid after the scene is gone. If the anchor check fails,
    // the Base comes back with nothing but its name filled in.
    Base Read(int n) {
        Base b;
        b.name = "GameScene_" + std::to_string(n);
        WithScene(b.name, [&](std::vector<SceneObject*>& roots) {
            MM_SceneTra* anchor = BaseAnchor(roots);
            ASSERT_NE(anchor, nullptr) << b.name << ": not exactly one base anchor";
            // Only direct children of the anchor count as base items. They are keyed by object
            // name, which is how the same item is matched between two bases, so the names must
            // agree across scenes.
            for (const SceneObject* item : anchor->Object().Children()) b.itemPositions[item->Name()] = item->Position();
            for (const SceneObject* r : roots) {
                // Ground and Decor are looked for among the roots by exact name; the same names
                // deeper in the tree are not seen.
                if (r->Name() == "Ground")
                    if (const auto* mesh = r->Get<platform::MeshRenderer>()) b.groundColor = mesh->color;
                if (r->Name() == "Decor")
                    for (const SceneObject* d : r->Children()) b.decorNames.push_back(d->Name());
            }
            // From here on each purchase is entered under its itemName. An entry overwrites an
            // earlier one of the same name, so distinct purchases need distinct names to be
            // compared separately.
            for (MM_CreateSoldier* c : AllIn<MM_CreateSoldier>(roots)) b.unlockLevels[c->itemName] = c->unlockLevels;
            for (MM_SoldierPos_Manager* m : AllIn<MM_SoldierPos_Manager>(roots))
                b.unlockLevels[m->itemName] = m->unlockGameLevelList;
            for (MM_UpgradeSoldier* u : AllIn<MM_UpgradeSoldier>(roots)) b.unlockLevels[u->itemName] = u->unlockLevels;
            for (MM_SupportWeapon* w : AllIn<MM_SupportWeapon>(roots)) b.unlockLevels[w->itemName] = w->unlockLevels;
            // Items with a single unlock level are stored as a list of one, so that they fit the
            // same map as the tiered items and one map comparison covers both kinds.
            for (MM_Nbomb* x : AllIn<MM_Nbomb>(roots)) b.unlockLevels[x->itemName] = {x->unlockLevel};
            for (MM_Riding* x : AllIn<MM_Riding>(roots)) b.unlockLevels[x->itemName] = {x->unlockLevel};
            for (MM_ADsDrawGold* x : AllIn<MM_ADsDrawGold>(roots)) b.unlockLevels[x->itemName] = {static_cast<int>(x->unlockLevel)};
            for (MM_ChangeGold* x : AllIn<MM_ChangeGold>(roots)) b.unlockLevels[x->itemName] = {x->unlockLevel};
        });
        return b;
    }

    // The commander's spawn point and the two ends of the walk between enemy bases, which live in
    // the start scene and so are shared by every base.
    void ReadStartScene(glm::vec3& playerStart, glm::vec3& walkFrom, glm::vec3& walkTo) {
        WithScene("Start", [&](std::vector<SceneObject*>& roots) {
            const auto tras = AllIn<MM_GameTra>(roots);
            // Exactly one is required before element 0 is used; with two, it would be unclear
            // which spawn point the game takes.
            ASSERT_EQ(tras.size(), 1u);
            ASSERT_NE(tras[0]->m_PlayerStartPos_Tra.Get(), nullptr);
            playerStart = tras[0]->m_PlayerStartPos_Tra->Position();
            const auto walks = AllIn<MM_PassLevelAnim>(roots);
            ASSERT_EQ(walks.size(), 1u);
            ASSERT_NE(walks[0]->m_StartPos_Tra_1.Get(), nullptr);
            ASSERT_NE(walks[0]->m_EndPos_Tra_1.Get(), nullptr);
            walkFrom = walks[0]->m_StartPos_Tra_1->Position();
            walkTo = walks[0]->m_EndPos_Tra_1->Position();
        });
    }

};

// An axis-aligned rectangle on the ground plane: x is world x, and y holds world z. Height is
// ignored, so a box counts wherever it is above or below the point being tested.
struct Rect {
    glm::vec2 lo, hi;
    // The edges are excluded: a point lying exactly on the border is outside.
    bool Contains(glm::vec2 q) const { return q.x > lo.x && q.x < hi.x && q.y > lo.y && q.y < hi.y; }
    // Two rectangles overlap when their ranges cross on both axes. Touching is not overlap: x
    // ranges 0 to 2 and 2 to 4 fail the second test, as 2 < 2 is false.
    bool Meets(const Rect& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};

// Projects a box collider onto the ground plane from position, centre offset and scale. Rotation
// is not applied, so the result describes boxes aligned with the world axes.
Rect Footprint(const platform::BoxCollider& box) {
    const SceneObject& o = box.Object();
    const glm::vec3 half = box.size * o.LossyScale() * 0.5f;
    // The offset is scaled like the size. With position x 10, centre x 1, size x 4 and scale 2,
    // the middle is 12 and the half width 4, giving x from 8 to 16.
    const glm::vec3 at = o.Position() + box.center * o.LossyScale();
    return {glm::vec2(at.x - half.x, at.z - half.z), glm::vec2(at.x + half.x, at.z + half.z)};
}

// Every base offers the whole set of stations, each exactly once (two of a station would share
// one save key), and at least three barracks whose recruits stand on places that open in tiers.
TEST_F(BaseScenes, EveryBaseHoldsEveryItemOnce) {
    for (int n = 0; n < kBaseScenes; ++n) {
        const std::string name = "GameScene_" + std::to_string(n);
        SCOPED_TRACE(name);
        WithScene(name, [&](std::vector<SceneObject*>& roots) {
            MM_SceneTra* anchor = BaseAnchor(roots);
            ASSERT_NE(anchor, nullptr) << "not exactly one base anchor";
            const std::vector<SceneObject*> items = anchor->Object().Children();
            // Counts direct children of the anchor that pass the probe. A station component
            // sitting deeper inside an item is not counted.
            auto count = [&](auto probe) {
                int c = 0;
                for (SceneObject* item : items) c += probe(item) ? 1 : 0;
                return c;
            };
            struct Station {
                const char* what;
                std::function<bool(SceneObject*)> is;
            };
            // Barracks are left out of this table because a base may hold several; they are
            // gathered and checked on their own below.
            const std::vector<Station> stations = {
                {"start-gold pile", [](SceneObject* o) { return o->Get<MM_StartGold>() != nullptr; }},
                {"exchange zone", [](SceneObject* o) { return o->Get<MM_ChangeGold>() != nullptr; }},
                {"start-attack pad", [](SceneObject* o) { return o->Get<MM_StartAttack>() != nullptr; }},
                {"soldier-upgrade station", [](SceneObject* o) { return o->Get<MM_UpgradeSoldier>() != nullptr; }},
                {"commander-level station", [](SceneObject* o) { return o->Get<MM_UpgradePlayerLevel>() != nullptr; }},
                {"ad-gold pile", [](SceneObject* o) { return o->Get<MM_ADsDrawGold>() != nullptr; }},
                {"gunship pad", [](SceneObject* o) { return o->Get<MM_SupportWeapon>() != nullptr; }},
                {"nuclear launcher", [](SceneObject* o) { return o->Get<MM_Nbomb>() != nullptr; }},
                {"mount station", [](SceneObject* o) { return o->Get<MM_Riding>() != nullptr; }},
            };
            for (const Station& s : stations) EXPECT_EQ(count(s.is), 1) << "the " << s.what;

            std::vector<MM_CreateSoldier*> barracks;
            for (SceneObject* item : items)
                if (auto* c = item->Get<MM_CreateSoldier>()) barracks.push_back(c);
            ASSERT_GE(barracks.size(), 3u) << "fewer than three barracks";
            // Stays null if no item has the component, which the count above has already reported.
            const SceneObject* station = nullptr;
            for (SceneObject* item : items)
                if (item->Get<MM_UpgradeSoldier>()) station = item;
            // Filled barracks by barracks: insert reports false when the same manager turns up
            // twice, which would mean two barracks sending recruits to the same places.
            std::set<const SceneObject*> managers;
            std::set<int> lines;
            for (const MM_CreateSoldier* c : barracks) {
                const std::string where = c->Object().Name();
                const SceneObject* m = c->m_SoldierPosManager_Tra.Get();
                ASSERT_NE(m, nullptr) << where << ": no standing places";
                EXPECT_TRUE(managers.insert(m).second) << where << " shares its standing places with another barracks";
                const auto* places = m->Get<MM_SoldierPos_Manager>();
                ASSERT_NE(places, nullptr) << where;
                ASSERT_GE(places->unlockPosTraList.size(), 2u) << where << ": its places do not open in tiers";
                // Compares only the first and last tier. Levels 1, 1, 4 pass because something
                // opens later, while 3, 3 fail.
                EXPECT_LT(places->unlockGameLevelList.front(), places->unlockGameLevelList.back())
                    << where << ": every tier of places opens at once";
                EXPECT_EQ(c->m_Upgrade_Obj.Get(), station) << where << " does not feed the base's upgrade station";
                ASSERT_FALSE(c->createSoldierIDs.empty()) << where;
                lines.insert(c->createSoldierIDs.front() / 10);
            }
            // The set drops duplicates, so it is smaller than the list of barracks as soon as two
            // share a line.
            EXPECT_EQ(lines.size(), barracks.size()) << "two barracks recruit the same line of soldiers";
        });
    }
}

// A barracks' pay zone shows the soldier its level recruits, so a player knows what he buys.
TEST_F(BaseScenes, EachBarracksZoneShowsTheSoldierItsLevelRecruits) {
    // Soldier id to sprite name, taken from the soldier table of the shipped content, so the signs
    // are checked against the table and not against a list kept here.
    std::map<int, std::string> sprites;
    for (const SoldierData& s : soldiers.soldiers) sprites[s.id] = s.sprite;
    for (int n = 0; n < kBaseScenes; ++n) {
        const std::string name = "GameScene_" + std::to_string(n);
        SCOPED_TRACE(name);
        WithScene(name, [&](std::vector<SceneObject*>& roots) {
            for (const MM_CreateSoldier* c : AllIn<MM_CreateSoldier>(roots)) {
                // Zones and recruits are parallel lists with one entry per barracks level. The
                // sizes must match before the loop below uses one index for both.
                ASSERT_EQ(c->m_UnlockCollider_Objs.size(), c->createSoldierIDs.size()) << c->Object().Name();
                for (size_t level = 0; level < c->createSoldierIDs.size(); ++level) {
                    const std::string at = c->Object().Name() + " level " + std::to_string(level);
                    const SceneObject* zone = c->m_UnlockCollider_Objs[level].Get();
                    ASSERT_NE(zone, nullptr) << at;
                    // The sign is found by this path beneath the pay zone, so renaming or moving
                    // those objects in a scene fails the case even if the picture is right.
                    const SceneObject* sign = zone->Find("Recruit/Image");
                    ASSERT_NE(sign, nullptr) << at << ": the pay zone shows nothing of what it buys";
                    const auto* image = sign->Get<platform::UiImage>();
                    ASSERT_NE(image, nullptr) << at;
                    // Looked up with find and checked first, so an id that is not in the table
                    // gives a message of its own instead of a confusing sprite mismatch.
                    const auto recruit = sprites.find(c->createSoldierIDs[level]);
                    ASSERT_NE(recruit, sprites.end()) << at << ": soldier " << c->createSoldierIDs[level] << " is not in the table";
                    EXPECT_EQ(image->sprite.name, recruit->second) << at << " shows another soldier than it recruits";
                }
            }
        });
    }
}

// A player who bought a barracks in one base finds it bought in the next: the bases save under
// the same names, and what each purchase asks for is the same everywhere.
TEST_F(BaseScenes, EveryBaseSavesTheSamePurchasesAtTheSameLevels) {
    const Base first = Read(0);
    // Two empty maps would compare equal, so without this the case could pass having compared
    // nothing.
    ASSERT_FALSE(first.unlockLevels.empty());
    // Comparing each later base with base 0 is enough: if all equal the first, they equal one
    // another.
    for (int n = 1; n < kBaseScenes; ++n) {
        const Base other = Read(n);
        EXPECT_EQ(other.unlockLevels, first.unlockLevels) << other.name << " and " << first.name;
    }
}

// The barracks open one after another as the campaign goes on, the last one still inside it.
TEST_F(BaseScenes, BarracksOpenOneAfterAnotherWithinTheCampaign) {
    // Levels count from 1, so the number of levels is also the last level. With 40 levels, an
    // unlock at 40 passes and one at 41 fails.
    const int lastLevel = static_cast<int>(levels.levels.size());
    for (int n = 0; n < kBaseScenes; ++n) {
        const std::string name = "GameScene_" + std::to_string(n);
        SCOPED_TRACE(name);
        WithScene(name, [&](std::vector<SceneObject*>& roots) {
            std::vector<MM_CreateSoldier*> barracks = AllIn<MM_CreateSoldier>(roots);
            // Scene order says nothing about opening order, so the barracks are put in itemID
            // order before neighbours are compared.
            std::sort(barracks.begin(), barracks.end(),
                      [](const MM_CreateSoldier* a, const MM_CreateSoldier* b) { return a->itemID < b->itemID; });
            ASSERT_GE(barracks.size(), 3u);
            EXPECT_EQ(barracks.front()->unlockLevels.front(), 1) << "level 1 needs a barracks";
            // Starts at the second barracks so that each has one before it; the opening of the
            // first is fixed by the check above.
            for (size_t i = 1; i < barracks.size(); ++i) {
                const MM_CreateSoldier& before = *barracks[i - 1];
                const MM_CreateSoldier& after = *barracks[i];
                // Strictly later: first levels 1, 2, 5 pass, while 1, 2, 2 fail because two
                // barracks would open together.
                EXPECT_LT(before.unlockLevels.front(), after.unlockLevels.front())
                    << after.itemName << " opens no later than " << before.itemName;
                EXPECT_LE(after.unlockLevels.back(), lastLevel) << after.itemName << " finishes past the last level";
                const auto* places = after.m_SoldierPosManager_Tra->Get<MM_SoldierPos_Manager>();
                ASSERT_NE(places, nullptr);
                // Opening on the same level is fine. Only places that open later than their
                // barracks would leave recruits with nowhere to stand.
                EXPECT_LE(places->unlockGameLevelList.front(), after.unlockLevels.front())
                    << after.itemName << " opens before anywhere for its recruits to stand";
            }
        });
    }
}

// No two bases look alike: the items stand elsewhere, the ground has another colour, and the
// decor is another set.
TEST_F(BaseScenes, NoTwoBasesShareALayout) {
    std::vector<Base> bases;
    for (int n = 0; n < kBaseScenes; ++n) bases.push_back(Read(n));
    // Each pair is visited once, so four bases give six comparisons.
    for (size_t i = 0; i < bases.size(); ++i)
        for (size_t j = i + 1; j < bases.size(); ++j) {
            const Base& a = bases[i];
            const Base& b = bases[j];
            SCOPED_TRACE(a.name + " / " + b.name);
            int moved = 0, shared = 0;
            for (const auto& [item, at] : a.itemPositions) {
                const auto found = b.itemPositions.find(item);
                // An item that only one of the bases has says nothing about movement, so it counts
                // neither as shared nor as moved.
                if (found == b.itemPositions.end()) continue;
                ++shared;
                // A shift of one unit or less still counts as the same place, so small nudges do
                // not make a new layout.
                moved += glm::distance(at, found->second) > 1.0f ? 1 : 0;
            }
            // With nothing shared, the test below would read 0 >= 0 and pass.
            ASSERT_GT(shared, 0) << "the bases share no item";
            // Moving one or two items would still leave the same base.
            EXPECT_GE(moved * 2, shared) << "only " << moved << " of " << shared << " items stand elsewhere";
            EXPECT_NE(a.groundColor, b.groundColor) << "the same ground colour";
            EXPECT_NE(a.decorNames, b.decorNames) << "the same decor";
        }
}

// The commander spawns on open ground (a pay zone under the spawn would take gold before the
// player moves), and the walk between two enemy bases runs on the ground, inside the walls,
// with nothing solid across it.
TEST_F(BaseScenes, TheSpawnAndTheWalkBetweenBasesAreClear) {
    glm::vec3 spawn(0.0f), from(0.0f), to(0.0f);
    ReadStartScene(spawn, from, to);
    // Also stops the case when ReadStartScene failed: its ASSERTs leave only its own callback,
    // both ends are then still zero, and their distance is 0.
    ASSERT_GT(glm::distance(from, to), 1.0f);
    // The layer is resolved by name, so the case does not depend on the number the layer has.
    const int ground = p->Layers().LayerOf("Plane");
    for (int n = 0; n < kBaseScenes; ++n) {
        const std::string name = "GameScene_" + std::to_string(n);
        SCOPED_TRACE(name);
        WithScene(name, [&](std::vector<SceneObject*>& roots) {
            MM_SceneTra* anchor = BaseAnchor(roots);
            ASSERT_NE(anchor, nullptr);
            for (platform::BoxCollider* box : anchor->Object().GetAllInChildren<platform::BoxCollider>(true)) {
                // Only triggers react to someone merely standing in them, so solid boxes are left
                // to the walk check below.
                if (box->isTrigger) {
                    EXPECT_FALSE(Footprint(*box).Contains(glm::vec2(spawn.x, spawn.z)))
                        << box->Object().Name() << " lies under the commander's spawn point";
                }
            }

            // The settlers walk abreast, so the corridor is a few metres wide.
            const float halfWidth = 2.0f;
            // Only x is widened, which suits a walk that runs along z. From (0, 10) to (0, 30) the
            // corridor spans x from -2 to 2 and z from 10 to 30.
            const Rect walk{glm::vec2(std::min(from.x, to.x) - halfWidth, std::min(from.z, to.z)),
                            glm::vec2(std::max(from.x, to.x) + halfWidth, std::max(from.z, to.z))};
            bool onGround = false;
            // This covers all the roots, not just the anchor's items, since walls and decor can
            // block the walk as well.
            for (SceneObject* r : roots)
                for (platform::BoxCollider* box : r->GetAllInChildren<platform::BoxCollider>(true)) {
                    const SceneObject& o = box->Object();
                    const Rect f = Footprint(*box);
                    if (o.Layer() == ground) {
                        // Both shapes are axis-aligned, so a box holding two opposite corners
                        // holds the entire corridor. One ground box must do so alone; two boxes
                        // covering half each would not count.
                        onGround = onGround || (f.Contains(walk.lo) && f.Contains(walk.hi));
                        // The ground lies under the corridor by design, so it must skip the
                        // obstacle test below.
                        continue;
                    }
                    if (!box->isTrigger) {
                        EXPECT_FALSE(f.Meets(walk)) << o.Name() << " stands across the walk between bases";
                    }
                }
            EXPECT_TRUE(onGround) << "the walk between bases leaves the ground";
        });
    }
}

// The base as a player meets it level by level: each item appears from the campaign level and
// commander level the schedule gives it, and shows nothing of itself before, so a base item that
// is not yet for sale neither clutters the base nor promises what it cannot give.
class StationSchedule : public GameWorld {
protected:
    // Replaces the inherited set-up so that nothing is booted before PlayAt has chosen the save.
    void SetUp() override {}  // each case boots its own save

    // A save at campaign level R and commander level P with the level's game started.
    void PlayAt(int R, int P) {
        // Assigned and not appended, so nothing from the previous save carries over. The save has
        // to be complete before Boot is called.
        options.save = AtLevel(R, P);
        for (auto e : {SavedInt("IsStartGame", 1), SavedInt("IsRate", 1)}) options.save.push_back(e);
        Boot();
        ASSERT_TRUE(RunUntil(
            [] {
                // Each pointer is tested before it is used, because the condition is also
                // evaluated while the game is still coming up.
                MM_GameManager* gm = MM_GameManager::instance;
                return gm && gm->gameState == GameState::Playing && MM_SceneTra::instance && UI_Main::instance &&
                       UI_Main::instance->Object().ActiveInHierarchy();
            },
            20));
        // A few more frames run once play has begun, so the items are read after they have had
        // time to settle and not in the very first playing frame.
        Frames(5);
    }
    // A null reference counts as not shown, and so does an object under an inactive parent. Each
    // case also has a save where the item must show, so a missing reference cannot pass unnoticed.
    static bool Shown(const platform::Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }
    // Returns null when no barracks has the id. The case table uses the result directly, so the
    // booted scene must contain barracks 2 and 3.
    MM_CreateSoldier* Barracks(int itemID) {
        for (SceneObject* r : Scene().AllRoots())
            for (MM_CreateSoldier* c : r->GetAllInChildren<MM_CreateSoldier>(true))
                if (c->itemID == itemID) return c;
        return nullptr;
    }
};

TEST_F(StationSchedule, EachItemAppearsAtItsLevelAndShowsNothingBefore) {
    struct Case {
        const char* name;
        int level, playerLevel;  // the first campaign and commander levels that offer it
        // Called after PlayAt, and looks its objects up anew each time, since every save is booted
        // separately and pointers from an earlier one must not be reused.
        std::function<bool()> offered;
    };
    // Where an item has both a pay zone and a finished object, either one showing counts as
    // offered, so the case does not depend on whether it is already bought.
    const Case cases[] = {
        {"second barracks", 2, 1, [this] { return Shown(Barracks(2)->m_UnlockCollider_Objs.at(0)); }},
        {"exchange zone", 3, 2, [this] { return Shown(Find<MM_ChangeGold>(true)->m_ChangeCollider_Obj); }},
        {"mount", 3, 2,
         [] { return Shown(MM_Riding::instance->m_UnlockCollider_Obj) || Shown(MM_Riding::instance->m_Riding_Obj); }},
        {"soldier-upgrade station", 4, 2,
         [this] {
             MM_UpgradeSoldier* u = Find<MM_UpgradeSoldier>(true);
             return Shown(u->m_UnlockCollider_Objs.at(0)) || Shown(u->m_Upgrade_Objs.at(0));
         }},
        {"third barracks", 5, 2, [this] { return Shown(Barracks(3)->m_UnlockCollider_Objs.at(0)); }},
        {"ad-gold pile", 5, 1, [this] { return Shown(Find<MM_ADsDrawGold>(true)->m_Collider_Obj); }},
        {"gunship", 6, 3,
         [] {
             MM_SupportWeapon* s = MM_SupportWeapon::instance;
             return Shown(s->m_UnlockCollider_Objs.at(0)) || Shown(s->weaponObj);
         }},
        {"nuclear launcher", 7, 3, [] { return Shown(MM_Nbomb::instance->m_Weapon_Obj); }},
    };
    // Read once, before the first save of this case is booted. If the table is empty at that
    // point, the saves below use commander level 10 as the high value.
    const int lastCommander = static_cast<int>(UI_Config::playerLevelConfig.levelDatas.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Save {
            int R, P;
            bool want;
        };
        // One level too early with a high commander level shows that the campaign level alone
        // holds the item back. For the mount (3, 2) that is level 2 with the highest commander,
        // then 3 with 2, where it must appear.
        std::vector<Save> saves = {{c.level - 1, lastCommander > 0 ? lastCommander : 10, false}, {c.level, c.playerLevel, true}};
        // The reverse check holds the campaign level and lowers the commander: the mount must stay
        // hidden at 3 with 1. Items offered from commander level 1 have no lower level to try.
        if (c.playerLevel > 1) saves.push_back({c.level, c.playerLevel - 1, false});
        for (const Save& s : saves) {
            SCOPED_TRACE("campaign level " + std::to_string(s.R) + ", commander level " + std::to_string(s.P));
            // An ASSERT failing in PlayAt returns only from PlayAt. Without this wrapper the case
            // would go on and read instances of a game that never came up.
            ASSERT_NO_FATAL_FAILURE(PlayAt(s.R, s.P));
            // An EXPECT, so one wrong save does not hide the results of the remaining saves and
            // items.
            EXPECT_EQ(c.offered(), s.want);
        }
    }
}

}  // namespace
