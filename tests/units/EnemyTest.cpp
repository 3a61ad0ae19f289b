/*
 * Builds tiny levels of enemy groups from coordinates and checks how a death, a threat or a hit
 * passes from one soldier to its group, the level and the save. Group and Enemy fetch by index,
 * and the same indices form the save keys: 3_0_EnemyManager_1_4 is soldier 4 of group 1. Commander
 * and Attacker add the player's side; the tests then kill or move units and step time until the
 * result shows.
 */
#include <gtest/gtest.h>

#include "SoldierWorld.h"
#include "platform/core/MathUtil.h"

namespace {

class EnemyTest : public SoldierWorld {
protected:
    // Far more than the 40 blood a soldier starts with, so one call kills.
    void Kill(MM_EnemySoldier* e) { e->OnAddHarm(1000); }
    float Yaw(const platform::SceneObject& o) { return platform::QuatToEuler(o.Rotation()).y; }
};

// ---------------------------------------------------------------- deaths and the save

TEST_F(EnemyTest, AKilledSoldierIsSavedDeadDropsGoldOnceAndIsRemoved) {
    platform::SceneObject* level =
        Level({{glm::vec3(0, 0, 30), {glm::vec3(0, 0, 30)}}, {glm::vec3(20, 0, 30),
               {glm::vec3(20, 0, 30), glm::vec3(21, 0, 30), glm::vec3(22, 0, 30), glm::vec3(23, 0, 30),
                glm::vec3(24, 0, 30)}}});
    // The last of the five soldiers in the second group, standing at (24, 0, 30). Its position and
    // index return in the checks below.
    MM_EnemySoldier* victim = Enemy(level, 1, 4);
    victim->goldNum = 3;
    platform::Ref<platform::SceneObject> body(&victim->Object());
    Kill(victim);
    EXPECT_TRUE(UserData::IsEnemyDeath("3_0_EnemyManager_1_4"));
    EXPECT_FALSE(UserData::IsEnemyDeath("3_0_EnemyManager_1_3"));
    EXPECT_EQ(Group(level, 1)->idList, (std::vector<int>{0, 1, 2, 3}));
    // The body leaves its group at once and its collider is switched off, though the object itself
    // lives on for about a second.
    EXPECT_EQ(victim->Object().Parent(), tra->m_DeathSoldier_Tra.Get());
    EXPECT_FALSE(victim->Object().Get<platform::CapsuleCollider>()->Enabled());

    Kill(victim);  // hit again while dying
    // Three pieces and not six: a second hit on a dying soldier pays nothing. Each piece is saved
    // one unit above the spot where the soldier stood.
    ASSERT_EQ(gm->goldPosList_1.size(), 3u);
    for (const glm::vec3& at : gm->goldPosList_1) EXPECT_EQ(at, glm::vec3(24, 1, 30));
    EXPECT_EQ(LooseGold().size(), 3u);

    // Still there at 0.9 s and gone by 1.1 s, which brackets a removal delay of one second.
    Seconds(0.9);
    EXPECT_TRUE(body);
    Seconds(0.2);
    EXPECT_FALSE(body);  // destroyed, not left inactive under the anchor for the whole level
    EXPECT_EQ(LiveChildren(tra->m_DeathSoldier_Tra.Get()), 0);

    // The group's lists live on with an empty entry.
    EXPECT_FALSE(Group(level, 1)->objList[4]);
    // Seen from x = 30 the dead soldier at 24 would have been nearest. The search has to skip its
    // empty entry and return the one at 23.
    EXPECT_EQ(Group(level, 1)->GetEnemySoldier(glm::vec3(30, 0, 30)), &Enemy(level, 1, 3)->Object());
    // Asked repeatedly because one answer could miss the dead soldier's point by luck.
    for (int i = 0; i < 20; ++i) EXPECT_NE(Group(level, 1)->GetPoint(), glm::vec3(24, 0, 30));
}

TEST_F(EnemyTest, KillingTheLastSoldierWinsTheStage) {
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 30), {glm::vec3(0, 0, 30)}},
                                          {glm::vec3(10, 0, 30), {glm::vec3(10, 0, 30)}}});
    platform::SceneObject* win = Scene().CreateObject("Win", level);
    auto* gate = win->Add<platform::BoxCollider>();
    gate->SetEnabled(false);
    level->Get<MM_LevelManager>()->m_GameWin_Obj = win;
    Kill(Enemy(level, 0, 0));
    EXPECT_FALSE(gate->Enabled());
    // The first group is empty now, but the gate must stay shut while the other still has a
    // soldier.
    EXPECT_TRUE(Group(level, 1)->IsHasEnemySoldier());
    Kill(Enemy(level, 1, 0));
    EXPECT_FALSE(Group(level, 1)->IsHasEnemySoldier());
    EXPECT_TRUE(gate->Enabled());
}

