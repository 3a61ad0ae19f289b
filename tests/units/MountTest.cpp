#include <gtest/gtest.h>

#include <functional>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "data/PlayerLevelData.h"
#include "data/SoldierData.h"
#include "economy/MM_UpdateCollider.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "platform/physics/CapsuleCollider.h"
#include "support/GameWorld.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "ui/UI_Result.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerRiding.h"
#include "units/MM_Riding.h"
#include "units/MM_Weapon.h"

// The mount station on the real content, in the level scene that holds it (campaign level 4
// plays it), walked with the scripted finger.
class MountTest : public GameWorld {
protected:
    struct Save {
        int level = 4;
        int playerLevel = 2;
        bool started = true;
        int gold1 = 30;
        int gold2 = 3;
        int bought = 0;  // the station's saved unlock level
        int paid = 0;    // saved progress of its pay zone
    };

    void SetUp() override {}  // each test boots its own save

    void Play(const Save& s) {
        options.save = {SavedInt("recentlevel", s.level),
                        SavedInt("PlayerLevel", s.playerLevel),
                        SavedInt("IsStartGame", s.started),
                        SavedInt("Gold_1", s.gold1),
                        SavedInt("Gold_2", s.gold2),
                        SavedInt("UnlockLevel_Riding", s.bought),
                        SavedInt("UnlockProgress_Riding0", s.paid),
                        SavedInt("IsRate", 1)};  // no rate prompt over the finger
        Boot();
        ASSERT_TRUE(WaitForPlay());
    }
    bool WaitForPlay() {
        return RunUntil(
            [] {
                MM_GameManager* gm = MM_GameManager::instance;
                return gm && gm->LevelManager() && gm->m_Player_Obj && gm->gameState == GameState::Playing &&
                       UI_Main::instance && UI_Main::instance->Object().ActiveInHierarchy() &&
                       MM_CameraMove::instance && !MM_CameraMove::instance->isMove && MM_Riding::instance;
            },
            20);
    }

    MM_GameManager* Gm() { return MM_GameManager::instance; }
    MM_Riding* Station() { return MM_Riding::instance; }
    MM_Player* Commander() { return Gm()->m_Player_Obj ? Gm()->m_Player_Obj->Get<MM_Player>() : nullptr; }
    MM_PlayerRiding* Rider() {
        return Gm()->m_Player_Obj ? Gm()->m_Player_Obj->Get<MM_PlayerRiding>() : nullptr;
    }
    glm::vec3 StationPos() { return Station()->Object().Position(); }
    bool ZoneShown() { return Station()->m_UnlockCollider_Obj->ActiveInHierarchy(); }
    bool MountParked() { return Station()->m_Riding_Obj->ActiveInHierarchy(); }
    MM_UpdateCollider* Zone() { return Station()->m_UnlockCollider_Obj->Get<MM_UpdateCollider>(); }
    static const PlayerLevelData& LevelRow(int level) { return *UI_Config::GetPlayerLevelData(level); }

    int ShownPieces(MM_Player* p) {
        int n = 0;
        for (const auto* list : {&p->goldList_1, &p->goldList_2})
            for (const auto& piece : *list)
                n += piece && piece->ActiveInHierarchy() && !piece->IsDestroying() ? 1 : 0;
        return n;
    }
    // Pieces under the backpack anchor, whatever the lists say: what the player sees.
    int BackpackPieces(MM_Player* p) {
        int n = 0;
        for (platform::SceneObject* c : p->m_Backpack_Tra->Children())
            n += c->ActiveSelf() && !c->IsDestroying() ? 1 : 0;
        return n;
    }

    static bool Near(glm::vec3 at, float within) {
        return glm::distance(MM_Player::instance->Object().Position(), at) < within;
    }
    // An idle commander put on the bought station mounts it.
    void MountAtStation() {
        MM_Player* commander = Commander();
        ASSERT_NE(commander, nullptr);
        commander->Object().SetPosition(StationPos());
        ASSERT_TRUE(RunUntil([&] { return Rider() != nullptr; }, 1.0));
        Frames(2);
    }
};

// ---------------------------------------------------------------- buying and mounting

