// After the first base of a level is won, the army rebuilt at the barracks must be sent against
// the next base: the autoplay player walks the commander onto the start-attack pad and taps
// the button, whatever spot of the base the commander starts from.
#include <gtest/gtest.h>

#include <memory>

#include "app/AutoPlayer.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "game/MM_StartAttack.h"
#include "support/GameWorld.h"
#include "ui/UI_Main.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Player.h"

class NextBaseAttack : public GameWorld {
protected:
    void Configure() override {
        // Level 5 has two bases and offers the exchange counter (from commander level 2) in the
        // first level's scene; three riflemen stand at the first barracks.
        options.save = AtLevel(5, 2);
        for (auto e : {SavedInt("IsStartGame", 1),
                       platform::PrefsEntry{"HasPlayerSoldier", platform::PrefsType::String, 0, 0,
                                            "0/0/101/0/1/101/0/2/101"}})
            options.save.push_back(e);
    }
    void TearDown() override {
        if (p) p->Input().SetSource(nullptr);
        player.reset();
        GameWorld::TearDown();
    }

    bool WaitForPlay(double maxSeconds = 20) {
        return RunUntil(PlayIsOn, maxSeconds);
    }
    MM_GameManager& Gm() { return *MM_GameManager::instance; }
    int LiveChildren(platform::SceneObject* anchor) {
        int n = 0;
        for (platform::SceneObject* c : anchor->Children()) n += c->IsDestroying() ? 0 : 1;
        return n;
    }
    void WinTheFirstBase() {
        KillEveryEnemy();
        ASSERT_TRUE(RunUntil([&] { return !MM_CameraMove::instance->isMove; }, 20));
        Gm().OnGame_Win();
        ASSERT_TRUE(RunUntil([&] { return Gm().curEnemyID == 1 && Gm().gameState == GameState::Playing; }, 15));
        ASSERT_TRUE(WaitForPlay(20));
        // The base items come back once the settlers have walked in.
        ASSERT_TRUE(RunUntil(
            [] { return MM_StartAttack::instance && MM_StartAttack::instance->Object().ActiveInHierarchy(); }, 5));
        Seconds(0.5);
    }

    std::unique_ptr<AutoPlayer> player;
};

TEST_F(NextBaseAttack, TheRebuiltArmyIsSentAgainstTheSecondBase) {
    struct Case {
        const char* name;
        bool pinned;  // pressed against the west end of the exchange counter, the pad to the north-east
    };
    const Case cases[] = {{"from the start mark", false}, {"pinned at the exchange counter", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (player) {
            p->Input().SetSource(nullptr);
            player.reset();
        }
        Boot();
        ASSERT_TRUE(WaitForPlay());
        ASSERT_EQ(Gm().curLevel, 5);
        WinTheFirstBase();
        MM_GameTra& tra = *MM_GameTra::instance;
        ASSERT_GT(LiveChildren(tra.m_PlayerSoldier_Tra.Get()), 0) << "the army is rebuilt at the barracks";
        const int enemiesBefore = Gm().LevelManager()->soldierSum;
        ASSERT_GT(enemiesBefore, 0);

        if (c.pinned) {
            platform::SceneObject* desk = FindObject("Desk");
            ASSERT_TRUE(desk) << "the exchange counter";
            const glm::vec3 d = desk->Position();
            const float halfWidth = desk->LossyScale().x / 2;
            platform::SceneObject& commander = *Gm().m_Player_Obj;
            commander.SetPosition(glm::vec3(d.x - halfWidth - 0.48f, commander.Position().y, d.z + 0.04f));
            commander.LookAt(commander.Position() + glm::vec3(0.3f, 0, 1));
            Frames(1);
        }

        player = std::make_unique<AutoPlayer>(Ctx());
        Ctx().Input().SetSource(player.get());
        EXPECT_TRUE(RunUntil([&] { return Gm().isAttack && LiveChildren(tra.m_GoAttack_Tra.Get()) > 0; }, 60))
            << "no attack on the second base; the player is at '" << player->Activity() << "', commander at "
            << Gm().m_Player_Obj->Position().x << ", " << Gm().m_Player_Obj->Position().z;
        EXPECT_EQ(player->Attacks(), 1);
        EXPECT_EQ(Gm().curEnemyID, 1);
    }
}