TEST_F(EnemyTest, AReloadedLevelSetsUpOnlyTheSurvivors) {
    const std::vector<GroupLayout> layout = {{glm::vec3(0, 0, 30),
                                          {glm::vec3(0, 0, 30), glm::vec3(1, 0, 30), glm::vec3(2, 0, 30),
                                           glm::vec3(3, 0, 30)}}};
    platform::SceneObject* level = Level(layout);
    Kill(Enemy(level, 0, 0));
    Kill(Enemy(level, 0, 2));
    Scene().Destroy(level);
    // Dying bodies have moved out of the level object and are not destroyed with it, so they get
    // time to go before the level is built again.
    Seconds(1.5);

    platform::SceneObject* again = Level(layout);
    MM_EnemyManager* group = Group(again, 0);
    EXPECT_EQ(group->idList, (std::vector<int>{1, 3}));
    EXPECT_FALSE(group->objList[0]->ActiveSelf());
    EXPECT_FALSE(group->objList[2]->ActiveSelf());
    EXPECT_TRUE(group->objList[1]->ActiveSelf());
    // An id is the soldier's place in the layout, not its rank among the survivors: with 0 and 2
    // dead, the last one is still 3.
    EXPECT_EQ(Enemy(again, 0, 3)->id, 3);
    EXPECT_EQ(Enemy(again, 0, 3)->curBlood, 40);
    EXPECT_EQ(Enemy(again, 0, 0)->curBlood, 0);  // never set up
}

// A group already set up keeps its soldiers' indices when it is set up again, though its
// dead have left its children.
TEST_F(EnemyTest, SettingUpAGroupAgainKeepsItsIndices) {
    platform::SceneObject* level =
        Level({{glm::vec3(0, 0, 30), {glm::vec3(0, 0, 30), glm::vec3(1, 0, 30), glm::vec3(2, 0, 30)}}});
    Kill(Enemy(level, 0, 0));
    // The wait lets the dead soldier's object disappear, so the second Init finds fewer soldiers
    // than the first did.
    Seconds(1.5);
    MM_EnemyManager* group = Group(level, 0);
    group->Init(0, level);
    EXPECT_EQ(group->soldierSum, 3);
    EXPECT_EQ(group->idList, (std::vector<int>{1, 2}));
    EXPECT_EQ(Enemy(level, 0, 2)->id, 2);
    Kill(Enemy(level, 0, 2));
    // If Init renumbered the two soldiers left, this one would become 1 and its death would be
    // saved under the key ending in _0_1.
    EXPECT_TRUE(UserData::IsEnemyDeath("3_0_EnemyManager_0_2"));
    EXPECT_FALSE(UserData::IsEnemyDeath("3_0_EnemyManager_0_1"));
}

TEST_F(EnemyTest, DeathKeysOfGroupsOrSoldiersThatDoNotExistAreIgnored) {
    UserData::SetIsEnemyDeath("3_0_EnemyManager_7_0", 1);
    UserData::SetIsEnemyDeath("3_0_EnemyManager_0_9", 1);
    // Apart from the level number this key fits soldier 0 of group 0, so a comparison that ignored
    // the prefix would remove a living soldier.
    UserData::SetIsEnemyDeath("2_0_EnemyManager_0_0", 1);  // another level
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 30), {glm::vec3(0, 0, 30), glm::vec3(1, 0, 30)}}});
    EXPECT_EQ(Group(level, 0)->idList, (std::vector<int>{0, 1}));
    EXPECT_TRUE(Group(level, 0)->IsHasEnemySoldier());
}

// ---------------------------------------------------------------- provocation and targets

TEST_F(EnemyTest, TheCommanderProvokesNobodyBeforeTheFirstBarracksIsOpened) {
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 10), {glm::vec3(0, 0, 10)}, 4}});
    MM_Player* player = Commander(glm::vec3(0, 0, 0));
    player->Object().SetPosition(glm::vec3(0, 0, 8));
    Steps(3);
    EXPECT_FALSE(Enemy(level, 0, 0)->playerObj);

    UserData::SetIsStartGame(1);
    // Provocation comes from entering the group's area, not from standing in it. The commander
    // therefore has to leave, with a few steps for the exit to be noticed, and walk in again after
    // the flag is set.
    player->Object().SetPosition(glm::vec3(0, 0, 0));
    Steps(3);
    player->Object().SetPosition(glm::vec3(0, 0, 8));
    Steps(3);
    EXPECT_EQ(Enemy(level, 0, 0)->playerObj.Get(), &player->Object());
    EXPECT_EQ(Enemy(level, 0, 0)->state, SoldierState::Attack);
}

