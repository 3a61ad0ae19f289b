#include "units/MM_Missile.h"
#include "WeaponWorld.h"

using platform::SceneObject;

class MissileBlast : public WeaponWorld {};

// The missile template's blast sphere is a child that starts on the player side's bullet
// layer. Fired by an enemy, the blast must take the enemy side's layer with the missile: it
// then hurts the player's unit it flies into and never the enemy standing at the shooter's
// elbow, which the sphere overlaps at launch.
TEST_F(MissileBlast, EnemyMissileHurtsThePlayersUnitAndSparesTheShootersNeighbour) {
    HitDummy* neighbour = Unit({0.6f, -0.5f, 0}, StaticData::ENEMYSOLDIER);
    HitDummy* target = Unit({0, -0.5f, 10}, StaticData::PLAYERSOLDIER);
    MM_Weapon* w = MakeWeapon(kMissile, {0, 0.5f, 0}, 20, 1);
    w->OnStartShoot(glm::vec3(0, 0.5f, 10));
    Steps(1);
    ASSERT_EQ(w->BulletObjList().size(), 1u);
    MM_Missile* missile = w->BulletObjList()[0]->Get<MM_Missile>();
    ASSERT_TRUE(missile);
    SceneObject* blast = missile->Object().Find("Blast");
    ASSERT_TRUE(blast);
    const int enemyBullet = Ctx().Layers().LayerOf(StaticData::ENEMYBULLET);
    EXPECT_EQ(missile->Object().Layer(), enemyBullet);
    EXPECT_EQ(blast->Layer(), enemyBullet) << "the blast child follows the firing side";

    platform::Ref<SceneObject> missileObj(&missile->Object());
    for (int i = 0; i < 200 && missileObj; ++i) Steps(1);
    EXPECT_FALSE(missileObj) << "the missile ended";
    EXPECT_EQ(target->hits, (std::vector<float>{70})) << "the player's unit in its path takes the blast";
    EXPECT_TRUE(neighbour->hits.empty()) << "the shooter's own side is spared";
}
