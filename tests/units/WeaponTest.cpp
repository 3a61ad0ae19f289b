#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/MathUtil.h"
#include "ui/ObjectTimeDie.h"
#include "units/MM_Bullet.h"
#include "units/MM_Cannon.h"
#include "units/MM_Missile.h"
#include "units/WeaponWorld.h"

using platform::SceneObject;

namespace {

class WeaponSpread : public WeaponWorld {};
class WeaponVolley : public WeaponWorld {};
class WeaponMelee : public WeaponWorld {};

struct FanCase {
    float angle;
    float deflection;
    int sum;
    std::vector<float> offsets;  // from the centre, for both the fan (degrees) and the row (x)
};

// The even fan starts half a fan-width to the left and steps by the spacing, so it is not
// centred: 3 at spacing 10 give -15, -5, +5. The cannon's row uses the same offsets on x.
TEST_F(WeaponSpread, EvenFanAndRowUseTheSameUncentredOffsets) {
    MM_Weapon* w = MakeWeapon(kRifle, {0, 1, 0});
    const std::vector<FanCase> cases = {
        {90, 10, 3, {-15, -5, 5}},
        {0, 0, 1, {0}},
        {350, 4, 2, {-4, 0}},
        {45, 2, 4, {-4, -2, 0, 2}},
        {10, 10, 0, {}},
        {10, 10, -2, {}},
    };
    for (const FanCase& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " d " + std::to_string(c.deflection) + " n " +
                     std::to_string(c.sum));
        const auto fan = w->GetRotationVector3(c.angle, 1, c.deflection, c.sum);
        const glm::vec3 end(5, 1.5f, -2);
        const auto row = w->GetPositionVector3(end, 1, c.deflection, c.sum);
        ASSERT_EQ(fan.size(), c.offsets.size());
        ASSERT_EQ(row.size(), c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_FLOAT_EQ(fan[i].x, 0);
            EXPECT_FLOAT_EQ(fan[i].y, c.angle + c.offsets[i]);
            EXPECT_FLOAT_EQ(fan[i].z, 0);
            EXPECT_FLOAT_EQ(row[i].x, end.x + c.offsets[i]);
            EXPECT_FLOAT_EQ(row[i].y, end.y);
            EXPECT_FLOAT_EQ(row[i].z, end.z);
        }
    }
}

// Any deflectionType other than 1 scatters within +-deflection/2 (a negative width is the
// same width), and every draw comes from the run's one random source.
TEST_F(WeaponSpread, RandomSpreadStaysWithinHalfTheWidthAndFollowsTheSeed) {
    MM_Weapon* w = MakeWeapon(kRifle, {0, 1, 0});
    const glm::vec3 end(3, 0.5f, 8);
    for (int type : {0, 2, -1}) {
        for (float d : {6.0f, -6.0f}) {
            SCOPED_TRACE("type " + std::to_string(type) + " d " + std::to_string(d));
            const auto fan = w->GetRotationVector3(100, type, d, 300);
            const auto row = w->GetPositionVector3(end, type, d, 300);
            ASSERT_EQ(fan.size(), 300u);
            ASSERT_EQ(row.size(), 300u);
            float lo = 1e9f, hi = -1e9f;
            for (const glm::vec3& r : fan) {
                EXPECT_GE(r.y, 97.0f);
                EXPECT_LE(r.y, 103.0f);
                EXPECT_EQ(r.x, 0.0f);
                EXPECT_EQ(r.z, 0.0f);
                lo = std::min(lo, r.y);
                hi = std::max(hi, r.y);
            }
            EXPECT_GT(hi - lo, 4.0f) << "draws spread over the width, not one value";
            bool xDiffersFromZ = false;
            for (const glm::vec3& q : row) {
                EXPECT_GE(q.x, end.x - 3);
                EXPECT_LE(q.x, end.x + 3);
                EXPECT_GE(q.z, end.z - 3);
                EXPECT_LE(q.z, end.z + 3);
                EXPECT_EQ(q.y, end.y);
                xDiffersFromZ |= std::fabs((q.x - end.x) - (q.z - end.z)) > 1e-3f;
            }
            EXPECT_TRUE(xDiffersFromZ) << "x and z are drawn independently";
        }
    }

    Ctx().Rng().Seed(42);
    const auto first = w->GetPositionVector3(end, 0, 4, 5);
    Ctx().Rng().Seed(42);
    const auto again = w->GetPositionVector3(end, 0, 4, 5);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], again[i]) << "point " << i;
}