TEST_F(MountTest, BoughtThroughItsZoneThenMountedInPlaceKeepingTheStackOnlyOnceHeStandsStill) {
    ASSERT_NO_FATAL_FAILURE(Play({}));
    ASSERT_TRUE(ZoneShown());
    EXPECT_FALSE(MountParked());
    EXPECT_EQ(Zone()->updateName, "Riding0");
    EXPECT_EQ(Zone()->targetPro, Station()->unlockGold);
    const int price = Station()->unlockGold;
    ASSERT_LE(price, 30);

    const glm::vec3 zonePos = Station()->m_UnlockCollider_Obj->Position();
    ASSERT_TRUE(Walk(zonePos, [&] { return Near(zonePos, 0.6f); }));
    ASSERT_TRUE(RunUntil([] { return UserData::GetUnlockLevel("Riding") == 1; }, 30))
        << "paid " << UserData::GetUnlockProgress("Riding0");
    EXPECT_TRUE(Station()->IsUnlock());
    EXPECT_FALSE(ZoneShown());
    EXPECT_TRUE(MountParked());
    EXPECT_EQ(UserData::GetGold(1), 30 - price);
    EXPECT_FALSE(Gm()->isRiding);  // bought, not yet ridden
    Seconds(0.5);

    // Across the bought mount with the finger down: walking over it does nothing.
    const glm::vec3 station = StationPos();
    bool crossed = false;
    ASSERT_TRUE(Walk(
        station, [&] { return Near(station, 0.3f); },
        [&] {
            ASSERT_FALSE(Gm()->isRiding);
            ASSERT_EQ(Rider(), nullptr);
            crossed = crossed || Near(station, 1.5f);
        }));
    EXPECT_TRUE(crossed);
    const glm::vec3 stoodAt = MM_Player::instance->Object().Position();

    // Lifted: he stands still on it and is rebuilt as the mounted commander of his level.
    ASSERT_TRUE(RunUntil([&] { return Rider() != nullptr; }, 1.0));
    MM_PlayerRiding* rider = Rider();
    EXPECT_EQ(MM_Player::instance, rider);
    EXPECT_EQ(rider->soldierID, LevelRow(2).ridingID);
    EXPECT_LT(glm::distance(rider->Object().Position(), station), 1e-3f);
    EXPECT_LT(glm::distance(rider->Object().Position(), stoodAt), 0.6f);
    EXPECT_TRUE(Gm()->isRiding);
    EXPECT_TRUE(Station()->IsUse());
    EXPECT_EQ(UI_Main::instance->moveType, 2);
    EXPECT_FALSE(MountParked());
    EXPECT_FALSE(ZoneShown());
    Seconds(0.5);
    EXPECT_EQ(UserData::GetGold(1), 30 - price);
    EXPECT_EQ(UserData::GetGold(2), 3);
    EXPECT_EQ(ShownPieces(rider), 30 - price + 3);
    // Standing on the spot does not rebuild him again.
    const platform::SceneObject* mounted = Gm()->m_Player_Obj.Get();
    Seconds(1);
    EXPECT_EQ(Gm()->m_Player_Obj.Get(), mounted);
}

// Every commander level has its own mounted form, bigger than he is, with the mount's row.
TEST_F(MountTest, EachCommanderLevelMountsItsOwnRidingFormWithTheMountsNumbers) {
    for (int level : {2, 3, 4, 5}) {
        SCOPED_TRACE("commander level " + std::to_string(level));
        ASSERT_NO_FATAL_FAILURE(Play({.playerLevel = level, .bought = 1}));
        const float footHeight = Commander()->Object().Get<platform::CapsuleCollider>()->height;
        const int footID = Commander()->soldierID;
        ASSERT_NO_FATAL_FAILURE(MountAtStation());
        MM_PlayerRiding* rider = Rider();
        ASSERT_NE(rider, nullptr);
        const SoldierData& row = *UI_Config::GetSoldierData(LevelRow(level).ridingID);
        EXPECT_EQ(footID, LevelRow(level).soldierID);
        EXPECT_EQ(rider->soldierID, row.id);
        EXPECT_FLOAT_EQ(rider->moveSpeed, static_cast<float>(row.moveSpeed));
        EXPECT_FLOAT_EQ(rider->blood, static_cast<float>(row.blood));
        EXPECT_FLOAT_EQ(rider->curBlood, static_cast<float>(row.blood));
        EXPECT_FLOAT_EQ(rider->attackScope, static_cast<float>(row.attackScope));
        EXPECT_FLOAT_EQ(rider->attackInterval, static_cast<float>(row.attackInterval));
        ASSERT_TRUE(rider->m_RightWeapon_Obj);
        EXPECT_EQ(rider->m_RightWeapon_Obj->Get<MM_Weapon>()->weaponID, row.rightWeaponID);
        EXPECT_GT(rider->Object().Get<platform::CapsuleCollider>()->height, footHeight);
    }
}

