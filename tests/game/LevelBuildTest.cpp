/*
 * Checks the manager's side of a level: which base is built, how the commander is replaced, how
 * dropped gold is saved and picked up, and whom soldiers and enemies target. Tests start from a
 * level built through the fixture or by calling gm->Init on a prepared save, then compare the
 * scene anchors with the saved data. Many expected values rest on the fixture's geometry and child
 * order. Where a change shows only after an update, the test runs frames before looking.
 */
#include <glm/gtx/norm.hpp>

#include "economy/MM_Gold.h"
#include "game/FlowWorld.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "units/MM_PlayerSoldier.h"

class LevelBuild : public FlowWorld {};

// Which base gets built for a saved level and base index.
TEST_F(LevelBuild, BuildsTheSavedBaseWithTheIndexClampedAndTheTemporaryLevelPastTheTable) {
    // The first three fields are written to the save and the rest are expected after Init. A
    // temporaryLevel of 0 means none is saved.
    struct Case {
        int savedLevel, savedBase, temporaryLevel;
        int curLevel, curEnemyID;
        const char* base;
    };
    // In the last row level 9 is past the five configured levels, so temporary level 2 is built,
    // yet the base index 1 is the one saved under level 9. That index picks the second entry of
    // "2/3", which is enemy 3.
    const Case cases[] = {
        {1, 0, 0, 1, 0, "Base_1"},   // one base
        {2, 1, 0, 2, 1, "Base_3"},   // second base of two
        {2, 5, 0, 2, 1, "Base_3"},   // index past the end: the last base
        {2, -3, 0, 2, 0, "Base_2"},  // negative index: the first base
        {9, 1, 2, 2, 1, "Base_3"},   // beyond the table: the temporary level, with the campaign level's index
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.savedLevel << " base " << c.savedBase);
        // Each case gets a new boot with an empty save, so no level, base index or temporary level
        // carries over from the row before.
        Boot();
        UserData::SetRecentLevel(c.savedLevel);
        UserData::SetRecentLevelEnemyID(c.savedLevel, c.savedBase);
        if (c.temporaryLevel) UserData::SetTemporaryLevel(c.temporaryLevel);
        gm->Init();
        EXPECT_EQ(gm->curLevel, c.curLevel);
        EXPECT_EQ(gm->curEnemyID, c.curEnemyID);
        ASSERT_TRUE(gm->m_Level_Obj);
        EXPECT_EQ(gm->m_Level_Obj->Name(), c.base);
        EXPECT_EQ(gm->m_Level_Obj->Position(), glm::vec3(0, 0, 30));
        EXPECT_EQ(gm->m_Level_Obj->Parent(), tra->m_Level_Tra.Get());
        EXPECT_EQ(gm->gameState, GameState::Playing);
        // The clamped index is the manager's own: the save keeps what it had.
        EXPECT_EQ(UserData::GetRecentLevelEnemyID(c.savedLevel), c.savedBase);
    }
}

TEST_F(LevelBuild, RebuildingReplacesTheLevelObjectAndTheCommander) {
    StartLevel(1);
    // StartLevel has already built one level and one commander, so this second round must replace
    // both instead of adding to them.
    gm->Init();
    gm->OnInit_Player();
    Frames(1);
    EXPECT_EQ(Live(tra->m_Level_Tra), 1);
    EXPECT_EQ(Commanders(), 1);
    ASSERT_TRUE(gm->m_Player_Obj);
    EXPECT_EQ(gm->m_Player_Obj->Position(), glm::vec3(0, 0, -5));
    // The commander hangs from the GameTra object itself, not from one of its child anchors.
    EXPECT_EQ(gm->m_Player_Obj->Parent(), &tra->Object());
    EXPECT_EQ(camera->Object().Position(), glm::vec3(0, 0, -5));

    // The only player level pairs soldierID 1 with ridingID 3, so the flag turns the refresh from
    // the Commander prefab to the Rider.
    gm->isRiding = true;
    gm->OnRefreshPlayer(glm::vec3(2, 0, 2));
    Frames(1);
    EXPECT_EQ(Commanders(), 1);
    EXPECT_EQ(gm->m_Player_Obj->Name(), "Rider");
    EXPECT_EQ(gm->m_Player_Obj->Position(), glm::vec3(2, 0, 2));
    gm->OnRefreshPlayer(1, glm::vec3(1, 0, 1));  // an explicit unit overrides the riding flag
    Frames(1);
    EXPECT_EQ(gm->m_Player_Obj->Name(), "Commander");
    EXPECT_EQ(Commanders(), 1);
}

