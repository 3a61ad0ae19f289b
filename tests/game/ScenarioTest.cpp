/*
 * Plays the game from boot to result with a held finger and reads the outcome from the manager
 * singletons, the scene and the save. The fixture first waits until play is on. Each test then
 * brings the level to a turning point, such as a win, a death or a visit to the attack pad, and
 * checks what the game rebuilt. Walk carries the steering: it aims the finger anew before each
 * frame until the test's own condition holds. Tests that boot again must wait for play again
 * before they use the managers.
 */
#include <glm/geometric.hpp>

#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "game/MM_StartAttack.h"
#include "platform/physics/BoxCollider.h"
#include "support/GameWorld.h"
#include "ui/UI_Main.h"
#include "ui/UI_Result.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Player.h"

// The whole game on the real content, played with the scripted finger.
class Scenario : public GameWorld {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a HUD that
    // never came up.
    void SetUp() override {
        GameWorld::SetUp();
        ASSERT_TRUE(WaitForPlay());
    }

    // Until the HUD has built the level and the commander and play is on.
    bool WaitForPlay(double maxSeconds = 20) {
        return RunUntil(PlayIsOn, maxSeconds);
    }
    MM_GameManager& Gm() { return *MM_GameManager::instance; }
    MM_GameTra& Tra() { return *MM_GameTra::instance; }
    // Looked up on each call, because a restart or a new base replaces the commander. Gives null
    // while there is none.
    MM_Player* Player() { return Gm().m_Player_Obj ? Gm().m_Player_Obj->Get<MM_Player>() : nullptr; }

    // The collider decides here: the win object is already active when a level starts, with its
    // collider still off.
    bool WinPointOpen() {
        MM_LevelManager* level = Gm().LevelManager();
        if (!level || !level->m_GameWin_Obj) return false;
        platform::BoxCollider* box = level->m_GameWin_Obj->Get<platform::BoxCollider>();
        return box && box->Enabled() && level->m_GameWin_Obj->ActiveInHierarchy();
    }

    // Holds the finger down and steers the commander towards `target` (the camera looks
    // along +Z, so screen up is world +Z) until `done` or the time runs out; then lifts it.
    bool Walk(glm::vec3 target, const std::function<bool()>& done, double maxSeconds = 20) {
        const glm::vec2 centre(540, 1400);
        finger->Press(centre);
        Frames(1);
        bool reached = false;
        // The time limit is turned into frames at 60 a second, so the default 20 s allows 1200
        // passes.
        for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
            // Tested before the finger moves, so a condition that already holds ends the walk
            // without a steering step.
            if (done()) {
                reached = true;
                break;
            }
            MM_Player* player = Player();
            if (!player) break;
            glm::vec3 d = target - player->Object().Position();
            // Height is dropped, so a target above or below the commander does not shorten the
            // steering direction.
            d.y = 0;
            const float len = glm::length(d);
            // On the target itself the length is zero and the division would give NaN; the finger
            // rests at the centre instead.
            const glm::vec2 dir = len > 1e-4f ? glm::vec2(d.x, d.z) / len : glm::vec2(0);
            // Screen y grows downwards, hence the minus. A target straight ahead along +Z gives
            // dir (0, 1) and puts the finger at (540, 1200), 200 pixels above the centre.
            finger->Move(centre + glm::vec2(dir.x, -dir.y) * 200.0f);
            Frames(1);
        }
        // Reached from each way out of the loop, so a failed walk does not leave the finger down
        // for the next step.
        finger->Release(centre);
        Frames(2);
        return reached;
    }
    // Counts over the whole scene, so a commander left behind under another root shows up. Objects
    // marked for destruction stay until the frame ends and must not count.
    int Commanders() {
        int n = 0;
        for (platform::SceneObject* r : Scene().AllRoots())
            for (MM_Player* p : r->GetAllInChildren<MM_Player>(true)) n += p->Object().IsDestroying() ? 0 : 1;
        return n;
    }
    // The save keeps points as text: they come back to within a rounding step.
    static bool AllNear(const std::vector<glm::vec3>& points, glm::vec3 at, size_t count) {
        // The count is compared first; otherwise an empty list would pass as all near.
        if (points.size() != count) return false;
        for (const glm::vec3& q : points)
            if (glm::distance(q, at) > 1e-4f) return false;
        return true;
    }
    int LevelObjects() {
        int n = 0;
        for (platform::SceneObject* c : Tra().m_Level_Tra->Children()) n += c->IsDestroying() ? 0 : 1;
        return n;
    }
};