TEST_F(WeaponVolley, InitCopiesTheRowAndRegistersTheProjectileTemplate) {
    MM_Weapon* w = MakeWeapon(kShotgun, {0, 1, 0}, 12, 1);
    EXPECT_TRUE(w->IsStart());
    EXPECT_EQ(w->attackType, AttackType::Bullet);
    EXPECT_EQ(w->EachBulletNum(), 3);
    EXPECT_EQ(w->attackScope, 12);
    EXPECT_EQ(w->layerType, 1);
    EXPECT_EQ(w->bulletData.id, kRound);
    EXPECT_EQ(w->bulletPrefabName, "TestBullet");
    EXPECT_TRUE(Ctx().Pool().HasPool("TestBullet"));

    MM_Weapon* sword = MakeWeapon(kSword, {0, 1, 0});
    EXPECT_TRUE(sword->IsStart());
    EXPECT_EQ(sword->attackType, AttackType::Sword);
    EXPECT_TRUE(sword->bulletPrefabName.empty()) << "a blade loads no projectile";
}

// A missing row is a content error: the weapon stays unusable and firing it does nothing.
TEST_F(WeaponVolley, WeaponWithoutItsRowStaysUnusable) {
    MM_Weapon* w = MakeWeapon(999, {0, 1, 0});
    EXPECT_FALSE(w->IsStart());
    w->OnStartShoot(glm::vec3(0, 1, 10));
    Seconds(0.2);
    EXPECT_EQ(LiveChildren(bulletAnchor), 0);
}

struct VolleyCase {
    const char* name;
    int weaponID;
    int launched;  // projectiles under the projectiles anchor after the delay
};

// Every kind fires one full volley from the muzzle after delayLaunchTime; kinds that launch
// nothing still show the firing effect and hide the model for 1 s.
TEST_F(WeaponVolley, EachKindFiresOneVolleyAfterTheDelay) {
    const std::vector<VolleyCase> cases = {
        {"bullet fan", kShotgun, 3}, {"shells", kCannon, 3},      {"missile", kMissile, 1},
        {"lottomr", kLottomr, 0},    {"lottomr 2", kLottomr2, 0}, {"no projectiles per volley", kEmpty, 0},
    };
    const glm::vec3 muzzle(0, 1, 0);
    const glm::vec3 target(0, 1, 15);
    for (const VolleyCase& c : cases) {
        SCOPED_TRACE(c.name);
        MM_Weapon* w = MakeWeapon(c.weaponID, muzzle);
        w->delayLaunchTime = 0.5f;
        w->m_ShootEffect_Prefab = LoadTemplate("Prefabs/Test/ShootEffect");
        w->shootEffectTime = 0.3f;
        SceneObject* model = Scene().CreateObject("Rocket", &w->Object());
        w->m_Weapon_Obj = model;
        w->isShowWeapon = false;

        w->OnStartShoot(target);
        SceneObject* effect = w->ShootEffectObj();
        ASSERT_TRUE(effect) << "the firing effect shows at once";
        EXPECT_EQ(effect->Parent(), effectAnchor);
        EXPECT_LT(glm::distance(effect->Position(), muzzle), 1e-4f);
        ASSERT_TRUE(effect->Get<ObjectTimeDie>());
        EXPECT_FLOAT_EQ(effect->Get<ObjectTimeDie>()->dieTime, 0.3f);

        Seconds(0.44);
        EXPECT_EQ(LiveChildren(bulletAnchor), 0) << "nothing before the delay";
        EXPECT_TRUE(model->ActiveSelf());
        Seconds(0.1);
        EXPECT_EQ(LiveChildren(bulletAnchor), c.launched);
        EXPECT_EQ(static_cast<int>(w->BulletObjList().size()), c.launched);
        EXPECT_FALSE(model->ActiveSelf()) << "hidden after the launch";
        EXPECT_FALSE(w->ShootEffectObj()) << "the firing effect lived shootEffectTime";
        for (SceneObject* o : bulletAnchor->Children()) {
            if (o->IsDestroying()) continue;
            // Shells are well under way by now; straight projectiles started at the muzzle.
            if (!o->Get<MM_Cannon>()) {
                EXPECT_LT(std::fabs(o->Position().x), 1e-3f);
            }
        }
        Seconds(0.9);
        EXPECT_FALSE(model->ActiveSelf());
        Seconds(0.12);
        EXPECT_TRUE(model->ActiveSelf()) << "shown again 1 s after the launch";

        w->OnDestroyProjectile();
        EXPECT_TRUE(w->BulletObjList().empty());
        Scene().DestroyChildren(bulletAnchor);
        Scene().Destroy(&w->Object());
        Steps(1);
    }
}