TEST_F(LevelBuild, TheTenSecondCheckReportsAMissingLevelObjectOnce) {
    // Half a second more than ten makes sure the check has come round. With the level object
    // present it must stay silent.
    StartLevel(1);
    Seconds(10.5);
    EXPECT_EQ(CountEvents("NoHasLevel", "NoHasLevel"), 0);

    gm->Init();
    // Destroying the object after Init leaves the manager believing a base was built. The expected
    // value 1_0 matches level 1 and base index 0, and the further 11 seconds show that the report
    // is not repeated.
    p->Scene().Destroy(gm->m_Level_Obj.Get());  // a base that vanished right after it was built
    Seconds(10.5);
    EXPECT_EQ(EventValues("NoHasLevel", "NoHasLevel"), std::vector<std::string>{"1_0"});
    Seconds(11);
    EXPECT_EQ(CountEvents("NoHasLevel", "NoHasLevel"), 1);
}

TEST_F(LevelBuild, TheGameClockScalesTheFrameTimeInAndOutOfPhysics) {
    // At half speed a frame of 1/60 s becomes about 0.0083 s and a physics step of 0.02 s becomes
    // 0.01 s.
    gm->timeVar = 0.5f;
    // Starting at -1 makes a callback that never ran fail the check. Three frames last 0.05 s,
    // longer than two physics steps, so both callbacks get their turn.
    float inUpdate = -1, inFixed = -1;
    struct Probe : platform::Behaviour {
        float* u;
        float* f;
        void Update() override { *u = MM_GameManager::GetDeltaTime(); }
        void FixedUpdate() override { *f = MM_GameManager::GetDeltaTime(); }
    };
    Probe* probe = p->Scene().CreateObject("Probe")->Add<Probe>();
    probe->u = &inUpdate;
    probe->f = &inFixed;
    Frames(3);
    EXPECT_FLOAT_EQ(inUpdate, 0.5f / 60.0f);
    EXPECT_FLOAT_EQ(inFixed, 0.5f * 0.02f);
}

// ---------------------------------------------------------------- dropped gold

class DroppedGold : public FlowWorld {};

TEST_F(DroppedGold, ThePositionListsFollowEveryChangeAndReloadAsPieces) {
    StartLevel(1);
    // The kind 1 list grows to x = 1, 3, 1: two created pieces, one of them asked for as kind 7,
    // and then the point that is only recorded. The repeated point is kept, which the removal
    // below depends on.
    gm->OnCreateFallGold(1, {1, 0, 1});
    gm->OnCreateFallGold(2, {2, 0, 2});
    gm->OnCreateFallGold(7, {3, 0, 3});  // any other kind is kept as kind 1
    gm->OnAddFallGoldPos(1, {1, 0, 1});
    EXPECT_EQ(UserData::GetFallGoldPosList(1), (std::vector<glm::vec3>{{1, 0, 1}, {3, 0, 3}, {1, 0, 1}}));
    EXPECT_EQ(UserData::GetFallGoldPosList(2), (std::vector<glm::vec3>{{2, 0, 2}}));
    EXPECT_EQ(Live(tra->m_Gold_Tra), 3);  // recording a spilled piece spawns nothing

    gm->OnRemoveFallGoldPos(1, {1, 0, 1});        // only the first equal point goes
    gm->OnRemoveFallGoldPos(1, {1, 0, 1.001f});  // no exact match: unchanged
    EXPECT_EQ(UserData::GetFallGoldPosList(1), (std::vector<glm::vec3>{{3, 0, 3}, {1, 0, 1}}));

    // Init spawns the saved pieces again, so the scene now has one for every recorded point,
    // including the one that was only recorded before. Kind 1 comes first and each kind keeps its
    // list order, which fixes the indices checked below.
    Restart();
    gm->Init();
    Frames(1);
    std::vector<MM_Gold*> pieces;
    for (platform::SceneObject* c : tra->m_Gold_Tra->Children())
        if (!c->IsDestroying()) pieces.push_back(c->Get<MM_Gold>());
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0]->type, 1);
    EXPECT_EQ(pieces[0]->startPos, glm::vec3(3, 0, 3));
    EXPECT_EQ(pieces[1]->startPos, glm::vec3(1, 0, 1));
    EXPECT_EQ(pieces[2]->type, 2);
    EXPECT_EQ(pieces[2]->startPos, glm::vec3(2, 0, 2));
}