// The camera leaves to show the win point and comes back before the walk starts. The event list is
// compared whole, so a second win report would fail as well.
TEST_F(Scenario, WalkingIntoTheOpenWinPointWinsTheLevelAndTheNextLevelIsBuiltOnce) {
    ASSERT_EQ(UserData::GetRecentLevel(), 1);
    EXPECT_FALSE(WinPointOpen());
    KillEveryEnemy();
    EXPECT_TRUE(WinPointOpen());
    EXPECT_TRUE(MM_CameraMove::instance->isMove);
    ASSERT_TRUE(RunUntil([&] { return !MM_CameraMove::instance->isMove; }, 20));
    EXPECT_EQ(Gm().gameState, GameState::Playing);

    const glm::vec3 winPoint = Gm().LevelManager()->m_GameWin_Obj->Position();
    ASSERT_TRUE(Walk(winPoint, [&] { return Gm().gameState == GameState::Result; }, 30))
        << "the commander did not reach the win point";
    EXPECT_EQ(UserData::GetRecentLevel(), 2);
    EXPECT_EQ(EventValues("GameLevel", "Win"), std::vector<std::string>{"level_1_0"});

    ASSERT_TRUE(WaitForPlay(30));
    // Leaves time for a second build to appear before the objects are counted.
    Seconds(1);
    EXPECT_EQ(Gm().curLevel, 2);
    EXPECT_EQ(Gm().curEnemyID, 0);
    EXPECT_EQ(LevelObjects(), 1);
    EXPECT_EQ(Commanders(), 1);
}

TEST_F(Scenario, AStageWinMovesToTheNextBaseWithOneLevelObjectAndOneCommander) {
    // SetUp has already booted the default save, so that world must go before the new save is set.
    Shutdown();
    // the first level of more than one base
    options.save = {SavedInt("recentlevel", 3)};
    Boot();
    ASSERT_TRUE(WaitForPlay());
    ASSERT_EQ(Gm().curLevel, 3);
    ASSERT_GE(Gm().enemyIDs.size(), 2u);
    KillEveryEnemy();
    ASSERT_TRUE(RunUntil([&] { return !MM_CameraMove::instance->isMove; }, 20));
    // Calls the win directly; the walk into the win point is covered by the test above.
    Gm().OnGame_Win();
    EXPECT_EQ(UserData::GetRecentLevelEnemyID(3), 1);
    // The base number changes while the result is still being played out, so the state must be
    // checked with it.
    ASSERT_TRUE(RunUntil([&] { return Gm().curEnemyID == 1 && Gm().gameState == GameState::Playing; }, 15));
    // The transition panel reopens the HUD, which builds the base and the commander again.
    ASSERT_TRUE(WaitForPlay(20));
    // Time for a late duplicate of the level or the commander to turn up.
    Seconds(3);
    EXPECT_EQ(Gm().curEnemyID, 1);
    EXPECT_EQ(LevelObjects(), 1);
    EXPECT_EQ(Commanders(), 1);
    EXPECT_FALSE(WinPointOpen());
    // The second stage of the level does not show the win point again.
    KillEveryEnemy();
    EXPECT_TRUE(WinPointOpen());
    EXPECT_FALSE(MM_CameraMove::instance->isMove);
}

