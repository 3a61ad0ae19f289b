#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/SphereCollider.h"
#include "platform/visual/Trail.h"
#include "units/MM_Bullet.h"
#include "units/MM_Cannon.h"
#include "units/MM_Missile.h"
#include "units/WeaponWorld.h"

using platform::SceneObject;

namespace {

class ProjectileBullet : public WeaponWorld {
protected:
    // One round straight from the pool, as a weapon launches it.
    MM_Bullet* Fire(glm::vec3 from, glm::vec3 to, int bulletID = kRound, float range = 20, int side = 0) {
        // The weapon registers the template with the pool; do the same here.
        ObjPool::instance->OnAddPool(LoadTemplate(UI_Config::GetBulletData(bulletID)->prefab));
        SceneObject* o = ObjPool::instance->GetPoolObj("TestBullet", bulletAnchor, true);
        EXPECT_TRUE(o);
        MM_Bullet* b = o->Get<MM_Bullet>();
        b->Init(from, to, *UI_Config::GetBulletData(bulletID), range, side);
        return b;
    }
};
class ProjectileShell : public WeaponWorld {};
class ProjectileExplosion : public WeaponWorld {};
class ProjectileSweep : public WeaponWorld {};

// A round that touches a wall or the ground vanishes there with an impact effect turned so
// its up axis lies along the flight, and hurts no one, not even a unit right behind it.
TEST_F(ProjectileBullet, RoundThatTouchesAWallOrTheGroundVanishesAndHurtsNobody) {
    struct Case {
        const char* name;
        glm::vec3 to;
        glm::vec3 wallCentre, wallSize;
        float stopZ;  // where the round ends, along z
    };
    const std::vector<Case> cases = {
        {"wall", {0, 1, 10}, {0, 1, 5}, {4, 3, 0.4f}, 4.7f},
        {"ground", {0, -1, 10}, {0, -0.5f, 0}, {40, 1, 40}, 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* wall = Wall(c.wallCentre, c.wallSize);
        if (std::string(c.name) == "ground") wall->SetLayer(Ctx().Layers().LayerOf(StaticData::PLANE));
        HitDummy* behind = Unit({0, 0, 6});
        MM_Bullet* b = Fire({0, 1, 0}, c.to);
        platform::Ref<SceneObject> round(&b->Object());
        for (int i = 0; i < 50 && round; ++i) Steps(1);
        EXPECT_FALSE(round) << "the round is gone";
        EXPECT_TRUE(behind->hits.empty());
        std::vector<SceneObject*> impacts;
        for (SceneObject* e : effectAnchor->Children())
            if (!e->IsDestroying() && e->Name().find("TestImpact") != std::string::npos) impacts.push_back(e);
        ASSERT_EQ(impacts.size(), 1u);
        EXPECT_NEAR(impacts[0]->Position().z, c.stopZ, 0.15f);
        EXPECT_GT(glm::dot(impacts[0]->Up(), glm::normalize(c.to - glm::vec3(0, 1, 0))), 0.999f);
        EXPECT_NEAR(impacts[0]->LocalScale().x, 2.0f, 1e-5f) << "impactScale";
        ASSERT_EQ(impacts[0]->ChildCount(), 1);
        EXPECT_NEAR(impacts[0]->Child(0)->LocalScale().x, 2.0f, 1e-5f) << "and each direct child";
        Seconds(1.6);
        EXPECT_EQ(LiveChildren(effectAnchor), 0) << "impact and muzzle effects end on their own";
        Scene().Destroy(wall);
        Scene().Destroy(&behind->Object());
        Steps(1);
    }
}

// A round whose target stepped aside flies on to exactly its unit's range and vanishes
// there; it never gets beyond it, whatever the step length.
TEST_F(ProjectileBullet, MissFliesToTheRangeAndVanishes) {
    for (float range : {8.0f, 8.3f, 0.5f}) {
        SCOPED_TRACE("range " + std::to_string(range));
        HitDummy* beyond = Unit({0, 0, range + 0.7f});  // its surface is 0.2 past the range
        MM_Bullet* b = Fire({0, 1, 0}, {0, 1, 30}, kRound, range);
        platform::Ref<SceneObject> round(&b->Object());
        float furthest = 0;
        for (int i = 0; i < 100 && round; ++i) {
            furthest = std::max(furthest, round->Position().z);
            Steps(1);
        }
        EXPECT_FALSE(round);
        EXPECT_LE(furthest, range + 1e-3f);
        EXPECT_GE(furthest, range - 40 * 0.02f);
        EXPECT_TRUE(beyond->hits.empty()) << "nothing beyond the range is hurt";
        Scene().Destroy(&beyond->Object());
        Steps(1);
    }
}

TEST_F(ProjectileBullet, RoundEndsWhenItsLifeRunsOut) {
    UI_Config::bulletConfig.bullets[0].lifeTime = 0.5;
    MM_Bullet* b = Fire({0, 1, 0}, {0, 1, 100}, kRound, 1000);
    platform::Ref<SceneObject> round(&b->Object());
    Seconds(0.46);
    EXPECT_TRUE(round);
    Seconds(0.06);
    EXPECT_FALSE(round);

    UI_Config::bulletConfig.bullets[0].lifeTime = 0;
    platform::Ref<SceneObject> dud(&Fire({0, 1, 0}, {0, 1, 100}, kRound, 1000)->Object());
    Steps(1);
    EXPECT_FALSE(dud) << "a row with no life ends on its first step";
}

// Damage is the row's physicalATK, whatever the other channels hold; the round hurts one
// unit once, even when a second stands right behind the first.
TEST_F(ProjectileBullet, HitDealsPhysicalAttackToTheFirstUnitOnly) {
    HitDummy* first = Unit({0, 0, 5});
    HitDummy* second = Unit({0, 0, 5.9f});
    MM_Bullet* b = Fire({0, 1, 0}, {0, 1, 10});
    EXPECT_FLOAT_EQ(b->curAttack, 12);
    Seconds(1);
    EXPECT_EQ(first->hits, (std::vector<float>{12}));
    EXPECT_TRUE(second->hits.empty());
}

// The trail comes from the pool, sits at the round's origin and is scaled, with its
// ribbon widths, by projectileScale.
TEST_F(ProjectileBullet, TrailIsPooledAndScaled) {
    MM_Bullet* b = Fire({0, 1, 0}, {0, 1, 10});
    SceneObject* trail = nullptr;
    for (SceneObject* c : b->Object().Children())
        if (c->Name().find("TestTrail") != std::string::npos) trail = c;
    ASSERT_TRUE(trail);
    EXPECT_TRUE(trail->ActiveSelf());
    EXPECT_TRUE(Ctx().Pool().HasPool("TestTrail"));
    EXPECT_NEAR(trail->LocalScale().x, 0.5f, 1e-6f);
    EXPECT_NEAR(glm::length(trail->LocalPosition()), 0, 1e-6f);
    ASSERT_EQ(trail->ChildCount(), 1);
    EXPECT_NEAR(trail->Child(0)->LocalScale().x, 0.5f, 1e-6f);
    EXPECT_NEAR(trail->Child(0)->Get<platform::Trail>()->width, 0.1f, 1e-6f);
}

struct ShellCase {
    const char* name;
    glm::vec3 start;
    glm::vec3 end;
};

// A shell aimed d units away at speed v lands on its point after d / v seconds (up to the
// step error of the gravity term, 4.9 x T x step), launched at 4.9 T + dy / T upward, and
// points along its path whatever the direction it was fired in.
TEST_F(ProjectileShell, ShellLandsOnItsPointAfterDistanceOverSpeed) {
    const std::vector<ShellCase> cases = {
        {"along z", {0, 1, 0}, {0, 1, 10}},
        {"along x", {0, 1, 0}, {10, 1, 0}},
        {"diagonal, downhill", {2, 3, 2}, {2 + 6, 3 - 2.0f, 2 - 8}},
        {"uphill", {0, 0, 0}, {0, 2, 10}},
    };
    MM_Weapon* launcher = MakeWeapon(kCannon, {0, 1, 0});
    (void)launcher;  // registers the shell template with the pool
    for (const ShellCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = ObjPool::instance->GetPoolObj("TestShell", bulletAnchor, true);
        ASSERT_TRUE(o);
        MM_Cannon* shell = o->Get<MM_Cannon>();
        shell->Init(c.start, c.end, *UI_Config::GetBulletData(kShell), 0);
        const float T = glm::distance(c.start, c.end) / 10.0f;
        EXPECT_FLOAT_EQ(shell->PlannedTime(), T);
        EXPECT_NEAR(shell->LaunchVelocity().y, 4.9f * T + (c.end.y - c.start.y) / T, 1e-4f);

        Steps(1);
        const glm::vec3 expected = glm::normalize(shell->LaunchVelocity() + glm::vec3(0, -9.8f * 0.02f, 0));
        EXPECT_GT(glm::dot(o->Forward(), expected), 0.999f) << "points along its path";

        Steps(static_cast<int>(T / 0.02f + 0.5f) - 1);
        const glm::vec3 at = o->Position();
        // The step count rounds T to whole steps: allow what that shifts.
        EXPECT_NEAR(at.x, c.end.x, 0.02f);
        EXPECT_NEAR(at.z, c.end.z, 0.02f);
        EXPECT_NEAR(at.y, c.end.y, 4.9f * T * 0.02f + 0.02f);
        EXPECT_LT(at.y, c.end.y + 0.02f);
        Scene().Destroy(o);
        Steps(1);
    }
}

// A target at the muzzle or a row with speed 0 used to give a flight time of 0 and a launch
// velocity divided by zero: the shell now flies its minimum time and stays finite.
TEST_F(ProjectileShell, DegenerateShotStaysFinite) {
    MakeWeapon(kCannon, {0, 1, 0});
    for (double speed : {10.0, 0.0}) {
        for (glm::vec3 end : {glm::vec3(3, 1, 4), glm::vec3(0, 1, 0), glm::vec3(0, 6, 0)}) {
            SCOPED_TRACE("speed " + std::to_string(speed) + " end y " + std::to_string(end.y));
            BulletData row = *UI_Config::GetBulletData(kShell);
            row.speed = speed;
            SceneObject* o = ObjPool::instance->GetPoolObj("TestShell", bulletAnchor, true);
            MM_Cannon* shell = o->Get<MM_Cannon>();
            shell->Init(glm::vec3(0, 1, 0), end, row, 0);
            EXPECT_GE(shell->PlannedTime(), MM_Cannon::kMinFlightTime);
            for (int i = 0; i < 10; ++i) {
                Steps(1);
                ASSERT_TRUE(std::isfinite(o->Position().x) && std::isfinite(o->Position().y) &&
                            std::isfinite(o->Position().z));
                ASSERT_TRUE(std::isfinite(shell->CurrentAngle().x) && std::isfinite(shell->CurrentAngle().y));
            }
            Scene().Destroy(o);
            Steps(1);
        }
    }
}

// A shell that falls onto a unit explodes there and deals its row's physicalATK; the trail
// is hidden at the hit.
TEST_F(ProjectileShell, ShellExplodesOnTheUnitAtItsPoint) {
    HitDummy* unit = Unit({0, 0, 10});
    MM_Weapon* w = MakeWeapon(kCannon, {0, 1, 0});
    w->OnStartShoot(glm::vec3(0, 1, 10));
    Seconds(0.5);
    ASSERT_EQ(w->BulletObjList().size(), 3u);
    Seconds(2);
    EXPECT_EQ(unit->hits.size(), 2u) << "the shells at x-3 miss; x-1 and x+1 reach the unit";
    for (float h : unit->hits) EXPECT_FLOAT_EQ(h, 45);
}

// From the first trigger contact the sphere grows and every unit that enters it takes the
// damage once per entry: units overlapping the first contact all take it, a unit that walks
// in later takes it, one that leaves and re-enters takes it twice, one that stays away none.
TEST_F(ProjectileExplosion, EachUnitIsHurtOncePerEntry) {
    HitDummy* left = Unit({-0.4f, -0.5f, 6});
    HitDummy* right = Unit({0.4f, -0.5f, 6});
    HitDummy* walker = Unit({8, -0.5f, 4});
    HitDummy* leaver = Unit({-8, -0.5f, 4});
    HitDummy* away = Unit({0, -0.5f, 20});
    MM_Weapon* w = MakeWeapon(kMissile, {0, 0.5f, 0});
    w->OnStartShoot(glm::vec3(0, 0.5f, 20));
    Steps(1);
    ASSERT_EQ(w->BulletObjList().size(), 1u);
    MM_Missile* missile = w->BulletObjList()[0]->Get<MM_Missile>();
    ASSERT_TRUE(missile);
    platform::Ref<SceneObject> missileObj(&missile->Object());
    for (int i = 0; i < 100 && missile->State() == BulletState::Move; ++i) Steps(1);
    ASSERT_EQ(missile->State(), BulletState::Collider);
    Steps(1);
    EXPECT_EQ(left->hits, (std::vector<float>{70}));
    EXPECT_EQ(right->hits, (std::vector<float>{70}));
    const glm::vec3 centre = missile->Object().Position();
    EXPECT_LT(centre.z, 4.7f) << "stopped at the first contact, not inside the units";

    walker->Object().SetPosition(centre + glm::vec3(0.6f, 0, 0));
    leaver->Object().SetPosition(centre + glm::vec3(-0.6f, 0, -0.6f));
    Steps(2);
    EXPECT_EQ(walker->hits.size(), 1u);
    EXPECT_EQ(leaver->hits.size(), 1u);
    leaver->Object().SetPosition({-8, 0.5f, 4});
    Steps(2);
    leaver->Object().SetPosition(centre + glm::vec3(-0.6f, 0, -0.6f));
    Steps(2);
    EXPECT_EQ(leaver->hits.size(), 2u);
    EXPECT_TRUE(missileObj) << "still exploding";

    for (int i = 0; i < 100 && missileObj; ++i) Steps(1);
    EXPECT_FALSE(missileObj) << "ends once the sphere reaches its largest radius";
    EXPECT_EQ(left->hits.size(), 1u);
    EXPECT_EQ(right->hits.size(), 1u);
    EXPECT_EQ(walker->hits.size(), 1u);
    EXPECT_EQ(leaver->hits.size(), 2u);
    EXPECT_TRUE(away->hits.empty());
}

TEST_F(ProjectileExplosion, SphereGrowsFromMinToMaxAtItsSpeed) {
    Wall({0, 0.5f, 5}, {4, 3, 0.4f});
    MM_Weapon* w = MakeWeapon(kMissile, {0, 0.5f, 0});
    w->OnStartShoot(glm::vec3(0, 0.5f, 20));
    Steps(1);
    MM_Missile* missile = w->BulletObjList()[0]->Get<MM_Missile>();
    platform::Ref<SceneObject> obj(&missile->Object());
    SceneObject* blast = obj->Find("Blast");
    ASSERT_TRUE(blast);
    EXPECT_FLOAT_EQ(blast->Get<platform::SphereCollider>()->radius, 1.0f) << "in flight: colliderMinScale";
    for (int i = 0; i < 100 && missile->State() == BulletState::Move; ++i) Steps(1);
    ASSERT_EQ(missile->State(), BulletState::Collider);
    int steps = 0;
    float last = missile->ColliderScale();
    while (obj && steps < 100) {
        Steps(1);
        ++steps;
        if (!obj) break;
        EXPECT_GT(missile->ColliderScale(), last);
        EXPECT_FLOAT_EQ(blast->Get<platform::SphereCollider>()->radius, missile->ColliderScale());
        last = missile->ColliderScale();
    }
    // From 1 to 2 at 2 per second: 0.5 s of 0.02 s steps.
    EXPECT_NEAR(steps, 25, 1);
}

// Fast rounds cross more than a unit's width between two physics steps. Fired at the top
// table speed at a row of units from many distances (so the crossing falls at every phase
// of a step), every round aimed at a unit hits it exactly once, and rounds aimed at the
// gaps hit nobody.
TEST_F(ProjectileSweep, FastRoundsHitEveryUnitInTheirPathExactlyOnce) {
    for (double speed : {40.0, 75.0}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        UI_Config::bulletConfig.bullets[kFastRound - 1].speed = speed;
        std::vector<HitDummy*> row;
        for (int i = 0; i < 8; ++i) row.push_back(Unit({i * 2.0f, 0, 30}));
        const int volleys = 12;
        for (int k = 0; k < volleys; ++k) {
            const float startZ = 30 - 18 - 0.13f * static_cast<float>(k);
            for (int i = 0; i < 8; ++i) {
                MM_Weapon* w = MakeWeapon(kFastRifle, {i * 2.0f, 1, startZ}, 40);
                w->OnStartShoot(glm::vec3(i * 2.0f, 1, 60));
                MM_Weapon* gap = MakeWeapon(kFastRifle, {i * 2.0f + 1.0f, 1, startZ}, 40);
                gap->OnStartShoot(glm::vec3(i * 2.0f + 1.0f, 1, 60));
            }
            Seconds(1.2);
        }
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(row[i]->hits.size(), static_cast<size_t>(volleys)) << "unit " << i;
            Scene().Destroy(&row[i]->Object());
        }
        Steps(1);
    }
}

}  // namespace