TEST_F(DroppedGold, PickUpAllHandsOnlyFreePiecesToTheCommander) {
    StartLevel(1);
    for (int i = 0; i < 3; ++i) gm->OnCreateFallGold(1, {static_cast<float>(i), 0, 5});
    gm->OnCreateFallGold(2, {9, 0, 5});
    Frames(1);
    // Children follow creation order, so index 1 is the piece at x = 1.
    MM_Gold* flying = tra->m_Gold_Tra->Child(1)->Get<MM_Gold>();
    flying->isAnim = true;  // already on its way somewhere: not picked up again
    gm->OnPickUpAllGold();
    // The flying piece keeps its saved point and adds nothing to the balance. The two free pieces
    // of kind 1 and the single one of kind 2 each count for one gold.
    EXPECT_EQ(UserData::GetFallGoldPosList(1), (std::vector<glm::vec3>{{1, 0, 5}}));
    EXPECT_TRUE(UserData::GetFallGoldPosList(2).empty());
    EXPECT_EQ(UserData::GetGold(1), 2);
    EXPECT_EQ(UserData::GetGold(2), 1);
}

// ---------------------------------------------------------------- targeting

class Targeting : public FlowWorld {};

TEST_F(Targeting, NearestSoldierOutOnTheAttackWithTiesToTheLowerIndex) {
    StartLevel(1);
    // With nobody on the attack anchor the answer is null, not the commander.
    EXPECT_EQ(gm->GetPlayerSoldier({0, 0, 0}), nullptr);
    const glm::vec3 at[] = {{2, 0, 0}, {-2, 0, 0}, {0, 0, 1}};
    std::vector<platform::SceneObject*> soldiers;
    for (const glm::vec3& pos : at) {
        platform::SceneObject* s = p->Scene().CreateObject("Out", tra->m_GoAttack_Tra.Get());
        s->SetPosition(pos);
        soldiers.push_back(s);
    }
    struct Case {
        glm::vec3 from;
        int expected;
    };
    // In squared distances, from (0, 0, -5) soldiers 0 and 1 are both at 29 and soldier 2 at 36,
    // so the tie goes to index 0. From (-1.5, 0, 0) soldier 1 is at 0.25 against 3.25 for soldier
    // 2.
    const Case cases[] = {{{0, 0, 0}, 2}, {{0, 0, -5}, 0}, {{-1.5f, 0, 0}, 1}, {{0, 0, 9}, 2}};
    for (const Case& c : cases) EXPECT_EQ(gm->GetPlayerSoldier(c.from), soldiers[c.expected]);
}

TEST_F(Targeting, NearestLivingEnemyGroupWithTiesToTheLowerIndexAndNothingWhenAllAreDead) {
    StartLevel(1);  // Group_0 at x = 5, Group_1 at x = -5, both at z = 40
    const std::vector<MM_EnemyManager*> g = Groups();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(gm->GetEnemyManager({0, 0, 40}), &g[0]->Object());  // equally far
    EXPECT_EQ(gm->GetEnemyManager({-4, 0, 40}), &g[1]->Object());
    KillAll(g[0]);
    // The query stands exactly where the dead group is, so the answer ten units away shows that
    // dead groups are left out before distances are compared.
    EXPECT_EQ(gm->GetEnemyManager({5, 0, 40}), &g[1]->Object());
    KillAll(g[1]);
    EXPECT_EQ(gm->GetEnemyManager({5, 0, 40}), nullptr);
}