TEST_F(MountTest, TheMountedCommanderWalksAtTheMountsSpeedAndFiresItsWeapon) {
    ASSERT_NO_FATAL_FAILURE(Play({.bought = 1}));
    ASSERT_NO_FATAL_FAILURE(MountAtStation());
    MM_PlayerRiding* rider = Rider();
    ASSERT_NE(rider, nullptr);
    const glm::vec3 from = rider->Object().Position();

    // Drag straight up the screen for one second: world +z at the mount's speed.
    const glm::vec2 centre(540, 1400);
    finger->Press(centre);
    Frames(1);
    finger->Move(centre + glm::vec2(0, -200));
    Seconds(1.0);
    finger->Release(centre + glm::vec2(0, -200));
    Frames(2);
    const glm::vec3 walked = rider->Object().Position() - from;
    EXPECT_NEAR(walked.z, rider->moveSpeed * 1.0f, rider->moveSpeed * 0.08f);
    EXPECT_NEAR(walked.x, 0.0f, 0.05f);
    EXPECT_EQ(rider->state, SoldierState::Idle);

    // An enemy held in front of him, the army sent: the mount's weapon hurts it.
    MM_EnemyManager* group = Gm()->LevelManager()->m_EnemyManager_Tra->Child(0)->Get<MM_EnemyManager>();
    MM_EnemySoldier* enemy = group->objList[group->idList[0]]->Get<MM_EnemySoldier>();
    enemy->SetEnabled(false);  // stands where it is put
    enemy->Object().SetPosition(rider->Object().Position() + glm::vec3(0, 0, 4));
    rider->OnIsCanAttack_True();
    ASSERT_TRUE(RunUntil([&] { return enemy->curBlood < enemy->blood; }, 5.0))
        << "target " << (rider->enemyObj ? rider->enemyObj->Name() : "none");
    EXPECT_EQ(rider->enemyObj.Get(), &enemy->Object());
}

TEST_F(MountTest, MountingDuringAnAttackKeepsHimFightingOtherwiseHeStartsDisarmed) {
    for (bool attacking : {true, false}) {
        SCOPED_TRACE(attacking ? "attacking" : "at peace");
        ASSERT_NO_FATAL_FAILURE(Play({.bought = 1}));
        Gm()->isAttack = attacking;
        Station()->OnCreateRidingObj();
        ASSERT_NE(Rider(), nullptr);
        EXPECT_EQ(Rider()->isCanAttack, attacking);
    }
}

// ---------------------------------------------------------------- losing the mount

