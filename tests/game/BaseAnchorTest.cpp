/*
 * Checks how a base restores its soldiers from the save, sends them to attack and clears what was
 * spawned under the scene anchors. The saved list is written before BuildBase, which turns its
 * entries into soldiers under m_PlayerSoldier_Tra. OnGoAttack then moves the fight to
 * m_GoAttack_Tra and empties the list. Removed objects can stay attached until the frame ends, so
 * the tests run a frame before they count children.
 */
#include "game/FlowWorld.h"
#include "game/MM_StartAttack.h"
#include "units/MM_PlayerSoldier.h"

class BaseAnchor : public FlowWorld {
protected:
    // Skips soldiers that are being destroyed, since they can still be children of the anchor at
    // this point.
    std::vector<MM_PlayerSoldier*> Home() {
        std::vector<MM_PlayerSoldier*> out;
        for (platform::SceneObject* c : tra->m_PlayerSoldier_Tra->Children())
            if (!c->IsDestroying()) out.push_back(c->Get<MM_PlayerSoldier>());
        return out;
    }
};

TEST_F(BaseAnchor, PositionManagersAreSortedByTheirItemID) {
    // The IDs are given out of order, so index and ID match only if the base has sorted them.
    MM_SceneTra* base = BuildBase({2, 0, 1});
    ASSERT_EQ(base->posManagerList.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(base->PosManager(static_cast<size_t>(i))->GetItemID(), i);
}

TEST_F(BaseAnchor, SavedSoldiersFillTheSlotsInListOrderAndUnknownPlacesStaySaved) {
    StartLevel(1);
    // Two entries have no place in this base: there is no barracks 5, and 9 is beyond the slots of
    // barracks 1. They must spawn nobody, which leaves three soldiers out of five entries.
    const std::vector<SoldierPosData> saved = {{0, 3, 2}, {5, 0, 2}, {0, 1, 2}, {1, 9, 2}, {1, 0, 2}};
    UserData::SetHasPlayerSoldier(saved);
    BuildBase({1, 0}, 4);
    const std::vector<MM_PlayerSoldier*> home = Home();
    ASSERT_EQ(home.size(), 3u);
    struct Expect {
        int itemID, posID;
        glm::vec3 at;
    };
    // The place follows the order in the list, not posID: the soldier with posID 3 comes first and
    // gets the first slot at z = 0, and posID 1 gets the next at z = 1. Each keeps its saved posID
    // all the same.
    const Expect expected[] = {{0, 3, {0, 0, 0}}, {0, 1, {0, 0, 1}}, {1, 0, {1, 0, 0}}};
    for (size_t i = 0; i < home.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(home[i]->itemID, expected[i].itemID);
        EXPECT_EQ(home[i]->posID, expected[i].posID);
        EXPECT_EQ(home[i]->Object().Position(), expected[i].at);
        EXPECT_EQ(home[i]->itemPos, expected[i].at);
        EXPECT_FALSE(home[i]->isUpgrade);
    }
    // Loading must not rewrite the save, or the two entries that found no place would be lost.
    EXPECT_EQ(UserData::GetHasPlayerSoldier(), saved);
}

TEST_F(BaseAnchor, TheSavedListRecordsUpgradesAndClears) {
    MM_SceneTra* base = BuildBase({0});
    base->OnSaveHasPlayerSoldier(0, 0, 2);
    base->OnSaveHasPlayerSoldier(0, 1, 2);
    // The same entry twice is allowed, as two soldiers may share a place and a level of upgrade.
    // The list must keep both.
    base->OnSaveHasPlayerSoldier(0, 1, 2);
    base->OnSaveHasPlayerSoldier_Upgrade(0, 1, 3);  // the first match only
    base->OnSaveHasPlayerSoldier_Upgrade(4, 4, 3);  // no match: unchanged
    EXPECT_EQ(UserData::GetHasPlayerSoldier(), (std::vector<SoldierPosData>{{0, 0, 2}, {0, 1, 3}, {0, 1, 2}}));
    base->OnClearPlayerSoldier();
    EXPECT_TRUE(UserData::GetHasPlayerSoldier().empty());
}

TEST_F(BaseAnchor, GoingToAttackSendsEverySoldierAtTheNearestGroupAndForgetsThem) {
    StartLevel(1);
    UserData::SetHasPlayerSoldier({{0, 0, 2}, {0, 1, 2}});
    MM_SceneTra* base = BuildBase({0});
    ASSERT_EQ(Home().size(), 2u);
    // Moves the slot counter away from 0, so that the check after the attack proves a reset and
    // not just the starting value.
    base->PosManager(0)->SetCurPosID(2);
    gm->OnGoAttack();
    // The save is emptied during the call itself, whereas the anchors are compared one frame
    // later.
    EXPECT_TRUE(UserData::GetHasPlayerSoldier().empty());
    EXPECT_EQ(static_cast<FlowPosManager*>(base->PosManager(0))->curPosID, 0);
    Frames(1);
    EXPECT_EQ(Live(tra->m_PlayerSoldier_Tra), 0);
    EXPECT_EQ(Live(tra->m_GoAttack_Tra), 2);
    for (platform::SceneObject* c : tra->m_GoAttack_Tra->Children())
        EXPECT_EQ(c->Get<MM_PlayerSoldier>()->enemyManager.Get(), &Groups()[0]->Object());  // x = 0: level, the lower index
}

TEST_F(BaseAnchor, PressingAttackWithNobodyHomeKeepsTheSavedList) {
    StartLevel(1);
    UserData::SetHasPlayerSoldier({{7, 0, 2}});  // saved, but this base has no barracks 7
    BuildBase({0});
    // The saved entry spawned nobody, so there is no one to send. Emptying the list here would
    // lose a soldier who never fought, and the commander must still be able to attack afterwards.
    gm->OnGoAttack();
    EXPECT_EQ(UserData::GetHasPlayerSoldier().size(), 1u);
    EXPECT_TRUE(gm->m_Player_Obj->Get<MM_Player>()->isCanAttack);
}

TEST_F(BaseAnchor, EnablingTheBaseInitialisesAndShowsEveryItem) {
    platform::SceneObject* base = p->Scene().CreateObject("Base");
    platform::SceneObject* pad = p->Scene().CreateObject("Pad", base);
    MM_StartAttack* attack = pad->Add<MM_StartAttack>();
    platform::SceneObject* deco = p->Scene().CreateObject("Deco", pad);
    attack->m_StartAnim_Obj = deco;
    pad->SetActive(false);
    // Added last, because adding it to an active object initialises the base at once. The pad has
    // to be a child, hidden and with its deco set by then, or there would be nothing to show and
    // initialise.
    base->Add<MM_SceneTra>();
    EXPECT_TRUE(pad->ActiveSelf());
    EXPECT_FALSE(deco->ActiveSelf());
    EXPECT_EQ(MM_StartAttack::instance, attack);
}

// Everything spawned during play goes with one clear, dying soldiers included.
TEST_F(BaseAnchor, ClearingTheAnchorsEmptiesEveryOneOfThem) {
    // Pointers to members let one loop fill the anchors and another check them, so a new anchor
    // for spawned objects needs just one more entry here.
    const platform::Ref<platform::SceneObject> MM_GameTra::*anchors[] = {
        &MM_GameTra::m_PlayerSoldier_Tra, &MM_GameTra::m_GoAttack_Tra, &MM_GameTra::m_Enemy_Tra,
        &MM_GameTra::m_Bullet_Tra,        &MM_GameTra::m_DeathSoldier_Tra, &MM_GameTra::m_Gold_Tra,
        &MM_GameTra::m_Effect_Tra};
    for (auto a : anchors) p->Scene().CreateObject("Thing", (tra->*a).Get());
    // The start position is not a spawn anchor, and its child must survive the clear.
    platform::SceneObject* keep = p->Scene().CreateObject("Start", tra->m_PlayerStartPos_Tra.Get());
    tra->Init();
    Frames(1);
    for (auto a : anchors) EXPECT_EQ((tra->*a)->ChildCount(), 0);
    EXPECT_EQ(keep->Parent(), tra->m_PlayerStartPos_Tra.Get());

    p->Scene().CreateObject("Piece", tra->m_Gold_Tra.Get());
    p->Scene().CreateObject("Shot", tra->m_Bullet_Tra.Get());
    // The narrower clear: the gold goes, while the shot under the bullet anchor stays.
    tra->OnInit_Gold_Tra();
    Frames(1);
    EXPECT_EQ(tra->m_Gold_Tra->ChildCount(), 0);
    EXPECT_EQ(tra->m_Bullet_Tra->ChildCount(), 1);
}