TEST_F(WeaponVolley, ShownWeaponModelStaysVisible) {
    MM_Weapon* w = MakeWeapon(kRifle, {0, 1, 0});
    SceneObject* model = Scene().CreateObject("Barrel", &w->Object());
    w->m_Weapon_Obj = model;
    w->OnStartShoot(glm::vec3(0, 1, 10));
    for (int i = 0; i < 80; ++i) {
        Steps(1);
        ASSERT_TRUE(model->ActiveSelf()) << "step " << i;
    }
}

// The owner switched off between the launch and the model's return (a unit removed and
// later reused) must not come back with its model hidden for good.
TEST_F(WeaponVolley, HiddenModelReturnsWhenTheWeaponComesBack) {
    MM_Weapon* w = MakeWeapon(kMissile, {0, 1, 0});
    SceneObject* model = Scene().CreateObject("Rocket", &w->Object());
    w->m_Weapon_Obj = model;
    w->isShowWeapon = false;
    w->OnStartShoot(glm::vec3(0, 1, 15));
    Steps(2);
    ASSERT_FALSE(model->ActiveSelf());
    w->Object().SetActive(false);
    Steps(60);
    w->Object().SetActive(true);
    Steps(1);
    EXPECT_TRUE(model->ActiveSelf());
}

// A soldier's request aims at the target's position plus the offset, taken at the request:
// a target that steps aside during the delay is missed by rounds aimed at its old point.
TEST_F(WeaponVolley, TargetPointIsTakenAtTheRequest) {
    HitDummy* target = Unit({0, 0, 10});
    MM_Weapon* w = MakeWeapon(kRifle, {0, 1.5f, 0});
    w->delayLaunchTime = 0.2f;
    w->OnStartShoot(&target->Object(), glm::vec3(0, 0.5f, 0));
    const glm::vec3 aimed = target->Object().Position() + glm::vec3(0, 0.5f, 0);
    target->Object().SetPosition({4, 1, 10});
    Seconds(0.22);
    ASSERT_EQ(w->BulletObjList().size(), 1u);
    SceneObject* round = w->BulletObjList()[0].Get();
    ASSERT_TRUE(round);
    const glm::vec3 expected = glm::normalize(aimed - glm::vec3(0, 1.5f, 0));
    EXPECT_GT(glm::dot(round->Forward(), expected), 0.9999f);
    Seconds(1);
    EXPECT_TRUE(target->hits.empty());
}

TEST_F(WeaponVolley, EmptyTargetStartsNothing) {
    MM_Weapon* w = MakeWeapon(kRifle, {0, 1, 0});
    w->m_ShootEffect_Prefab = LoadTemplate("Prefabs/Test/ShootEffect");
    w->OnStartShoot(nullptr, glm::vec3(0, 0.5f, 0));
    Seconds(0.1);
    EXPECT_FALSE(w->ShootEffectObj());
    EXPECT_EQ(LiveChildren(bulletAnchor), 0);
    EXPECT_EQ(LiveChildren(effectAnchor), 0);
}

// Requests are not merged: two requests in a row give two volleys.
TEST_F(WeaponVolley, SecondRequestDuringTheDelayFiresASecondVolley) {
    MM_Weapon* w = MakeWeapon(kShotgun, {0, 1, 0});
    w->delayLaunchTime = 0.3f;
    w->OnStartShoot(glm::vec3(0, 1, 15));
    Seconds(0.1);
    w->OnStartShoot(glm::vec3(0, 1, 15));
    Seconds(0.42);
    EXPECT_EQ(LiveChildren(bulletAnchor), 6);
    EXPECT_EQ(w->BulletObjList().size(), 3u) << "the list keeps the latest volley by index";
}

