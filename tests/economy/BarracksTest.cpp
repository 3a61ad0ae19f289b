/*
 * Drives barracks through their life: offered, paid for, producing soldiers, raised a level and
 * taken back by a level win. Most tests put together a small base in code, position managers first
 * and then the barracks that use them, and call Enable when the wiring is complete; the last one
 * loads a scene file instead. Paying a zone changes both the barracks and UserData, and later
 * initialisations read that saved state back. Tests that start from earlier progress therefore
 * write it to UserData before Enable.
 */
#include <algorithm>

#include "economy/BarracksWorld.h"
#include "platform/core/PlatformResources.h"
#include "platform/ui/UiText.h"

// The pointers refer to objects of the current base. After a restart, call BuildTwoBarracks again
// before using them.
class Barracks : public BarracksWorld {
protected:
    // The usual base: barracks 1 (shown before the game starts) over three free positions,
    // and barracks 2, which waits for the game to start, over two positions of its own.
    void BuildTwoBarracks() {
        NewBase();
        // The manager entry {0, 0, "0/1/2"} opens positions 0, 1 and 2 with both level thresholds
        // at zero, so nothing but the barracks' own rules holds production back.
        first = AddBarracks({}, AddManager(0, {{}, {}, {}}, {{0, 0, "0/1/2"}}));
        BarracksSpec second;
        second.itemID = 2;
        second.name = "CreateSoldier_2";
        second.startShow = false;
        other = AddBarracks(second, AddManager(1, {{}, {}}, {{0, 0, "0/1"}}, "SoldierPos_Manager_2"));
        anchor = Enable();
    }
    MM_CreateSoldier* first = nullptr;
    MM_CreateSoldier* other = nullptr;
    MM_SceneTra* anchor = nullptr;
};

TEST_F(Barracks, BuildingTheFirstLevelZeroStartsTheGameAndReinitialisesTheBase) {
    BuildTwoBarracks();
    // Fresh save: only the first barracks offers anything, its level-0 zone.
    EXPECT_FALSE(UserData::IsStartGame());
    EXPECT_TRUE(ZoneShown(first, 0));
    // The zone's name is the barracks' name with the level appended: "CreateSoldier_1" and level 0
    // give "CreateSoldier_10". The same string is the key of the saved payment progress.
    EXPECT_EQ(Zone(first, 0)->updateName, "CreateSoldier_10");
    EXPECT_EQ(Zone(first, 0)->targetPro, 10);
    EXPECT_FALSE(AnyShown(first->m_Create_Objs));
    // The second barracks has startShow false and the game has not started, so it shows neither a
    // zone nor a model.
    EXPECT_FALSE(AnyShown(other->m_UnlockCollider_Objs));
    EXPECT_FALSE(AnyShown(other->m_Create_Objs));
    EXPECT_FALSE(first->IsUnlock());

    Pay(Zone(first, 0));
    EXPECT_TRUE(UserData::IsStartGame());
    // The saved level cannot tell a built level 0 from an unbuilt barracks, since a win also
    // resets it to 0. IsUnlock makes that difference.
    EXPECT_EQ(UserData::GetUnlockLevel("CreateSoldier_1"), 0);  // level 0 is built in place
    EXPECT_TRUE(first->IsUnlock());
    EXPECT_TRUE(ModelShown(first, 0));
    EXPECT_FALSE(ZoneShown(first, 0));
    EXPECT_TRUE(ZoneShown(first, 1));  // the next level is offered at once
    EXPECT_EQ(Zone(first, 1)->updateName, "CreateSoldier_11");
    EXPECT_EQ(Zone(first, 1)->targetPro, 20);
    // The re-initialised base: the second barracks now offers its level 0 and shows itself
    // once with the camera.
    EXPECT_TRUE(ZoneShown(other, 0));
    EXPECT_EQ(Zone(other, 0)->updateName, "CreateSoldier_20");
    // False means that the introduction has been used up; the flag is saved under the barracks'
    // name.
    EXPECT_FALSE(UserData::IsFirstUnlockBarrack("CreateSoldier_2"));
    ASSERT_EQ(camera->movePosList.size(), 1u);
    EXPECT_EQ(camera->movePosList[0], other->Object().Position());
    // The first barracks never asks for the camera.
    EXPECT_TRUE(UserData::IsFirstUnlockBarrack("CreateSoldier_1"));
    EXPECT_EQ(EventValues("FirstEvent", "UnlockBarrack"), (std::vector<std::string>{"CreateSoldier_1*0"}));
}