TEST_F(MountTest, DeathLosesTheMountLeavesACommanderWhereHeFellAndFailsOnce) {
    ASSERT_NO_FATAL_FAILURE(Play({.gold1 = 4, .gold2 = 2, .bought = 1}));
    UserData::SetUnlockProgress("Riding1", 7);  // a stale second progress is cleared too
    ASSERT_NO_FATAL_FAILURE(MountAtStation());
    MM_PlayerRiding* rider = Rider();
    ASSERT_NE(rider, nullptr);
    rider->Object().SetPosition(StationPos() + glm::vec3(3, 0, 2));  // away from the station
    Frames(2);
    const glm::vec3 fell = rider->Object().Position();
    platform::Ref<platform::SceneObject> mountedObj(&rider->Object());
    const size_t dropped = Gm()->goldPosList_1.size() + Gm()->goldPosList_2.size();

    rider->OnAddHarm(1e6f);
    rider = nullptr;

    // A regular commander of his level where the mounted one fell; the mounted one is gone.
    MM_Player* standIn = Commander();
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(dynamic_cast<MM_PlayerRiding*>(standIn), nullptr);
    EXPECT_EQ(standIn->soldierID, LevelRow(2).soldierID);
    EXPECT_LT(glm::distance(standIn->Object().Position(), fell), 1e-3f);
    EXPECT_FALSE(Gm()->isRiding);
    Frames(1);
    EXPECT_FALSE(mountedObj);

    // The mount is locked again and offered afresh; both progresses are cleared.
    EXPECT_EQ(UserData::GetUnlockLevel("Riding"), 0);
    EXPECT_EQ(UserData::GetUnlockProgress("Riding0"), 0);
    EXPECT_EQ(UserData::GetUnlockProgress("Riding1"), 0);
    EXPECT_FALSE(Station()->IsUnlock());
    EXPECT_FALSE(Station()->IsUse());
    EXPECT_FALSE(MountParked());
    EXPECT_TRUE(ZoneShown());
    EXPECT_EQ(Zone()->GetShownProgress(), 0);

    // The commander's own death: the stack falls at that spot, the level fails, one death.
    EXPECT_EQ(UserData::GetGold(1), 0);
    EXPECT_EQ(UserData::GetGold(2), 0);
    EXPECT_EQ(Gm()->goldPosList_1.size() + Gm()->goldPosList_2.size(), dropped + 6);
    for (const glm::vec3& p : UserData::GetFallGoldPosList(1)) EXPECT_LT(glm::distance(p, fell), 1e-3f);
    EXPECT_EQ(Gm()->gameState, GameState::Result);
    platform::SceneObject* result = UIManager::GetUi(UIID::UI_Result);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->ActiveInHierarchy());
    EXPECT_EQ(UserData::GetPlayerDeathNum(), 1);
    EXPECT_EQ(EventValues("GameLevel", "Fail").size(), 1u);

    // The commander left standing carries nothing, does not pick the spilled stack back up
    // and cannot die a second time.
    Seconds(1.5);
    EXPECT_EQ(BackpackPieces(standIn), 0);
    EXPECT_EQ(UserData::GetGold(1) + UserData::GetGold(2), 0);
    EXPECT_EQ(Gm()->goldPosList_1.size() + Gm()->goldPosList_2.size(), dropped + 6);
    standIn->OnAddHarm(1e6f);
    EXPECT_NE(standIn->state, SoldierState::Death);
    EXPECT_EQ(UserData::GetPlayerDeathNum(), 1);
    EXPECT_EQ(EventValues("GameLevel", "Fail").size(), 1u);

    // Restarting from the result panel: a regular commander at the start, nothing ridden.
    Tap(*result->Get<UI_Result>()->m_Restart_Btn_Obj);
    ASSERT_TRUE(WaitForPlay());
    MM_Player* again = Commander();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dynamic_cast<MM_PlayerRiding*>(again), nullptr);
    EXPECT_LT(
        glm::distance(again->Object().Position(), MM_GameTra::instance->m_PlayerStartPos_Tra->Position()),
        1e-3f);
    EXPECT_FALSE(again->isInvincible);

    // The lost mount is not handed out by standing where it was parked.
    again->Object().SetPosition(StationPos());
    Seconds(1);
    EXPECT_EQ(Rider(), nullptr);
    EXPECT_FALSE(Gm()->isRiding);
}