// Cannon volleys are the one kind the row's spread shapes: the shells aim at the row of
// points (x - 3, x - 1, x + 1 for 3 at spacing 2), or scatter within a square.
TEST_F(WeaponVolley, CannonShellsAimAtTheSpreadPoints) {
    const glm::vec3 end(2, 0, 12);
    MM_Weapon* row = MakeWeapon(kCannon, {0, 1, 0});
    row->OnStartShoot(end);
    Steps(2);
    std::vector<float> xs;
    for (const auto& ref : row->BulletObjList()) {
        ASSERT_TRUE(ref);
        MM_Cannon* shell = ref->Get<MM_Cannon>();
        ASSERT_TRUE(shell);
        EXPECT_FLOAT_EQ(shell->EndPos().y, end.y);
        EXPECT_FLOAT_EQ(shell->EndPos().z, end.z);
        xs.push_back(shell->EndPos().x);
    }
    EXPECT_EQ(xs, (std::vector<float>{-1, 1, 3}));

    MM_Weapon* scatter = MakeWeapon(kScatterCannon, {0, 1, 0});
    scatter->OnStartShoot(end);
    Steps(2);
    ASSERT_EQ(scatter->BulletObjList().size(), 40u);
    for (const auto& ref : scatter->BulletObjList()) {
        ASSERT_TRUE(ref);
        const glm::vec3 e = ref->Get<MM_Cannon>()->EndPos();
        EXPECT_LE(std::fabs(e.x - end.x), 2.0f);
        EXPECT_LE(std::fabs(e.z - end.z), 2.0f);
        EXPECT_EQ(e.y, end.y);
    }
}

TEST_F(WeaponVolley, ProjectilesTakeTheLayerOfTheFiringSide) {
    for (int side : {0, 1}) {
        MM_Weapon* w = MakeWeapon(kRifle, {0, 1, 0}, 20, side);
        w->OnStartShoot(glm::vec3(0, 1, 30));
        Steps(1);
        ASSERT_EQ(w->BulletObjList().size(), 1u);
        const std::string expected = side == 0 ? StaticData::PLAYERBULLET : StaticData::ENEMYBULLET;
        EXPECT_EQ(w->BulletObjList()[0]->Layer(), Ctx().Layers().LayerOf(expected)) << "side " << side;
    }
}

// A barrage volley hands each of its strikes the muzzle, the target point, the row, the
// range and the side through the virtual launch call; the strike places itself.
TEST_F(WeaponVolley, BarrageVolleyCallsEachStrikesLaunch) {
    MM_Weapon* w = MakeWeapon(kBarrage, {1, 6, 2}, 10, 0);
    w->OnStartShoot(glm::vec3(4, 0, 9));
    Steps(1);
    ASSERT_EQ(w->BulletObjList().size(), 4u);
    for (const auto& ref : w->BulletObjList()) {
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->Parent(), bulletAnchor);
        RecordingStrike* strike = ref->Get<RecordingStrike>();
        ASSERT_TRUE(strike);
        EXPECT_EQ(strike->calls, 1);
        EXPECT_EQ(strike->start, glm::vec3(1, 6, 2));
        EXPECT_EQ(strike->end, glm::vec3(4, 0, 9));
        EXPECT_EQ(strike->data.id, kStrike);
        EXPECT_FLOAT_EQ(strike->moveDis, 10);
        EXPECT_EQ(strike->layerType, 0);
    }
}

// A blade hits its target at the launch with the row's physicalATK, launches nothing, and
// does nothing through the point request or against a target already gone.
TEST_F(WeaponMelee, BladeHitsAtOnceAndOnlyAnObjectTarget) {
    HitDummy* target = Unit({0, 0, 1});
    MM_Weapon* w = MakeWeapon(kSword, {0, 1, 0});
    w->OnStartShoot(&target->Object(), glm::vec3(0, 0.5f, 0));
    EXPECT_TRUE(target->hits.empty()) << "the launch waits for the next frame even without a delay";
    Steps(1);
    EXPECT_EQ(target->hits, (std::vector<float>{30}));
    EXPECT_EQ(LiveChildren(bulletAnchor), 0);

    w->OnStartShoot(target->Object().Position());
    Seconds(0.5);
    EXPECT_EQ(target->hits.size(), 1u) << "the point request has no one to hit";

    HitDummy* doomed = Unit({3, 0, 1});
    w->delayLaunchTime = 0.2f;
    w->OnStartShoot(&doomed->Object(), glm::vec3(0));
    Scene().Destroy(&doomed->Object());
    Seconds(0.3);  // no crash: the target vanished during the delay
    EXPECT_EQ(target->hits.size(), 1u);
}

}  // namespace