TEST_F(Barracks, TheCameraVisitsANewBarracksOnlyOnce) {
    BuildTwoBarracks();
    Pay(Zone(first, 0));
    ASSERT_EQ(camera->movePosList.size(), 1u);
    // The save outlives the restart. The game counts as started, so the second barracks offers its
    // zone at once, but its first visit is already spent and the camera stays put.
    Restart();
    BuildTwoBarracks();
    EXPECT_TRUE(ZoneShown(other, 0));
    EXPECT_TRUE(camera->movePosList.empty());
}

// The campaign level is the outer condition: while it is too low, even a sufficient commander
// level shows nothing. Once it is met, a commander level that is too low brings up the marker
// instead of the zone.
TEST_F(Barracks, ThresholdsDecideWhatTheFirstLevelShows) {
    struct Case {
        const char* name;
        int recentLevel, playerLevel;
        bool zone, marker;
    };
    // Level 0 needs campaign level 2 and commander level 3.
    const Case cases[] = {
        {"campaign level too low: nothing", 1, 3, false, false},
        {"commander level too low: the marker", 2, 2, false, true},
        {"both met: the zone", 2, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBaseAt(c.recentLevel, c.playerLevel);
        BarracksSpec spec;
        // Both levels get the same thresholds, so level 1 cannot be open while level 0 is still
        // closed.
        spec.levels = {2, 2};
        spec.playerLevels = {3, 3};
        MM_CreateSoldier* b = AddBarracks(spec, AddManager(0, {{}}, {{0, 0, "0"}}));
        // The text must be wired before Enable, because initialisation writes the required
        // commander level into it: 3 here, not the commander's present 2.
        platform::UiText* text = b->m_UnlockPlayerLevel_UI_Obj->Add<platform::UiText>();
        b->m_PlayerLevel_Text = text;
        Enable();
        EXPECT_EQ(ZoneShown(b, 0), c.zone);
        EXPECT_EQ(Shown(b->m_UnlockPlayerLevel_UI_Obj), c.marker);
        if (c.marker) {
            EXPECT_EQ(text->text, "3");
        }
        EXPECT_FALSE(AnyShown(b->m_Create_Objs));
        EXPECT_FALSE(b->IsUnlock());
    }
}

TEST_F(Barracks, ProductionFillsTheFreePositionsThenStops) {
    NewBase();
    MM_SoldierPos_Manager* manager = AddManager(0, {{}, {}}, {{0, 0, "0/1"}});
    MM_CreateSoldier* b = AddBarracks({}, manager);
    Enable();
    Pay(Zone(b, 0));
    // Keeps the purchase frame out of the timing that follows.
    Frames(1);  // the frame of the purchase

    EXPECT_TRUE(RunUntil([&] { return Home().size() == 1; }, 2.1));
    EXPECT_NEAR(b->curTime, 0.0f, 0.1f);
    // The interval is two seconds. No second soldier may appear within 1.8 s of the first, and one
    // must appear in the next 0.4 s, so the window closes at 2.2 s.
    EXPECT_FALSE(RunUntil([&] { return Home().size() == 2; }, 1.8));
    EXPECT_TRUE(RunUntil([&] { return Home().size() == 2; }, 0.4));
    // Time for about five more soldiers, so a barracks that ignored the full positions would show
    // up here.
    Seconds(10);
    ASSERT_EQ(Home().size(), 2u);
    EXPECT_FALSE(manager->IsHasItemPos());

    // Each soldier was made at the start point, heads for its own position and is saved.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // posID is the place within a manager, itemID the index of the manager and soldierID the
        // type made. The saved triples use the order itemID, posID, soldierID: {0, 1, 2} is
        // manager 0, position 1, type 2.
        EXPECT_EQ(Home()[i]->posID, i);
        EXPECT_EQ(Home()[i]->itemID, 0);
        EXPECT_EQ(Home()[i]->soldierID, 2);
        EXPECT_EQ(Home()[i]->itemPos, manager->posList[static_cast<size_t>(i)]->Position());
    }
    EXPECT_EQ(UserData::GetHasPlayerSoldier(), (std::vector<SoldierPosData>{{0, 0, 2}, {0, 1, 2}}));
    EXPECT_EQ(Live(tra->m_Effect_Tra), 0);  // the creation effects last half a second
}

