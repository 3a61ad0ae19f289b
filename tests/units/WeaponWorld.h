/*
 * Sets up a scene in which tests can fire weapons at recording targets. The WeaponWorld
 * constructor opens either its own written templates or the game's assets, places the pool and
 * anchors, then fills the global weapon and bullet tables in UI_Config. After that a test places
 * targets with Unit and weapons with MakeWeapon, steps the world, and reads the outcome from
 * HitDummy, RecordingStrike or InAnchor. The tables are shared by the whole process, so two of
 * these worlds must not be alive at once; the destructor empties them again.
 */
#pragma once
// WeaponWorld: a small hand-built world for weapon and projectile tests. A step world (see
// StepWorld.h) with a few projectile and effect templates written here, a pool, the level's
// projectile and effect anchors, and weapon and bullet rows set straight into the tables.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "data/ObjPool.h"
#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "game/MM_GameTra.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Body.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/services/PlatformPool.h"
#include "platform/core/BehaviourTypes.h"
#include "units/MM_BaseBullet.h"
#include "units/MM_Soldier.h"
#include "units/MM_Weapon.h"
#include "units/StepWorld.h"

// A unit that records every hit it takes.
class HitDummy : public MM_Soldier {
public:
    // One entry per OnAddHarm call, oldest first. The amount is stored before the base class
    // handles it, so this is the harm as it was passed in.
    std::vector<float> hits;
    void OnAddHarm(float _harm) override {
        hits.push_back(_harm);
        MM_Soldier::OnAddHarm(_harm);
    }
};

// A barrage stand-in: records the launch call a barrage volley makes.
class RecordingStrike : public MM_BaseBullet {
public:
    // The count adds up over calls, while the fields below keep only the arguments of the latest
    // one. Zero calls and a layerType of -1 mean Init has not run.
    int calls = 0;
    glm::vec3 start{0.0f}, end{0.0f};
    BulletData data;
    float moveDis = 0;
    int layerType = -1;
    // The base Init is deliberately left out of the call chain: the arguments are copied and no
    // launch work of MM_BaseBullet is done here.
    void Init(const glm::vec3& _startPos, const glm::vec3& _endPos, const BulletData& _data, float _moveDis,
              int _layerType) override {
        ++calls;
        start = _startPos;
        end = _endPos;
        data = _data;
        moveDis = _moveDis;
        layerType = _layerType;
    }
};

class WeaponWorld : public StepWorld {
protected:
    // Weapon rows: id -> (type, eachBulletNum, deflectionType, deflection, bulletID).
    enum WeaponId { kRifle = 1, kShotgun = 2, kCannon = 3, kMissile = 4, kSword = 5, kLottomr = 6, kLottomr2 = 7,
                    // These values are the row ids that Weapon() stores, not positions in the
                    // table. kEmpty asks for 0 bullets per shot and kScatterCannon for 40.
                    kEmpty = 8, kScatterCannon = 9, kFastRifle = 10, kBarrage = 11 };
    // Bullet rows.
    enum BulletId { kRound = 1, kShell = 2, kRocket = 3, kBlade = 4, kFastRound = 5, kStrike = 6 };