TEST_F(Targeting, RefreshingTheTargetGivesEveryAttackerTheNearestGroupUntilTheStageIsWon) {
    StartLevel(1);
    const std::vector<MM_EnemyManager*> g = Groups();
    std::vector<MM_PlayerSoldier*> out;
    for (int i = 0; i < 2; ++i) {
        platform::SceneObject* s = p->Scene().CreateObject("Out", tra->m_GoAttack_Tra.Get());
        // This spot is closer to Group_0 (squared distance 26) than to Group_1 (106), so only the
        // death of Group_0 can explain the switch.
        s->SetPosition({4, 0, 35});
        out.push_back(s->Add<MM_PlayerSoldier>());
    }
    KillAll(g[0]);
    gm->OnRefreshEnemyManager();
    for (MM_PlayerSoldier* s : out) EXPECT_EQ(s->enemyManager.Get(), &g[1]->Object());

    // The targets are set back to the dead Group_0 by hand; if the refresh still wrote anything
    // after the win, the last check would see it.
    for (MM_PlayerSoldier* s : out) s->enemyManager = &g[0]->Object();
    KillAll(g[1]);
    gm->OnRefreshEnemyManager();  // won: nothing changes
    for (MM_PlayerSoldier* s : out) EXPECT_EQ(s->enemyManager.Get(), &g[0]->Object());
}

TEST_F(Targeting, AttackStateFollowsTheSoldiersOut) {
    StartLevel(1);
    MM_Player* player = gm->m_Player_Obj->Get<MM_Player>();
    gm->OnGoAttack();  // nobody at the barracks: only the commander is armed
    EXPECT_TRUE(player->isCanAttack);
    EXPECT_TRUE(gm->isAttack);
    Frames(1);
    EXPECT_FALSE(gm->isAttack);  // nobody is out

    // A plain object under the attack anchor is enough to count as a soldier out; no soldier
    // component is needed.
    platform::SceneObject* s = p->Scene().CreateObject("Out", tra->m_GoAttack_Tra.Get());
    EXPECT_TRUE(gm->IsHasPlayerSoldier());
    EXPECT_TRUE(player->isCanAttack);
    p->Scene().Destroy(s);
    // The answer is read after a frame, once the destroyed soldier has gone from the anchor.
    Frames(1);
    EXPECT_FALSE(gm->IsHasPlayerSoldier());
    EXPECT_FALSE(player->isCanAttack);
}

TEST_F(LevelBuild, GoldDisplaysShowTheKindsIconAndTheNumber) {
    // Icons are listed in kind order while kinds count from 1, so kind 1 shows entry 0 and kind 3
    // shows entry 2.
    gm->m_Gold_Sprites = {platform::Sprite{"gold_1"}, platform::Sprite{"gold_2"}, platform::Sprite{"ads_gold"}};
    platform::SceneObject* icon = p->Scene().CreateObject("Icon");
    platform::UiImage* image = icon->Add<platform::UiImage>();
    platform::SceneObject* label = p->Scene().CreateObject("Label");
    platform::UiText* text = label->Add<platform::UiText>();
    UserData::SetGold(GoldType::ADsGold, 42);
    struct Case {
        int type, num;
        const char *sprite, *text;
    };
    const Case cases[] = {{1, 7, "gold_1", "7"}, {2, 1250, "gold_2", "1250"}};
    for (const Case& c : cases) {
        // This form takes the scene objects and finds the image and text on them; the calls after
        // the loop pass the components directly.
        gm->OnShowGold(c.type, c.num, icon, label);
        EXPECT_EQ(image->sprite.name, c.sprite);
        EXPECT_EQ(text->text, c.text);
    }
    gm->OnShowGold(3, image, text);  // the saved balance of that kind
    EXPECT_EQ(image->sprite.name, "ads_gold");
    EXPECT_EQ(text->text, "42");
    text->text = "kept";
    gm->OnShowGold(1, 5, image, nullptr);  // no text: only the icon changes
    EXPECT_EQ(image->sprite.name, "gold_1");
    EXPECT_EQ(text->text, "kept");
}