TEST_F(Barracks, NothingIsMadeDuringAnAttackAndTheBarFreezes) {
    StartLevel(1);
    NewBase();
    MM_SoldierPos_Manager* manager = AddManager(0, {{}, {}}, {{0, 0, "0/1"}});
    MM_CreateSoldier* b = AddBarracks({}, manager);
    Enable();
    Pay(Zone(b, 0));
    ASSERT_TRUE(RunUntil([&] { return Home().size() == 1; }, 2.5));
    // Puts the bar about halfway through its two seconds, so that freezing, resetting and running
    // on can be told apart below.
    Seconds(1);
    gm->OnGoAttack();  // the soldier leaves: its position is free again
    EXPECT_EQ(manager->curPosID, 0);
    const float frozen = b->curTime;
    // Three full intervals: a bar that went on during the attack would have produced soldiers by
    // now.
    Seconds(6);
    EXPECT_TRUE(Home().empty());
    EXPECT_EQ(b->curTime, frozen);

    // The attack ends when nobody is left out there: production goes on from the frozen time.
    p->Scene().DestroyChildren(tra->m_GoAttack_Tra.Get());
    // With about 1 s on the bar the limit is 2.0 - 1.0 + 0.1 = 1.1 s. A bar restarted from zero
    // would need two seconds and miss it.
    ASSERT_TRUE(RunUntil([&] { return Home().size() == 1; }, 2.0 - frozen + 0.1));
    EXPECT_EQ(Home()[0]->posID, 0);
    // One entry: the soldier who left for the attack is no longer saved beside the one who took
    // over position 0.
    EXPECT_EQ(UserData::GetHasPlayerSoldier(), (std::vector<SoldierPosData>{{0, 0, 2}}));
}

TEST_F(Barracks, RaisingALevelSwapsTheModelAndTheSoldierType) {
    NewBase();
    MM_SoldierPos_Manager* manager = AddManager(0, {{}, {}, {}}, {{0, 0, "0/1/2"}});
    MM_CreateSoldier* b = AddBarracks({}, manager);
    Enable();
    Pay(Zone(b, 0));
    ASSERT_TRUE(RunUntil([&] { return Home().size() == 1; }, 2.5));
    EXPECT_EQ(Home()[0]->soldierID, 2);

    // Level 1 is bought through its own zone, which appeared when level 0 was built.
    Pay(Zone(b, 1));
    EXPECT_EQ(UserData::GetUnlockLevel("CreateSoldier_1"), 1);
    EXPECT_EQ(b->GetCurLevel(), 1);
    EXPECT_FALSE(ModelShown(b, 0));
    EXPECT_TRUE(ModelShown(b, 1));
    EXPECT_FALSE(AnyShown(b->m_UnlockCollider_Objs));  // the last level: nothing more to buy
    EXPECT_TRUE(b->IsUnlock());
    ASSERT_TRUE(RunUntil([&] { return Home().size() == 2; }, 2.5));
    // The type is taken from the current level when the soldier is made: type 2 at level 0, type 4
    // at level 1.
    EXPECT_EQ(Home()[1]->soldierID, 4);
}

TEST_F(Barracks, ALevelPaidEarlierIsClimbedAtInitialisation) {
    UserData::SetIsStartGame(1);
    // Both amounts equal the full prices, 10 and 20, while no unlock level is written.
    // Initialisation has to work out level 1 from the payments, passing through level 0.
    UserData::SetUnlockProgress("CreateSoldier_10", 10);
    UserData::SetUnlockProgress("CreateSoldier_11", 20);
    NewBase();
    MM_CreateSoldier* b = AddBarracks({}, AddManager(0, {{}}, {{0, 0, "0"}}));
    Enable();
    EXPECT_EQ(UserData::GetUnlockLevel("CreateSoldier_1"), 1);
    EXPECT_TRUE(ModelShown(b, 1));
    EXPECT_FALSE(ModelShown(b, 0));
    EXPECT_TRUE(b->IsUnlock());
}