    // `shipped`: the game's own assets and weapon and bullet tables instead of the small
    // fixture content.
    explicit WeaponWorld(bool shipped = false) : StepWorld("garrison-weapon") {
        // The fixture templates go to disk under root before Open is given that folder. A shipped
        // world opens the asset directory instead and writes none.
        if (!shipped) WriteTemplates();
        Open(shipped ? std::filesystem::path(GARRISON_ASSET_DIR) : root, 11);
        // Strike.json names its component by this string, so the two must match and the type must
        // be registered before a strike is created from the template.
        platform::BehaviourTypes::Register<RecordingStrike>("RecordingStrike");

        Scene().CreateObject("Pool")->Add<ObjPool>();
        platform::SceneObject* traObj = Scene().CreateObject("GameTra");
        MM_GameTra* tra = traObj->Add<MM_GameTra>();
        bulletAnchor = Scene().CreateObject("Bullets", traObj);
        effectAnchor = Scene().CreateObject("Effects", traObj);
        tra->m_Bullet_Tra = bulletAnchor;
        tra->m_Effect_Tra = effectAnchor;

        if (shipped) {
            // Returns early so that the fixture rows and the marker values below do not replace
            // the shipped rows.
            LoadShippedTables();
            return;
        }
        // Arguments run id, type, bullets per shot, deflection type, deflection, bullet id. The
        // kCannon row, for example, is type 1 with 3 kShell bullets, deflection type 1 and
        // deflection 2.
        UI_Config::weaponConfig.weapons = {
            Weapon(kRifle, 0, 1, 1, 0, kRound),      Weapon(kShotgun, 0, 3, 1, 10, kRound),
            Weapon(kCannon, 1, 3, 1, 2, kShell),     Weapon(kMissile, 5, 1, 1, 0, kRocket),
            Weapon(kSword, 4, 1, 0, 0, kBlade),      Weapon(kLottomr, 2, 2, 1, 0, kRound),
            Weapon(kLottomr2, 3, 2, 1, 0, kRound),   Weapon(kEmpty, 0, 0, 1, 0, kRound),
            Weapon(kScatterCannon, 1, 40, 0, 4, kShell), Weapon(kFastRifle, 0, 1, 1, 0, kFastRound),
            Weapon(kBarrage, 6, 4, 0, 8, kStrike)};
        // Arguments run id, physical attack, speed, life time, prefab. kRound and kFastRound share
        // a prefab and a life of 2, and differ in attack (12 against 20) and speed (40 against
        // 75).
        UI_Config::bulletConfig.bullets = {
            Bullet(kRound, 12, 40, 2, "Prefabs/Test/Bullet"), Bullet(kShell, 45, 10, 5, "Prefabs/Test/Shell"),
            Bullet(kRocket, 70, 10, 5, "Prefabs/Test/Missile"), Bullet(kBlade, 30, 0, 0, ""),
            Bullet(kFastRound, 20, 75, 2, "Prefabs/Test/Bullet"), Bullet(kStrike, 90, 25, 3, "Prefabs/Test/Strike")};
        // Channels that play no part in damage hold values that would show if they leaked in.
        for (BulletData& b : UI_Config::bulletConfig.bullets) {
            // No row has a physical attack of 99 or 77, so a leak shows in the recorded harm: a
            // kRound hit with magic added would read 111 instead of 12.
            b.magicATK = 99;
            b.effectATK = 77;
            b.effectInterval = 0.1;
        }
    }

    ~WeaponWorld() override {
        p.reset();
        // The tables are static and outlive the fixture, so rows left here would carry over into
        // the next test.
        UI_Config::weaponConfig = {};
        UI_Config::bulletConfig = {};
    }

    // Failures are reported with EXPECT, which marks the test failed but carries on, so both
    // tables are attempted even when the first one fails.
    void LoadShippedTables() {
        std::string error;
        const auto read = [&](const std::string& path) {
            const auto text = Ctx().Resources().ReadText(path, error);
            EXPECT_TRUE(text) << error;
            // An unreadable file is parsed as an empty object, which avoids dereferencing a
            // missing text. Text that was read but is malformed makes parse throw.
            return nlohmann::json::parse(text ? *text : std::string("{}"));
        };
        EXPECT_TRUE(WeaponConfig::FromJson(read(StaticData::URL_WEAPON), "WeaponConfig", UI_Config::weaponConfig, error))
            << error;
        EXPECT_TRUE(BulletConfig::FromJson(read(StaticData::URL_BULLET), "BulletConfig", UI_Config::bulletConfig, error))
            << error;
    }

    // Magazine size and launch interval are the same for every fixture weapon, so rows differ only
    // in the arguments. kRifle and kFastRifle, for instance, differ only in id and bullet.
    static WeaponData Weapon(int id, int type, int each, int deflectionType, double deflection, int bulletID) {
        WeaponData w;
        w.id = id;
        w.type = type;
        w.bulletSum = 30;
        w.eachBulletNum = each;
        w.deflectionType = deflectionType;
        w.deflection = deflection;
        w.launchInterval = 0.5;
        w.bulletID = bulletID;
        return w;
    }
    static BulletData Bullet(int id, double atk, double speed, double life, const std::string& prefab) {
        BulletData b;
        b.id = id;
        b.physicalATK = atk;
        b.speed = speed;
        b.lifeTime = life;
        b.prefab = prefab;
        return b;
    }