TEST_F(MountTest, ALevelWinLosesTheMountWhereHeStandsAndTheNextLevelStartsOnFoot) {
    ASSERT_NO_FATAL_FAILURE(Play({.bought = 1}));
    ASSERT_NO_FATAL_FAILURE(MountAtStation());
    ASSERT_NE(Rider(), nullptr);
    Rider()->Object().SetPosition(glm::vec3(2, 0, 6));
    Frames(2);
    const glm::vec3 at = Rider()->Object().Position();

    Gm()->OnGame_Win();  // the level's only base: a level win

    MM_Player* onFoot = Commander();
    ASSERT_NE(onFoot, nullptr);
    EXPECT_EQ(dynamic_cast<MM_PlayerRiding*>(onFoot), nullptr);
    EXPECT_EQ(onFoot->soldierID, LevelRow(2).soldierID);
    EXPECT_LT(glm::distance(onFoot->Object().Position(), at), 1e-3f);
    EXPECT_FALSE(Gm()->isRiding);
    EXPECT_FALSE(Station()->IsUse());
    EXPECT_FALSE(Station()->IsUnlock());
    EXPECT_EQ(Station()->GetCurLevel(), 0);
    EXPECT_EQ(UserData::GetUnlockLevel("Riding"), 0);
    EXPECT_EQ(UserData::GetUnlockProgress("Riding0"), 0);
    EXPECT_EQ(UserData::GetUnlockProgress("Riding1"), 0);
    EXPECT_NE(UI_Main::instance->moveType, 2);

    // The next level is loaded and played on foot.
    ASSERT_TRUE(RunUntil([] { return UserData::GetRecentLevel() == 5; }, 1));
    ASSERT_TRUE(RunUntil(
        [] {
            MM_GameManager* gm = MM_GameManager::instance;
            return gm->curLevel == 5 && gm->gameState == GameState::Playing && gm->m_Player_Obj;
        },
        30));
    EXPECT_FALSE(Gm()->isRiding);
    EXPECT_EQ(Rider(), nullptr);
    EXPECT_EQ(Commander()->soldierID, LevelRow(2).soldierID);
}

// A level-up or the next enemy base re-evaluates every base item while he rides: the mount
// stays under him and is not parked at the station a second time.
TEST_F(MountTest, ReEvaluatingTheBaseWhileRidingKeepsTheMountInUse) {
    ASSERT_NO_FATAL_FAILURE(Play({.bought = 1}));
    ASSERT_NO_FATAL_FAILURE(MountAtStation());
    const platform::SceneObject* mounted = Gm()->m_Player_Obj.Get();
    Gm()->OnGame_IsUnlock();
    EXPECT_TRUE(Station()->IsUse());
    EXPECT_FALSE(MountParked());
    EXPECT_FALSE(ZoneShown());
    Seconds(1);
    EXPECT_EQ(Gm()->m_Player_Obj.Get(), mounted);  // not mounted afresh on his own spot

    // A commander level-up rebuilds him where he stands, still mounted, in the new form.
    UserData::SetPlayerLevel(3);
    Gm()->OnRefreshPlayer(Gm()->m_Player_Obj->Position());
    ASSERT_NE(Rider(), nullptr);
    EXPECT_EQ(Rider()->soldierID, LevelRow(3).ridingID);
}

// ---------------------------------------------------------------- what is offered and kept

TEST_F(MountTest, TheZoneIsOfferedOnlyFromItsGameAndCommanderLevelsOnceTheLevelHasStarted) {
    struct Case {
        const char* name;
        int level, playerLevel;
        bool started;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"both levels reached", 4, 2, true, true},
        {"commander level too low", 4, 1, true, false},
        {"game level too low", 1, 5, true, false},
        {"no barracks opened yet", 4, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Play({.level = c.level, .playerLevel = c.playerLevel, .started = c.started}));
        EXPECT_EQ(ZoneShown(), c.offered);
        EXPECT_FALSE(MountParked());
        EXPECT_FALSE(Station()->IsUnlock());
    }
}

TEST_F(MountTest, ARestartKeepsThePurchaseAndThePaymentButNotTheRide) {
    struct Case {
        const char* name;
        Save save;
        bool ride;  // mounted before the restart
        bool parked, zone;
    };
    const std::vector<Case> cases = {
        {"half paid", {.paid = 12}, false, false, true},
        {"bought", {.bought = 1}, false, true, false},
        {"riding", {.bought = 1}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Play(c.save));
        if (c.ride) {
            ASSERT_NO_FATAL_FAILURE(MountAtStation());
        }
        Restart();
        ASSERT_TRUE(WaitForPlay());
        EXPECT_EQ(Rider(), nullptr);  // every start is on foot
        EXPECT_FALSE(Gm()->isRiding);
        EXPECT_EQ(MountParked(), c.parked);
        EXPECT_EQ(ZoneShown(), c.zone);
        if (c.zone) {
            EXPECT_EQ(Zone()->GetShownProgress(), c.save.paid);
            EXPECT_EQ(Zone()->targetPro, Station()->unlockGold);
        }
        // A bought mount is ridden again from the station.
        if (c.parked) {
            ASSERT_NO_FATAL_FAILURE(MountAtStation());
            EXPECT_NE(Rider(), nullptr);
        }
    }
}