TEST_F(Barracks, AHigherLevelWaitsForItsThresholdsWhileTheLowerOneProduces) {
    UserData::SetIsStartGame(1);
    UserData::SetUnlockProgress("CreateSoldier_10", 10);
    NewBase();
    BarracksSpec spec;
    // Level 0 opens at campaign level 1 and level 1 at campaign level 3, which this save has not
    // reached. The closed upgrade must not stop the paid level 0 from producing.
    spec.levels = {1, 3};
    MM_CreateSoldier* b = AddBarracks(spec, AddManager(0, {{}}, {{0, 0, "0"}}));
    Enable();
    EXPECT_TRUE(b->IsUnlock());
    EXPECT_TRUE(ModelShown(b, 0));
    EXPECT_FALSE(AnyShown(b->m_UnlockCollider_Objs));
    EXPECT_TRUE(RunUntil([&] { return Home().size() == 1; }, 2.5));
}

TEST_F(Barracks, ALevelWinTakesTheBarracksBackButKeepsBoughtPositions) {
    NewBase();
    // {false, 5} is a position that starts locked and costs 5 gold, in contrast to the free one
    // before it.
    MM_SoldierPos_Manager* manager = AddManager(0, {{}, {false, 5}}, {{0, 0, "0/1"}});
    MM_CreateSoldier* b = AddBarracks({}, manager);
    Enable();
    Pay(Zone(b, 0));
    Pay(Zone(b, 1));
    MM_SoldierPosItem* bought = manager->Object().Child(1)->Get<MM_SoldierPosItem>();
    ASSERT_TRUE(bought->subGoldCollider);
    // Manager index 0 is named "SoldierPos_Manager_1", and the position's id 1 is appended after
    // an underscore.
    EXPECT_EQ(bought->subGoldCollider->updateName, "SoldierPos_Manager_1_1");
    EXPECT_FALSE(bought->isUnlock);
    Pay(bought->subGoldCollider.Get());
    EXPECT_TRUE(bought->isUnlock);
    EXPECT_EQ(PosIDs(manager), (std::vector<int>{0, 1}));
    ASSERT_EQ(UserData::GetUnlockLevel("CreateSoldier_1"), 1);

    // Announces the win to each direct child of the base that handles game events, so barracks and
    // manager both get it and each decides what to keep.
    for (platform::SceneObject* item : base->Children())
        if (IGameEvent* e = item->Get<IGameEvent>()) e->OnGame_Win();
    EXPECT_FALSE(b->IsUnlock());
    EXPECT_EQ(b->GetCurLevel(), 0);
    EXPECT_EQ(UserData::GetUnlockLevel("CreateSoldier_1"), 0);
    EXPECT_EQ(UserData::GetUnlockProgress("CreateSoldier_10"), 0);
    EXPECT_EQ(UserData::GetUnlockProgress("CreateSoldier_11"), 0);
    // The full price of 5 stays saved. This is what makes the position count as bought when the
    // next base is built.
    EXPECT_EQ(UserData::GetUnlockProgress("SoldierPos_Manager_1_1"), 5);

    // The next level's base: the barracks starts over, the bought position is still bought.
    UserData::SetIsStartGame(0);
    p->Scene().Destroy(base);
    // A frame passes before the rebuild, so the old base is gone when objects with the same names
    // and save keys are added.
    Frames(1);
    NewBase();
    manager = AddManager(0, {{}, {false, 5}}, {{0, 0, "0/1"}});
    b = AddBarracks({}, manager);
    Enable();
    EXPECT_TRUE(ZoneShown(b, 0));
    EXPECT_FALSE(AnyShown(b->m_Create_Objs));
    EXPECT_EQ(PosIDs(manager), (std::vector<int>{0, 1}));
    EXPECT_FALSE(Shown(manager->Object().Child(1)->Get<MM_SoldierPosItem>()->m_NoUnlock_Obj));
}