TEST_F(EnemyTest, AttackingPlayerSoldiersAreTakenBeforeTheCommander) {
    UserData::SetIsStartGame(1);
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 10), {glm::vec3(0, 0, 10), glm::vec3(2, 0, 10)}, 5}});
    MM_EnemySoldier* guard = Enemy(level, 0, 0);
    MM_Player* player = Commander(glm::vec3(0, 0, 7));
    Steps(2);
    ASSERT_EQ(guard->playerObj.Get(), &player->Object());

    // Two soldiers come in: each enemy takes the one nearest to it, not the commander.
    MM_PlayerSoldier* left = Attacker(glm::vec3(-3, 0, 30), nullptr);
    MM_PlayerSoldier* right = Attacker(glm::vec3(3, 0, 30), nullptr);
    left->Object().SetPosition(glm::vec3(-1, 0, 7));
    right->Object().SetPosition(glm::vec3(3, 0, 7));
    Steps(2);
    // The soldier at x = 0 is about 3.2 from the left attacker and 4.2 from the right one; for the
    // soldier at x = 2 it is the other way round. Each must pick its own nearest.
    EXPECT_EQ(guard->playerObj.Get(), &left->Object());
    EXPECT_EQ(Enemy(level, 0, 1)->playerObj.Get(), &right->Object());

    // The commander leaving does not take them off the soldiers.
    player->Object().SetPosition(glm::vec3(0, 0, -20));
    Steps(2);
    EXPECT_EQ(guard->playerObj.Get(), &left->Object());
    EXPECT_EQ(guard->state, SoldierState::Attack);
}

TEST_F(EnemyTest, WithNobodyLeftToFightASoldierWalksHomeAndFacesBack) {
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 10), {glm::vec3(0, 0, 10)}, 1}});
    MM_EnemySoldier* guard = Enemy(level, 0, 0);
    MM_EnemyManager* group = Group(level, 0);
    guard->Object().SetPosition(glm::vec3(4, 0, 6));  // pushed away while fighting
    // Set by hand so that the refresh has something to clear: finding no target, it ends the
    // group's attack and sends the soldier home, about 5.7 units away.
    group->isAttack = true;
    guard->OnRefreshPlayerObj();  // no player soldier attacks
    EXPECT_FALSE(group->isAttack);
    EXPECT_EQ(guard->state, SoldierState::Move);
    ASSERT_TRUE(RunUntil([&] { return guard->state == SoldierState::Idle; }, 5.0));
    EXPECT_LT(glm::distance(guard->Object().Position(), glm::vec3(0, 0, 10)), 0.1f);
    EXPECT_NEAR(Yaw(guard->Object()), 180.0f, 0.5f);
}

TEST_F(EnemyTest, AHitWithoutATargetRousesTheGroup) {
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 10), {glm::vec3(0, 0, 10), glm::vec3(2, 0, 10)}, 1}});
    MM_PlayerSoldier* attacker = Attacker(glm::vec3(0, 0, 25), nullptr);
    // Five points do not kill a soldier with 40, and neither soldier has a target yet. The hit
    // must give one to both of them, not only to the one struck.
    Enemy(level, 0, 0)->OnAddHarm(5);
    EXPECT_TRUE(Group(level, 0)->isAttack);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Enemy(level, 0, i)->playerObj.Get(), &attacker->Object());
        EXPECT_EQ(Enemy(level, 0, i)->attackState, AttackState::Move);  // 15 away, scope 3
    }
    // The soldier has to close from 15 units to within 3 before its state changes, and gets 4 s
    // for it.
    ASSERT_TRUE(RunUntil([&] { return Enemy(level, 0, 0)->attackState == AttackState::Attack; }, 4.0));
    EXPECT_LT(glm::distance(Enemy(level, 0, 0)->Object().Position(), attacker->Object().Position()), 3.0f);
}

TEST_F(EnemyTest, ATurretNeverMovesOrTurnsButFiresWithinItsRange) {
    GroupLayout turretGroup{glm::vec3(0, 0, 10), {glm::vec3(0, 0, 10)}, 1, kTurret};
    platform::SceneObject* level = Level({turretGroup});
    MM_EnemySoldier* turret = Enemy(level, 0, 0);
    const glm::quat facing = turret->Object().Rotation();
    MM_PlayerSoldier* far = Attacker(glm::vec3(5, 0, 0), nullptr);  // ~11.2 away, range 8
    // The refresh assigns the target even beyond the range; the range only decides whether the
    // turret fires, as the next check shows.
    turret->OnRefreshPlayerObj();
    EXPECT_EQ(turret->playerObj.Get(), &far->Object());
    EXPECT_TRUE(ShotTimes([&] { return turret->IsAttack(); }, 1.0).empty());

    far->Object().SetPosition(glm::vec3(5, 0, 5));  // ~7.1 away
    const auto shots = ShotTimes([&] { return turret->IsAttack(); }, 2.0);
    ASSERT_GE(shots.size(), 2u);
    EXPECT_LT(shots[0], 0.05);  // at once on coming into range
    // Compared exactly, without a tolerance, because a turret's place and rotation must not be
    // touched at all, even while it fires at something off to its side.
    EXPECT_EQ(turret->Object().Position(), glm::vec3(0, 0, 10));
    EXPECT_EQ(turret->Object().Rotation(), facing);
}

}  // namespace
