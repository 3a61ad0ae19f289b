/*
 * Checks the steps from the last enemy's death to the next base or level, mostly by calling the
 * game manager directly instead of steering the commander. Each test starts a level, empties the
 * base and waits for the camera to return from the win point before it calls the win. After that
 * it follows the game state, the save and the live objects while game time is stepped. The base,
 * the commander and the settlers' panel change at different moments of this sequence, so the
 * checks depend on when they are made.
 */
#include "game/FlowWorld.h"
#include "game/MM_PassLevelAnim.h"
#include "game/MM_Settler.h"
#include "platform/physics/BoxCollider.h"

class WinFlow : public FlowWorld {
protected:
    // Open takes both the enabled collider and the visible marker. The win object's own active
    // state says nothing, as it is on from the start of the level.
    bool WinPointOpen() {
        MM_LevelManager* level = gm->LevelManager();
        return level && level->m_GameWin_Obj->Get<platform::BoxCollider>()->Enabled() &&
               level->m_GameWinUI_Obj->ActiveSelf();
    }
    platform::SceneObject* Pass() { return gm->m_PassLevelAnim_Obj.Get(); }
    // Waits until `t` seconds after `from`.
    void Until(double from, double t) {
        while (Now() < from + t) Frames(1);
    }
};

TEST_F(WinFlow, TheLastDeathOpensTheWinPointAndTheCameraShowsItOncePerLevel) {
    StartLevel(2);
    EXPECT_FALSE(WinPointOpen());
    EXPECT_TRUE(gm->LevelManager()->m_GameWin_Obj->ActiveSelf());
    EXPECT_FALSE(camera->isMove);

    // Reporting this one death is enough, so it is the last one the base was waiting for.
    Groups()[0]->OnEnemySoldierDeath(0);
    EXPECT_TRUE(WinPointOpen());
    EXPECT_TRUE(camera->isMove);
    // Play is paused while the camera is away and resumes when it returns.
    EXPECT_EQ(gm->gameState, GameState::Pause);
    ASSERT_TRUE(RunUntil([&] { return !camera->isMove; }, 20));
    EXPECT_EQ(gm->gameState, GameState::Playing);
    // The save now marks the win point of level 2 as shown, which is why later stages of the level
    // skip the camera move.
    EXPECT_FALSE(UserData::IsFirstUnlock("GameWin2"));

    // The periodic check and the next stage of the same level do not show it again.
    Seconds(2.5);
    EXPECT_FALSE(camera->isMove);
    gm->OnGame_Win();
    // The level object is missing for a while between two bases, so it is checked along with the
    // state.
    ASSERT_TRUE(RunUntil([&] { return gm->gameState == GameState::Playing && gm->m_Level_Obj; }, 10));
    Frames(1);
    EXPECT_EQ(gm->m_Level_Obj->Name(), "Base_3");
    EXPECT_FALSE(WinPointOpen());
    KillEveryEnemy();
    EXPECT_TRUE(WinPointOpen());
    EXPECT_FALSE(camera->isMove);
    EXPECT_EQ(gm->gameState, GameState::Playing);
}

TEST_F(WinFlow, ABaseWithoutEnemiesIsWonAtItsStart) {
    StartLevel(3);
    KillEveryEnemy();
    // The camera move has to finish before the restart; the last check below relies on it counting
    // as shown.
    ASSERT_TRUE(RunUntil([&] { return !camera->isMove; }, 20));
    Restart();  // the dead stay dead in the save: the rebuilt base starts empty
    MM_LevelManager* level = StartLevel(3);
    // The sum still counts the three soldiers that belong to the base, while the living count
    // leaves out those the save records as dead.
    EXPECT_EQ(level->soldierSum, 3);
    EXPECT_EQ(level->LivingCount(), 0);
    // No further death can report itself here, so the base has to find out at its start that it is
    // already won.
    EXPECT_TRUE(WinPointOpen());
    EXPECT_FALSE(camera->isMove);  // shown once for this level already
}

