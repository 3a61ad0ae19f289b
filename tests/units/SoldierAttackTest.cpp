/*
 * Runs player soldiers through walking home, choosing targets, closing in, shooting and dying, and
 * checks what they do after a set number of steps or seconds. Most scenes build a level of enemy
 * groups first, silence those enemies with Pacify, and only then add attackers, so the only
 * changes are the ones a test causes. Soldiers created without a group get one when the manager gm
 * is refreshed. Expected targets are worked out separately by Nearest and compared with the
 * soldier's own choice.
 */
#include <gtest/gtest.h>

#include "SoldierWorld.h"
#include "platform/core/MathUtil.h"

namespace {

class SoldierAttackTest : public SoldierWorld {
protected:
    // Heading in degrees around the vertical axis; it may come out just below 360 instead of just
    // above 0, so callers compare it modulo 360.
    float Yaw(const platform::SceneObject& o) { return platform::QuatToEuler(o.Rotation()).y; }
    // The living soldier of a group nearest to a point.
    platform::SceneObject* Nearest(MM_EnemyManager* group, glm::vec3 to) {
        platform::SceneObject* best = nullptr;
        for (const auto& r : group->objList) {
            platform::SceneObject* o = r.Get();
            // An entry can be an emptied reference or a soldier already in Death; both are
            // skipped, and the result is null when nobody is left.
            if (!o || o->Get<MM_EnemySoldier>()->state == SoldierState::Death) continue;
            if (!best || glm::distance(o->Position(), to) < glm::distance(best->Position(), to)) best = o;
        }
        return best;
    }
    // Enemies that stand still and never shoot back, so a scene stays as it was built.
    void Pacify(platform::SceneObject* level) {
        for (int g = 0; g < level->Get<MM_LevelManager>()->m_EnemyManager_Tra->ChildCount(); ++g)
            for (const auto& r : Group(level, g)->objList) {
                // The reference is used unchecked, so call this right after Level, while every
                // entry still has its object.
                MM_EnemySoldier* e = r->Get<MM_EnemySoldier>();
                e->isCanAttack = false;
                e->isCanMove = false;
            }
    }
};

TEST_F(SoldierAttackTest, ANewSoldierWalksHomeFacesForwardAndReturnsWhenPushed) {
    // Home is 5 units from the start, so reaching it within 3 s also demands a speed of at least
    // about 1.6 units per second.
    MM_PlayerSoldier* s = Soldier(glm::vec3(0, 0, 0), glm::vec3(3, 0, 4));
    EXPECT_EQ(s->updateIDs, (std::vector<std::string>{"5", "6"}));
    EXPECT_FLOAT_EQ(s->curBlood, 50);
    EXPECT_EQ(s->state, SoldierState::Move);
    ASSERT_TRUE(RunUntil([&] { return s->state == SoldierState::Idle; }, 3.0));
    EXPECT_LT(glm::distance(s->Object().Position(), glm::vec3(3, 0, 4)), 0.1f);
    // The shift by 1 keeps the wrap-around out of the comparison: a yaw of 359.8 becomes 360.8,
    // then 0.8, which is within 0.5 of 1.
    EXPECT_NEAR(std::fmod(Yaw(s->Object()) + 1.0f, 360.0f), 1.0f, 0.5f);  // facing +z

    s->Object().SetPosition(glm::vec3(3, 0, 5));
    Steps(1);
    EXPECT_EQ(s->state, SoldierState::Move);
    ASSERT_TRUE(RunUntil([&] { return s->state == SoldierState::Idle; }, 3.0));
    EXPECT_LT(glm::distance(s->Object().Position(), glm::vec3(3, 0, 4)), 0.1f);

    // Sent to attack (nothing left to fight here), it never walks back.
    s->OnStart_GoAttack(nullptr);
    EXPECT_EQ(s->Object().Parent(), tra->m_GoAttack_Tra.Get());
    s->Object().SetPosition(glm::vec3(3, 0, 8));
    Seconds(1);
    // Compared exactly: even a tiny drift towards home would fail.
    EXPECT_EQ(s->Object().Position(), glm::vec3(3, 0, 8));
}

TEST_F(SoldierAttackTest, SoldiersTakeTheNearestEnemyAndMoveOnGroupByGroup) {
    // The far group comes first in the list, so taking groups by index instead of by distance
    // would fail here.
    platform::SceneObject* level =
        Level({{glm::vec3(0, 0, 30), {glm::vec3(4, 0, 30), glm::vec3(0, 0, 29), glm::vec3(-5, 0, 31)}, 0.5f},
               {glm::vec3(0, 0, 10), {glm::vec3(1, 0, 10), glm::vec3(-1, 0, 11)}, 0.5f}});
    Pacify(level);
    MM_EnemyManager* nearGroup = Group(level, 1);
    MM_EnemyManager* farGroup = Group(level, 0);
    MM_PlayerSoldier* a = Attacker(glm::vec3(0, 0, 0), nullptr);  // the manager picks the group
    MM_PlayerSoldier* b = Attacker(glm::vec3(-3, 0, 0), nullptr);
    gm->OnRefreshEnemyManager();
    ASSERT_EQ(a->enemyManager.Get(), &nearGroup->Object());
    EXPECT_EQ(a->enemyObj.Get(), Nearest(nearGroup, a->Object().Position()));
    // From the listed positions both soldiers pick the enemy at (1, 0, 10): it is about 10.8 from
    // b, the other about 11.2. Sharing a target is allowed.
    EXPECT_EQ(b->enemyObj.Get(), Nearest(nearGroup, b->Object().Position()));
    EXPECT_EQ(a->state, SoldierState::Attack);

    // Its target dies: a search after refreshInterval takes the nearest one left.
    platform::SceneObject* first = a->enemyObj.Get();
    first->Get<MM_EnemySoldier>()->OnAddHarm(1000);
    Steps(2);
    EXPECT_EQ(a->attackState, AttackState::Search);
    ASSERT_TRUE(RunUntil([&] { return a->enemyObj.Get() != first; }, 0.2));
    EXPECT_EQ(a->enemyObj.Get(), Nearest(nearGroup, a->Object().Position()));

    // The group is cleared: the whole attack group moves on to the next living group.
    for (const auto& r : nearGroup->objList)
        if (r) r->Get<MM_EnemySoldier>()->OnAddHarm(1000);
    ASSERT_TRUE(RunUntil([&] { return a->enemyManager.Get() == &farGroup->Object(); }, 0.5));
    // The wait above watches only a; one more step lets b and the new target settle before they
    // are checked.
    Steps(1);
    EXPECT_EQ(b->enemyManager.Get(), &farGroup->Object());
    EXPECT_EQ(a->enemyObj.Get(), Nearest(farGroup, a->Object().Position()));
    // Nearest returns null for an empty group, so the equality above could also hold with two
    // nulls; this rules that out.
    EXPECT_NE(a->enemyObj.Get(), nullptr);
}

TEST_F(SoldierAttackTest, FiresAtOnceInRangeAndTheShootAnimationHoldsTheCoolDown) {
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 30), {glm::vec3(0, 0, 3)}, 0.5f}});
    Pacify(level);
    MM_PlayerSoldier* s = Attacker(glm::vec3(0, 0, 0), &Group(level, 0)->Object());
    // With a shot every second from about 0, the 2.5 s window holds those at 0, 1 and 2 and ends
    // before a fourth.
    const auto shots = ShotTimes([&] { return s->IsAttack(); }, 2.5);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_LT(shots[0], 0.05);
    // attackInterval 0.5 counts only after the 0.5 s shoot animation.
    EXPECT_NEAR(shots[1] - shots[0], 1.0, 0.05);
    EXPECT_NEAR(shots[2] - shots[1], 1.0, 0.05);
}