TEST_F(Barracks, SavedSoldiersRespawnAtTheirPositionsAndProductionTakesTheRest) {
    UserData::SetIsStartGame(1);
    UserData::SetUnlockProgress("CreateSoldier_10", 10);
    // Position 1 holds a type 4 soldier, although this barracks makes type 2 only. A respawned
    // soldier must therefore take its type from the save, not from the barracks.
    UserData::SetHasPlayerSoldier({{0, 0, 2}, {0, 1, 4}});
    NewBase();
    MM_SoldierPos_Manager* manager = AddManager(0, {{}, {}, {}}, {{0, 0, "0/1/2"}});
    BarracksSpec spec;
    spec.levels = {1};  // one level only: nothing to buy
    spec.playerLevels = {1};
    spec.golds = {10};
    spec.soldiers = {2};
    AddBarracks(spec, manager);
    Enable();

    ASSERT_EQ(Home().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 at = manager->posList[static_cast<size_t>(i)]->Position();
        // Respawned soldiers stand on their positions at once; they do not walk there from the
        // start point as new ones do.
        EXPECT_EQ(Home()[i]->Object().Position(), at);
        EXPECT_EQ(Home()[i]->itemPos, at);
        EXPECT_EQ(Home()[i]->posID, i);
    }
    EXPECT_EQ(Home()[1]->soldierID, 4);
    // The next free position comes after the two restored ones, so the first soldier made goes to
    // position 2.
    EXPECT_EQ(manager->curPosID, 2);
    ASSERT_TRUE(RunUntil([&] { return Home().size() == 3; }, 2.5));
    EXPECT_EQ(Home()[2]->posID, 2);
    // More than two intervals with all three positions taken: the count must stay at three.
    Seconds(5);
    EXPECT_EQ(Home().size(), 3u);
    EXPECT_EQ(UserData::GetHasPlayerSoldier(),
              (std::vector<SoldierPosData>{{0, 0, 2}, {0, 1, 4}, {0, 2, 2}}));
}

TEST_F(Barracks, ABarracksWithHiddenPositionsShowsThemOnceBuilt) {
    NewBase();
    MM_SoldierPos_Manager* manager = AddManager(0, {{}}, {{0, 0, "0"}});
    BarracksSpec spec;
    MM_CreateSoldier* b = AddBarracks(spec, manager);
    // Set before Enable because initialisation is what hides the positions.
    b->isUnlockShowPos = true;
    Enable();  // the positions come first among the base's children: the barracks hides them after
    EXPECT_FALSE(manager->Object().ActiveSelf());
    Pay(Zone(b, 0));
    EXPECT_TRUE(manager->Object().ActiveSelf());
    EXPECT_TRUE(manager->IsHasItemPos());
}