TEST_F(WinFlow, TouchingTheWinPointTwiceRunsOneWin) {
    StartLevel(2);
    KillEveryEnemy();
    ASSERT_TRUE(RunUntil([&] { return !camera->isMove; }, 20));
    // Two calls in the same frame and one a second later, all before the next base is up.
    gm->OnGame_Win();
    gm->OnGame_Win();
    Seconds(1);
    gm->OnGame_Win();
    EXPECT_EQ(EventValues("GameLevel", "Win"), std::vector<std::string>{"level_2_0"});
    EXPECT_EQ(gm->curEnemyID, 1);
    // Longer than the whole sequence, which takes about 5.5 s, so a second one started by the
    // extra calls would have left its traces.
    Seconds(6);
    EXPECT_EQ(UserData::GetRecentLevelEnemyID(2), 1);
    EXPECT_EQ(Live(tra->m_Level_Tra), 1);
}

// Walks the timeline of a stage win: the flag first, the settlers' panel at about 2 s, the old
// base and its gold gone by 3.1 s, the next base at about 5.5 s. Each step is checked shortly
// before or after its moment.
TEST_F(WinFlow, AStageWinReachesTheNextBaseOnTimeWithOneLevelObjectAndOneCommander) {
    StartLevel(2);
    gm->OnCreateFallGold(1, {1, 0, 1});
    gm->OnCreateFallGold(2, {2, 0, 2});
    KillEveryEnemy();
    ASSERT_TRUE(RunUntil([&] { return !camera->isMove; }, 20));
    // Later waits are measured from here, so their rounding to whole frames does not add up.
    const double t0 = Now();
    gm->OnGame_Win();
    EXPECT_EQ(gm->gameState, GameState::Result);
    EXPECT_EQ(UserData::GetRecentLevelEnemyID(2), 1);
    // The saved gold is cleared at once, within the win call; the pieces in the scene are checked
    // later.
    EXPECT_TRUE(UserData::GetFallGoldPosList(1).empty());
    EXPECT_TRUE(UserData::GetFallGoldPosList(2).empty());

    Until(t0, 0.9);
    EXPECT_EQ(Live(tra->m_Effect_Tra), 1);  // the flag (the commander's build effect is gone by now)
    Until(t0, 1.9);
    EXPECT_FALSE(Pass()->ActiveSelf());
    Until(t0, 2.1);
    EXPECT_TRUE(Pass()->ActiveSelf());
    EXPECT_TRUE(Pass()->Get<MM_PassLevelAnim>()->isMove);
    EXPECT_EQ(Pass()->GetInChildren<MM_Settler>()->AnimState(), 1);
    Until(t0, 3.1);
    EXPECT_FALSE(gm->m_Level_Obj);
    EXPECT_EQ(Live(tra->m_Gold_Tra), 0);
    Until(t0, 5.4);
    EXPECT_FALSE(gm->m_Level_Obj);
    EXPECT_EQ(gm->gameState, GameState::Result);
    // The commander stays in the scene while there is no base.
    EXPECT_EQ(Commanders(), 1);
    Until(t0, 5.6);
    ASSERT_TRUE(gm->m_Level_Obj);
    EXPECT_EQ(gm->m_Level_Obj->Name(), "Base_3");
    EXPECT_FALSE(Pass()->ActiveSelf());
    EXPECT_EQ(gm->gameState, GameState::Playing);

    // Time for a delayed second build to show itself in the counts below.
    Seconds(3);
    EXPECT_EQ(Live(tra->m_Level_Tra), 1);
    EXPECT_EQ(Commanders(), 1);
    EXPECT_EQ(gm->m_Player_Obj->Position(), glm::vec3(0, 0, -5));
    // Winning a stage moves only the base number; the saved level stays.
    EXPECT_EQ(UserData::GetRecentLevel(), 2);
}