// Checks both sides of a death: the restart button brings a new commander in the same level, and
// the fallen pieces outlive a restart of the app.
TEST_F(Scenario, TheCommandersDeathDropsHisStackAndRestartPutsHimAtTheStart) {
    MM_Player* player = Player();
    for (int i = 0; i < 3; ++i) player->OnAddGold(1, 1);
    Seconds(0.5);
    const glm::vec3 start = Tra().m_PlayerStartPos_Tra->Position();
    // The target is about 4.2 units off and the walk stops past 2.5, so the place of death differs
    // clearly from the start.
    ASSERT_TRUE(Walk(start + glm::vec3(3, 0, 3), [&] {
        return glm::distance(Player()->Object().Position(), start) > 2.5f;
    }));
    // Read before the blow, since the pieces are expected exactly where he stood.
    const glm::vec3 at = Player()->Object().Position();
    player->OnAddHarm(1e9f);
    EXPECT_EQ(Gm().gameState, GameState::Result);
    EXPECT_TRUE(AllNear(UserData::GetFallGoldPosList(1), at, 3));
    Frames(5);
    ASSERT_TRUE(UI_Result::instance && UI_Result::instance->Object().ActiveInHierarchy());
    const std::string levelBefore = Gm().m_Level_Obj->Name();

    Tap(*UI_Result::instance->m_Restart_Btn_Obj);
    ASSERT_TRUE(RunUntil([&] { return Gm().gameState == GameState::Playing; }, 5));
    Frames(2);
    EXPECT_EQ(Commanders(), 1);
    EXPECT_LT(glm::distance(Player()->Object().Position(), start), 0.01f);
    EXPECT_EQ(Gm().m_Level_Obj->Name(), levelBefore);

    // The pieces lie where he fell after the app is started again.
    Restart();
    ASSERT_TRUE(WaitForPlay());
    int pieces = 0;
    for (platform::SceneObject* c : Tra().m_Gold_Tra->Children()) pieces += c->IsDestroying() ? 0 : 1;
    // Only a lower bound on the objects; the exact number and places are checked in the save
    // below.
    EXPECT_GE(pieces, 3);
    EXPECT_TRUE(AllNear(UserData::GetFallGoldPosList(1), at, 3));
}

// The attack button of the start-attack pad, steered onto and off with the finger.
TEST_F(Scenario, ThePadOffersTheAttackWhileTheCommanderStandsOnItOncePerVisit) {
    const glm::vec3 start = Tra().m_PlayerStartPos_Tra->Position();
    // Six units from the start, well outside the box, which reaches 1.5 units from its middle.
    const glm::vec3 padAt = start + glm::vec3(-6, 0, 0);
    platform::SceneObject* pad = Scene().CreateObject("StartAttackPad");
    pad->SetLayer(Ctx().Layers().LayerOf("Zone"));
    pad->SetPosition(padAt);
    platform::BoxCollider* box = pad->Add<platform::BoxCollider>();
    box->size = glm::vec3(3, 2, 3);
    box->SetTrigger(true);
    MM_StartAttack* attack = pad->Add<MM_StartAttack>();
    // The test builds the pad itself, so it also has to initialise it.
    attack->OnInit();
    platform::SceneObject* button = UI_Main::instance->m_StartAttack_Obj.Get();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->ActiveSelf());

    // Half a unit from the middle is well within the box.
    auto onPad = [&] { return glm::distance(Player()->Object().Position(), padAt) < 0.5f; };
    ASSERT_TRUE(Walk(padAt, onPad));
    EXPECT_EQ(attack->playerObj.Get(), Gm().m_Player_Obj.Get());
    ASSERT_TRUE(RunUntil([&] { return button->ActiveSelf(); }, 2)) << "standing on the pad shows the button";

    Tap(*button);
    EXPECT_TRUE(attack->isStart);
    EXPECT_FALSE(button->ActiveSelf());
    EXPECT_TRUE(Player()->isCanAttack);
    // The commander has not left the pad, so a repeated offer would show within this second.
    Seconds(1);
    EXPECT_FALSE(button->ActiveSelf()) << "not offered again during the same visit";

    // More than 4 units from the middle is clear of the box, so the visit has ended.
    ASSERT_TRUE(Walk(start, [&] { return glm::distance(Player()->Object().Position(), padAt) > 4; }));
    EXPECT_FALSE(attack->playerObj);
    // Leaving resets the started mark, which lets the next visit offer the button again.
    EXPECT_FALSE(attack->isStart);
    ASSERT_TRUE(Walk(padAt, onPad));
    EXPECT_TRUE(RunUntil([&] { return button->ActiveSelf(); }, 2)) << "offered again on the next visit";
}