TEST_F(SoldierAttackTest, AnEnemyOutOfRangeIsApproachedFirst) {
    platform::SceneObject* level = Level({{glm::vec3(0, 0, 30), {glm::vec3(0, 0, 12)}, 0.5f}});
    Pacify(level);
    MM_PlayerSoldier* s = Attacker(glm::vec3(0, 0, 0), &Group(level, 0)->Object());
    EXPECT_EQ(s->attackState, AttackState::Move);
    EXPECT_TRUE(ShotTimes([&] { return s->IsAttack(); }, 1.0).empty());
    ASSERT_TRUE(RunUntil([&] { return s->IsAttack(); }, 3.0));
    // The enemy is 12 away at the start, so the soldier has covered more than 8 units before its
    // first shot.
    EXPECT_LT(glm::distance(s->Object().Position(), glm::vec3(0, 0, 12)), 4.0f);
}

TEST_F(SoldierAttackTest, AKilledSoldierStopsCountingAtOnceDropsGoldOnceAndGoes) {
    MM_PlayerSoldier* s = Attacker(glm::vec3(2, 0, 2), nullptr);
    // Empties itself when the object is destroyed, so the end of the body can be checked without
    // touching s, which must not be used after that.
    platform::Ref<platform::SceneObject> body(&s->Object());
    EXPECT_TRUE(gm->IsHasPlayerSoldier());
    s->OnAddHarm(1000);
    // No step runs between the hit and these checks: the move to the death parent and the drop
    // from the count happen inside OnAddHarm.
    EXPECT_EQ(s->Object().Parent(), tra->m_DeathSoldier_Tra.Get());
    EXPECT_FALSE(gm->IsHasPlayerSoldier());
    s->OnAddHarm(1000);
    ASSERT_EQ(gm->goldPosList_1.size(), 2u);  // goldNum 2 of type 0, which lies as type 1
    EXPECT_EQ(gm->goldPosList_1[0], glm::vec3(2, 1, 2));
    Seconds(0.9);
    EXPECT_TRUE(body);
    Seconds(0.2);
    EXPECT_FALSE(body);
}

}  // namespace