namespace {

class ProjectileContent : public WeaponWorld {
public:
    ProjectileContent() : WeaponWorld(true) {}
};

// Every shipped weapon that launches or strikes, built from its own template and fired the
// way a soldier fires at an enemy in front of it, hurts that enemy with its row's
// physicalATK: the templates, the layers and the rows fit together.
TEST_F(ProjectileContent, EveryShippedWeaponHurtsAnEnemyInFront) {
    SceneObject* ground = Wall({0, -0.5f, 0}, {200, 1, 200});
    ground->SetLayer(Ctx().Layers().LayerOf(StaticData::PLANE));
    int tried = 0;
    for (const WeaponData& row : UI_Config::weaponConfig.weapons) {
        const auto type = static_cast<AttackType>(row.type);
        if (type == AttackType::Lottomr || type == AttackType::Lottomr_2 || type == AttackType::PointAttack) continue;
        SCOPED_TRACE(row.prefab);
        ++tried;
        const platform::Template* t = LoadTemplate(row.prefab);
        ASSERT_TRUE(t);
        SceneObject* holder = Scene().CreateObject("Holder");
        holder->SetPosition({0, 1, 0});
        SceneObject* weaponObj = Scene().Instantiate(*t, holder);
        MM_Weapon* weapon = weaponObj->Get<MM_Weapon>();
        ASSERT_TRUE(weapon);
        SceneObject* muzzle = weaponObj->Find("Muzzle");
        weapon->Init(8, muzzle ? muzzle : weaponObj, 0);
        ASSERT_TRUE(weapon->IsStart());

        HitDummy* target = Unit({0, 0, 6});
        // Soldiers aim 0.5 above a unit's root, which stands at its feet; the dummy's root is
        // its middle, 1 above its feet.
        weapon->OnStartShoot(&target->Object(), glm::vec3(0, -0.5f, 0));
        Seconds(3);
        ASSERT_FALSE(target->hits.empty());
        for (float h : target->hits) EXPECT_FLOAT_EQ(h, static_cast<float>(weapon->bulletData.physicalATK));

        Scene().Destroy(holder);
        Scene().Destroy(&target->Object());
        Scene().DestroyChildren(bulletAnchor);
        Scene().DestroyChildren(effectAnchor);
        Steps(1);
    }
    EXPECT_GT(tried, 0);
}

}  // namespace