TEST_F(WinFlow, ALevelWinAdvancesTheSavedLevelAndDrawsATemporaryLevelPastTheTable) {
    struct Case {
        int level;
        int nextLevel;
        bool temporary;  // past the table: a level from startRandomLevel to the last is drawn
    };
    // Level 1 simply leads to 2. Level 5 is the last in this table, so 6 is saved as the level
    // reached while a level from the table is drawn to be played.
    const Case cases[] = {{1, 2, false}, {5, 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        Boot();
        StartLevel(c.level);
        // The start mark, the soldiers and the gold are set so that the checks after the win can
        // see them cleared.
        UserData::SetIsStartGame(1);
        UserData::SetHasPlayerSoldier({{0, 0, 2}});
        BuildBase({0});
        gm->OnCreateFallGold(1, {1, 0, 1});
        KillEveryEnemy();
        ASSERT_TRUE(RunUntil([&] { return !camera->isMove; }, 20));
        gm->OnGame_Win();
        EXPECT_EQ(UserData::GetRecentLevel(), c.nextLevel);
        EXPECT_GE(UserData::GetRecentLoadID(), 0);
        EXPECT_LE(UserData::GetRecentLoadID(), StaticData::loadSum);
        EXPECT_FALSE(UserData::IsStartGame());
        EXPECT_TRUE(UserData::GetFallGoldPosList(1).empty());
        EXPECT_TRUE(UserData::GetHasPlayerSoldier().empty());
        if (c.temporary) {
            EXPECT_GE(UserData::GetTemporaryLevel(), StaticData::startRandomLevel);
            EXPECT_LE(UserData::GetTemporaryLevel(), 5);
            // The drawn level is the one played, not the saved number 6.
            EXPECT_EQ(gm->curLevel, UserData::GetTemporaryLevel());
        }
        // After a level win the base is removed and none follows by itself, unlike after a stage
        // win.
        Seconds(1.2);
        EXPECT_FALSE(gm->m_Level_Obj);
        EXPECT_EQ(Live(tra->m_Level_Tra), 0);

        // The next start plays the saved (or temporary) level from its first base.
        Restart();
        gm->Init();
        EXPECT_EQ(gm->curLevel, c.temporary ? UserData::GetTemporaryLevel() : c.nextLevel);
        EXPECT_EQ(gm->curEnemyID, 0);
    }
}

// Follows a death through the fail report, the dropped stack, a restart from the result panel and
// a restart of the app.
TEST_F(WinFlow, TheCommandersDeathDropsHisStackFailsAndARestartKeepsTheBase) {
    StartLevel(1);
    UserData::SetHasPlayerSoldier({{0, 0, 2}});
    MM_Player* player = gm->m_Player_Obj->Get<MM_Player>();
    player->Object().SetPosition({4, 0, 4});
    for (int i = 0; i < 3; ++i) player->OnAddGold(1, 1);
    player->OnAddGold(2, 1);
    Frames(30);
    // Read just before the blow because the dropped positions are compared exactly.
    const glm::vec3 at = player->Object().Position();
    player->OnAddHarm(1e6f);
    EXPECT_EQ(gm->gameState, GameState::Result);
    EXPECT_EQ(EventValues("GameLevel", "Fail"), std::vector<std::string>{"level_1"});
    // One position is saved for each piece: three for the first kind, one for the second.
    EXPECT_EQ(UserData::GetFallGoldPosList(1), (std::vector<glm::vec3>{at, at, at}));
    EXPECT_EQ(UserData::GetFallGoldPosList(2), (std::vector<glm::vec3>{at}));
    // The carried pieces fell to the ground and were not credited.
    EXPECT_EQ(UserData::GetGold(1), 0);

    // The result panel's restart: a new commander at the start, base and gold untouched.
    gm->OnInit_Player();
    gm->gameState = GameState::Playing;
    Frames(1);
    EXPECT_EQ(Commanders(), 1);
    EXPECT_EQ(gm->m_Player_Obj->Position(), glm::vec3(0, 0, -5));
    EXPECT_EQ(gm->m_Level_Obj->Name(), "Base_1");

    // After an app restart the pieces lie where he fell and the saved soldiers are kept.
    Restart();
    OpenHud();
    Frames(1);
    int pieces = 0;
    for (platform::SceneObject* c : tra->m_Gold_Tra->Children()) pieces += c->IsDestroying() ? 0 : 1;
    // Three pieces of the first kind and one of the second.
    EXPECT_EQ(pieces, 4);
    EXPECT_EQ(UserData::GetHasPlayerSoldier().size(), 1u);
    EXPECT_EQ(gm->m_Player_Obj->Position(), glm::vec3(0, 0, -5));
}

// A death while the win is played out must neither report a failure nor stop the win.
TEST_F(WinFlow, ADeathDuringTheWinSequenceIsIgnored) {
    StartLevel(2);
    KillEveryEnemy();
    ASSERT_TRUE(RunUntil([&] { return !camera->isMove; }, 20));
    gm->OnGame_Win();
    // The win has begun but the next base is still seconds away.
    Seconds(0.3);
    gm->m_Player_Obj->Get<MM_Player>()->OnAddHarm(1e6f);
    EXPECT_EQ(CountEvents("GameLevel", "Fail"), 0);
    // The sequence must still run to its end, although the commander was hit in the middle of it.
    ASSERT_TRUE(RunUntil([&] { return gm->m_Level_Obj && gm->gameState == GameState::Playing; }, 8));
    EXPECT_EQ(gm->m_Level_Obj->Name(), "Base_3");
}

TEST_F(WinFlow, TheNextBaseSequenceShowsTheSettlersThenReopensTheBase) {
    StartLevel(2);
    MM_SceneTra* base = BuildBase({0});
    platform::SceneObject* item = base->Object().Child(0);
    // Switched off by hand, so that its return can only come from the sequence.
    item->SetActive(false);
    gm->OnGame_Next_2();
    EXPECT_TRUE(Pass()->ActiveSelf());
    Seconds(1.1);
    EXPECT_FALSE(Pass()->ActiveSelf());
    EXPECT_TRUE(item->ActiveSelf());
    // The camera is back on the commander once the panel has closed.
    EXPECT_EQ(camera->Object().Position(), gm->m_Player_Obj->Position());
}

// Switching the panel on puts the settlers and the camera on the start mark; they walk only after
// OnMove.
TEST_F(WinFlow, TheSettlersWalkFromMarkToMarkWithTheCameraOnThem) {
    platform::SceneObject* pass = Pass();
    MM_PassLevelAnim* anim = pass->Get<MM_PassLevelAnim>();
    pass->SetActive(true);
    platform::SceneObject* settlers = anim->m_Settlers_Obj.Get();
    EXPECT_EQ(settlers->Position(), glm::vec3(-3, 0, 60));
    EXPECT_EQ(camera->Object().Position(), glm::vec3(-3, 0, 60));
    Seconds(1);
    EXPECT_EQ(settlers->Position(), glm::vec3(-3, 0, 60));  // waits for the word
    anim->OnMove();
    Seconds(1);
    // Two units in the first second. The six units from -3 to 3 thus take 3 s, and the wait below
    // ends a second after their arrival.
    EXPECT_NEAR(settlers->Position().x, -1, 0.05);
    EXPECT_NEAR(camera->Object().Position().x, settlers->Position().x, 0.05);
    Seconds(3);
    EXPECT_EQ(settlers->Position(), glm::vec3(3, 0, 60));  // lands on the end mark and stays
    pass->SetActive(false);
    pass->SetActive(true);  // shown again: back at the start, standing
    EXPECT_EQ(settlers->Position(), glm::vec3(-3, 0, 60));
    EXPECT_FALSE(anim->isMove);
}