    // Projectiles carry a kinematic body so their triggers meet static walls and ground;
    // the explosion sphere sits on a child, as the real templates have it.
    void WriteTemplates() {
        // The particle paths must match the Impact, Trail and Flash templates written further
        // down.
        Write("Prefabs/Test/Bullet.json", R"({"name": "TestBullet", "components": [
            {"type": "Body", "isKinematic": true, "useGravity": false},
            {"type": "SphereCollider", "isTrigger": true, "radius": 0.1},
            {"type": "MM_Bullet", "impactParticle": "Prefabs/Test/Impact", "impactScale": 2,
             "projectileParticle": "Prefabs/Test/Trail", "muzzleParticle": "Prefabs/Test/Flash"}]})");
        // "@Blast" refers to the child by name, so renaming the child means changing the reference
        // too. Unlike the shell, both missile objects are put on the PlayerBullet layer.
        Write("Prefabs/Test/Missile.json", R"({"name": "TestMissile", "layer": "PlayerBullet", "components": [
            {"type": "Body", "isKinematic": true, "useGravity": false},
            {"type": "MM_Missile", "colliderMinScale": 1, "colliderMaxScale": 2, "colliderSpeed": 2,
             "m_Collider_obj": "@Blast", "impactParticle": "Prefabs/Test/Impact"}],
            "children": [{"name": "Blast", "layer": "PlayerBullet",
                          "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1}]}]})");
        Write("Prefabs/Test/Shell.json", R"({"name": "TestShell", "components": [
            {"type": "Body", "isKinematic": true, "useGravity": false},
            {"type": "MM_Cannon", "colliderMinScale": 1, "colliderMaxScale": 2, "colliderSpeed": 10,
             "m_Collider_obj": "@Blast", "projectileParticle": "Prefabs/Test/Trail"}],
            "children": [{"name": "Blast", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1}]}]})");
        Write("Prefabs/Test/Impact.json", R"({"name": "TestImpact", "children": [{"name": "Spark"}]})");
        Write("Prefabs/Test/Flash.json", R"({"name": "TestFlash"})");
        Write("Prefabs/Test/Trail.json", R"({"name": "TestTrail", "children": [
            {"name": "Ribbon", "components": [{"type": "Trail", "width": 0.2}]}]})");
        Write("Prefabs/Test/Strike.json", R"({"name": "TestStrike", "components": [{"type": "RecordingStrike"}]})");
        Write("Prefabs/Test/ShootEffect.json", R"({"name": "TestShootEffect"})");
    }

    // ---- building ----
    // An upright unit, 1 wide and 2 tall, standing with its feet at `feet`.
    HitDummy* Unit(glm::vec3 feet, const std::string& layer = StaticData::ENEMYSOLDIER) {
        platform::SceneObject* o = Scene().CreateObject("Unit");
        o->SetLayer(Ctx().Layers().LayerOf(layer));
        // The origin is the middle of the 2-tall body, hence the lift by 1: feet at (0, 0, 0) put
        // the object at (0, 1, 0).
        o->SetPosition(feet + glm::vec3(0, 1, 0));
        o->Add<platform::CapsuleCollider>();
        // Kinematic, so gravity and contacts do not push the unit away from where the test placed
        // it.
        o->Add<platform::Body>()->SetKinematic(true);
        return o->Add<HitDummy>();
    }
    // A weapon on its own object with a muzzle child at `muzzle`, initialised for `side`.
    MM_Weapon* MakeWeapon(int weaponID, glm::vec3 muzzle, float range = 20, int side = 0) {
        platform::SceneObject* o = Scene().CreateObject("Weapon");
        MM_Weapon* w = o->Add<MM_Weapon>();
        // Init is not passed the id, so it is set on the component first. It should be an id
        // present in the loaded weapon table.
        w->weaponID = weaponID;
        platform::SceneObject* m = Scene().CreateObject("Muzzle", o);
        m->SetPosition(muzzle);
        w->Init(range, m, side);
        return w;
    }
    // ---- looking ----
    template <class T>
    std::vector<T*> InAnchor(platform::SceneObject* anchor) {
        std::vector<T*> found;
        // Only direct children are visited, and those already marked for destruction are skipped,
        // so a spent projectile awaiting removal is not counted. An anchor without matches gives
        // an empty list.
        for (platform::SceneObject* c : anchor->Children())
            if (!c->IsDestroying())
                if (T* t = c->Get<T>()) found.push_back(t);
        return found;
    }
    // Both anchors are created in the constructor under the GameTra object and are the same
    // objects MM_GameTra points to.
    platform::SceneObject* bulletAnchor = nullptr;
    platform::SceneObject* effectAnchor = nullptr;
};