// The whole road through a level scene file: the commander stands in the barracks' zone and
// pays with the gold he carries, the barracks is built and starts the level's game, then he
// buys the second position with its own zone and the barracks fills both.
TEST_F(Barracks, ACommanderBuysTheBarracksAndAPositionInALevelScene) {
    // References that begin with "@" follow object names from the root, and "#" picks a component
    // on the object found. The names are thus part of the wiring: renaming an object means
    // changing the paths through it. The barracks costs 4 gold and the second position 3.
    Write("Scenes/GameScene_1.json", R"([
  {"name": "SceneTra", "components": [{"type": "MM_SceneTra"}], "children": [
    {"name": "PosManager", "position": [0, 0, 10],
     "components": [{"type": "MM_SoldierPos_Manager", "unlockGameLevelList": [0],
                     "unlockPlayerLevelList": [0], "unlockPosTraList": ["0/1"]}],
     "children": [
       {"name": "Pos_0", "components": [{"type": "MM_SoldierPosItem"}]},
       {"name": "Pos_1", "position": [6, 0, 0],
        "components": [{"type": "MM_SoldierPosItem", "isStartUnlock": false, "unlockGold": 3,
                        "subGoldCollider": "@SceneTra/PosManager/Pos_1/Zone#MM_UpdateCollider",
                        "m_NoUnlock_Obj": "@SceneTra/PosManager/Pos_1/Sign"}],
        "children": [{"name": "Sign"},
                     {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]},
                                                     {"type": "MM_UpdateCollider", "proType": 1, "addInterval": 0.2}]}]}]},
    {"name": "Barracks", "position": [10, 0, 0],
     "components": [{"type": "MM_CreateSoldier", "isStartShow": true,
                     "m_SoldierPosManager_Tra": "@SceneTra/PosManager", "m_StartPos_Tra": "@SceneTra/Barracks/Start",
                     "m_CreateTimeUI_Obj": "@SceneTra/Barracks/Bar",
                     "m_UnlockCollider_Objs": ["@SceneTra/Barracks/Zone_0"], "m_Create_Objs": ["@SceneTra/Barracks/Model_0"],
                     "unlockLevels": [1], "unlockPlayerLevels": [1], "unlockGolds": [4], "createSoldierIDs": [2],
                     "createInterval": 1}],
     "children": [{"name": "Start", "position": [0, 0, -2]}, {"name": "Bar", "components": [{"type": "MM_SoldierHP"}]},
                  {"name": "Model_0"},
                  {"name": "Zone_0", "position": [0, 0, 4],
                   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2]},
                                  {"type": "MM_UpdateCollider", "proType": 1, "addInterval": 0.2}]}]}]}
])");
    // 8 gold pays for both purchases and leaves a remainder: 8 - 4 = 4 after the barracks, 4 - 3 =
    // 1 after the position. The exact balances below would reveal an overcharge.
    UserData::SetGold(1, 8);
    StartLevel(1);
    auto load = p->Scene().LoadSceneAsync("GameScene_1");
    ASSERT_TRUE(RunUntil([&] { return load->isDone; }, 2)) << load->error;
    ASSERT_TRUE(load->error.empty()) << load->error;
    ASSERT_EQ(AllOf<MM_CreateSoldier>().size(), 1u);
    ASSERT_EQ(AllOf<MM_SoldierPos_Manager>().size(), 1u);
    MM_CreateSoldier* b = AllOf<MM_CreateSoldier>()[0];
    MM_SoldierPos_Manager* manager = AllOf<MM_SoldierPos_Manager>()[0];
    ASSERT_TRUE(ZoneShown(b, 0));
    // The manager's list "0/1" opens both positions by level, yet position 1 is left out until its
    // price is paid.
    EXPECT_EQ(PosIDs(manager), (std::vector<int>{0}));

    platform::SceneObject* commander = gm->m_Player_Obj.Get();
    ASSERT_TRUE(commander);
    // No helper pays here. He is put inside the trigger and the zone draws the gold from him over
    // time, hence the wait of up to ten seconds.
    commander->SetPosition(b->m_UnlockCollider_Objs[0]->Position());
    ASSERT_TRUE(RunUntil([&] { return b->IsUnlock(); }, 10));
    EXPECT_TRUE(UserData::IsStartGame());
    EXPECT_EQ(UserData::GetGold(1), 4);
    EXPECT_TRUE(ModelShown(b, 0));

    MM_SoldierPosItem* second = manager->Object().Child(1)->Get<MM_SoldierPosItem>();
    // The zone's world position is used, since it sits below the position, which sits below the
    // manager.
    commander->SetPosition(second->subGoldCollider->Object().Position());
    ASSERT_TRUE(RunUntil([&] { return second->isUnlock; }, 10));
    EXPECT_EQ(UserData::GetGold(1), 1);
    EXPECT_EQ(UserData::GetUnlockProgress("SoldierPos_Manager_1_1"), 3);
    EXPECT_FALSE(Shown(second->m_NoUnlock_Obj));
    commander->SetPosition({-20, 0, -20});  // off the zones

    ASSERT_TRUE(RunUntil([&] { return Home().size() == 2; }, 5));
    EXPECT_EQ(UserData::GetHasPlayerSoldier(), (std::vector<SoldierPosData>{{0, 0, 2}, {0, 1, 2}}));
    // New soldiers start at the barracks and walk. Waiting for Idle makes sure that the second one
    // has arrived before its distance is measured, and 0.2 allows for stopping slightly short of
    // the exact point.
    ASSERT_TRUE(RunUntil([&] { return Home()[1]->state == SoldierState::Idle; }, 10));
    EXPECT_LT(glm::distance(Home()[1]->Object().Position(), second->Object().Position()), 0.2f);
}
