#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppBehaviours.h"
#include "app/ShippedContent.h"
#include "data/BulletConfig.h"
#include "data/EnemyConfig.h"
#include "data/GameTools.h"
#include "data/InvariantFormat.h"
#include "data/LevelConfig.h"
#include "data/SoldierConfig.h"
#include "data/StaticData.h"
#include "data/WeaponConfig.h"
#include "game/MM_LevelManager.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformResources.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/physics/BoxCollider.h"
#include "render/SpriteLibrary.h"
#include "units/AttackType.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Weapon.h"
#include "units/WeaponWorld.h"

using platform::SceneObject;
using platform::Template;

namespace {

// What one enemy soldier of a base brings to a fight, read from the tables through the ids its
// template names (so a template override of soldierID counts as the row it names).
struct Fighter {
    std::string where;
    int soldierID = 0;
    double health = 0;
    double damagePerSecond = 0;
    bool moves = true, turns = true;
    std::set<AttackType> attacks;
    int goldPieces = 0;
    double size = 0;  // the footprint a player sees: collider box volume at its scale
};

struct LevelStrength {
    int level = 0;
    int soldiers = 0;
    double health = 0, damagePerSecond = 0;
    // Each soldier counts by the root of health times damage: doubling both doubles a unit's worth,
    // and a crowd counts by heads, as in a fight where both sides lose units as they go.
    double strength = 0;
};

// The shipped campaign: its tables and the held templates of every enemy base.
class Campaign : public ShippedContent {
protected:
    template <class Row, class Table>
    static const Row* ById(const Table& rows, int id) {
        for (const Row& r : rows)
            if (r.id == id) return &r;
        return nullptr;
    }

    static std::vector<int> BaseIds(const LevelData& l) {
        std::vector<int> ids;
        for (std::string_view part : GameTools::Split(l.enemyIDs)) {
            int id = 0;
            ids.push_back(InvariantFormat::ParseInt(part, id) ? id : -1);
        }
        return ids;
    }

    // The base's template with its level manager, or a failure naming why not.
    const MM_LevelManager* Base(int id, std::string& why) {
        const EnemyData* e = ById<EnemyData>(enemies.enemies, id);
        if (!e) return why = "enemy base " + std::to_string(id) + " is not in EnemyConfig", nullptr;
        const Template* t = p->Resources().LoadTemplate(e->prefab, why);
        if (!t) return why = e->prefab + ": " + why, nullptr;
        const auto* level = t->Root()->Get<MM_LevelManager>();
        if (!level || !level->m_EnemyManager_Tra.Get()) return why = e->prefab + ": no level manager with groups", nullptr;
        return level;
    }

    Fighter Read(const MM_EnemySoldier& enemy, const std::string& where) {
        Fighter f;
        f.where = where;
        f.soldierID = enemy.soldierID;
        f.moves = enemy.isCanMove;
        f.turns = enemy.isCanRotate;
        f.goldPieces = enemy.goldNum;
        const SoldierData* row = ById<SoldierData>(soldiers.soldiers, enemy.soldierID);
        if (!row) {
            ADD_FAILURE() << where << ": soldierID " << enemy.soldierID << " is not in SoldierConfig";
            return f;
        }
        f.health = row->blood;
        for (const auto* gun : {&enemy.m_LeftWeapon_Obj, &enemy.m_RightWeapon_Obj}) {
            const SceneObject* o = gun->Get();
            const MM_Weapon* w = o ? o->Get<MM_Weapon>() : nullptr;
            if (!w) continue;
            const WeaponData* wr = ById<WeaponData>(weapons.weapons, w->weaponID);
            const BulletData* br = wr ? ById<BulletData>(bullets.bullets, wr->bulletID) : nullptr;
            if (!br) {
                ADD_FAILURE() << where << ": weapon " << w->weaponID << " or its bullet is not in the tables";
                continue;
            }
            f.attacks.insert(static_cast<AttackType>(wr->type));
            if (row->attackInterval > 0) f.damagePerSecond += wr->eachBulletNum * br->physicalATK / row->attackInterval;
        }
        const SceneObject& o = enemy.Object();
        if (const auto* box = o.Get<platform::BoxCollider>()) {
            const glm::vec3 s = box->size * o.LossyScale();
            f.size = s.x * s.y * s.z;
        }
        return f;
    }

    // Every soldier of every base of the level, in order.
    std::vector<Fighter> FightersOf(const LevelData& l) {
        std::vector<Fighter> out;
        for (int id : BaseIds(l)) {
            std::string why;
            const MM_LevelManager* base = Base(id, why);
            if (!base) {
                ADD_FAILURE() << "level " << l.level << ": " << why;
                continue;
            }
            for (const SceneObject* group : base->m_EnemyManager_Tra->Children())
                for (const SceneObject* child : group->Children())
                    if (const auto* enemy = child->Get<MM_EnemySoldier>())
                        out.push_back(Read(*enemy, "level " + std::to_string(l.level) + " base " + std::to_string(id) +
                                                       " " + group->Name() + "/" + child->Name()));
        }
        return out;
    }

    LevelStrength StrengthOf(const LevelData& l) {
        LevelStrength s;
        s.level = l.level;
        for (const Fighter& f : FightersOf(l)) {
            ++s.soldiers;
            s.health += f.health;
            s.damagePerSecond += f.damagePerSecond;
            s.strength += std::sqrt(f.health * f.damagePerSecond);
        }
        return s;
    }
};

TEST_F(Campaign, HasTwentyNumberedLevelsOfOneToThreeBasesThatLoad) {
    ASSERT_GE(levels.levels.size(), 20u) << "a campaign for an afternoon";
    for (size_t i = 0; i < levels.levels.size(); ++i) {
        const LevelData& l = levels.levels[i];
        // The saved level is an ordinal: level n is the n-th record.
        EXPECT_EQ(l.level, static_cast<int>(i) + 1) << "record " << i;
        const std::vector<int> ids = BaseIds(l);
        EXPECT_TRUE(ids.size() >= 1 && ids.size() <= 3) << "level " << l.level << " has " << ids.size() << " bases";
        for (int id : ids) {
            std::string why;
            const MM_LevelManager* base = Base(id, why);
            ASSERT_NE(base, nullptr) << "level " << l.level << ": " << why;
            int living = 0;
            for (const SceneObject* group : base->m_EnemyManager_Tra->Children()) {
                EXPECT_NE(group->Get<MM_EnemyManager>(), nullptr) << "level " << l.level << " base " << id;
                living += static_cast<int>(group->ChildCount());
            }
            EXPECT_GT(living, 0) << "level " << l.level << " base " << id << " has nobody to beat";
        }
    }
}

// Each fixed level plays in its own scene, the drawn ones in any the draw can give: together
// they must show every base layout, and every scene either names must exist.
TEST_F(Campaign, LevelsUseEveryBaseLayoutAndTheDrawFindsEachScene) {
    std::set<int> fixed;
    bool drawn = false;
    for (const LevelData& l : levels.levels) {
        if (l.sceneType == 0) fixed.insert(l.sceneID);
        else drawn = true;
    }
    for (int n = 0; n <= 3; ++n) EXPECT_TRUE(fixed.count(n)) << "no fixed level is played in GameScene_" << n;
    EXPECT_TRUE(drawn) << "no level is played in a drawn scene";
    std::set<int> reachable = fixed;
    for (int n = StaticData::startLoadID; n <= StaticData::loadSum; ++n) reachable.insert(n);
    for (int n : reachable)
        EXPECT_TRUE(p->Resources().Resolve("Scenes/GameScene_" + std::to_string(n)))
            << "GameScene_" << n << " can be loaded but does not exist";
    // Past the table a level from startRandomLevel on is replayed: that range must be real.
    EXPECT_LE(StaticData::startRandomLevel, static_cast<int>(levels.levels.size()));
}

// The kinds are told apart by what they do, not by their names: a turret neither walks nor
// turns; missile and cannon units walk with those weapons; the infantry is the lightest walking
// gunner, a heavy one has half as much health again, and a boss five times the infantry's.
TEST_F(Campaign, EveryEnemyKindIsFoughtSomewhere) {
    std::vector<Fighter> all;
    for (const LevelData& l : levels.levels) {
        std::vector<Fighter> here = FightersOf(l);
        all.insert(all.end(), here.begin(), here.end());
    }
    ASSERT_FALSE(all.empty());
    double infantry = 1e18;
    for (const Fighter& f : all)
        if (f.moves && f.attacks.count(AttackType::Bullet)) infantry = std::min(infantry, f.health);
    ASSERT_LT(infantry, 1e18) << "no walking rifleman in the campaign";

    struct Kind {
        const char* name;
        bool (*is)(const Fighter&, double infantry);
    };
    const Kind kinds[] = {
        {"infantry", [](const Fighter& f, double i) { return f.moves && f.attacks.count(AttackType::Bullet) && f.health == i; }},
        {"heavy", [](const Fighter& f, double i) {
             return f.moves && f.attacks.count(AttackType::Bullet) && f.health >= 1.5 * i && f.health < 5 * i;
         }},
        {"turret", [](const Fighter& f, double) { return !f.moves && !f.turns && f.damagePerSecond > 0; }},
        {"missile unit", [](const Fighter& f, double) { return f.moves && f.attacks.count(AttackType::Missile) > 0; }},
        {"cannon unit", [](const Fighter& f, double) { return f.moves && f.attacks.count(AttackType::Cannon) > 0; }},
        {"boss", [](const Fighter& f, double i) { return f.health >= 5 * i; }},
    };
    for (const Kind& k : kinds) {
        const auto found = std::find_if(all.begin(), all.end(), [&](const Fighter& f) { return k.is(f, infantry); });
        EXPECT_NE(found, all.end()) << "no " << k.name << " in any level";
    }
    for (const Fighter& f : all) EXPECT_GT(f.damagePerSecond, 0) << f.where << " cannot hurt anyone";
}

// A unit with at least twice another's health must not look smaller than it.
TEST_F(Campaign, StrongerUnitsLookBigger) {
    std::map<int, Fighter> byRow;
    for (const LevelData& l : levels.levels)
        for (const Fighter& f : FightersOf(l)) byRow.emplace(f.soldierID, f);
    for (const auto& [ida, a] : byRow)
        for (const auto& [idb, b] : byRow)
            if (a.health >= 2 * b.health && a.moves == b.moves) {
                EXPECT_GT(a.size, b.size) << a.where << " (" << a.health << " health) looks no bigger than "
                                          << b.where << " (" << b.health << ")";
            }
}

// The enemy's strength may dip by a small step (after a boss) but rises overall: each level is
// stronger than the one five before it, and the last is several times the first.
TEST_F(Campaign, EnemyStrengthRisesSteadily) {
    std::vector<LevelStrength> curve;
    for (const LevelData& l : levels.levels) curve.push_back(StrengthOf(l));
    ASSERT_GE(curve.size(), 6u);
    for (size_t i = 0; i < curve.size(); ++i) {
        const LevelStrength& s = curve[i];
        RecordProperty("level_" + std::to_string(s.level),
                       std::to_string(s.soldiers) + " soldiers, " + std::to_string(static_cast<int>(s.health)) +
                           " health, " + std::to_string(static_cast<int>(s.damagePerSecond)) + " dps, strength " +
                           std::to_string(static_cast<int>(s.strength)));
        if (i >= 1) {
            EXPECT_GE(s.strength, 0.9 * curve[i - 1].strength)
                << "level " << s.level << " is much weaker than level " << curve[i - 1].level;
            EXPECT_GE(s.health, 0.8 * curve[i - 1].health)
                << "level " << s.level << " has much less health to wear down than level " << curve[i - 1].level;
        }
        if (i >= 5) {
            EXPECT_GT(s.strength, curve[i - 5].strength)
                << "level " << s.level << " is no stronger than level " << curve[i - 5].level;
        }
    }
    EXPECT_GE(curve.back().strength, 5 * curve.front().strength) << "the campaign hardly gets harder";
}

// The pass award grows with the level, and so does the gold the enemy drops, which is what pays
// for the next level's army.
TEST_F(Campaign, RewardsGrowWithTheLevel) {
    int lastAward = 0;
    std::vector<int> drops;
    for (const LevelData& l : levels.levels) {
        int award = 0;
        ASSERT_TRUE(InvariantFormat::ParseInt(l.passAwardNum, award)) << "level " << l.level << ": \"" << l.passAwardNum << "\"";
        EXPECT_GT(award, lastAward) << "level " << l.level << " pays no more than the one before";
        lastAward = award;
        int pieces = 0;
        for (const Fighter& f : FightersOf(l)) pieces += f.goldPieces;
        drops.push_back(pieces);
    }
    for (size_t i = 1; i < drops.size(); ++i)
        EXPECT_GE(drops[i], 0.8 * drops[i - 1]) << "level " << i + 1 << " drops much less gold than level " << i;
    EXPECT_GE(drops.back(), 5 * drops.front()) << "the late levels pay hardly more than the first";
}

// Every weapon an enemy base carries, fired from the enemy side at a player soldier, hurts it
// and spares an enemy standing beside it, whatever the projectile: the layers of a projectile
// (its blast sphere too) must follow the side that fires it.
class EnemyArms : public WeaponWorld {
public:
    EnemyArms() : WeaponWorld(true) {}
};

TEST_F(EnemyArms, EveryEnemyWeaponHitsThePlayerSideAndSparesItsOwn) {
    std::set<int> ids;
    std::string error;
    for (int base = 1;; ++base) {
        const std::string path = "Prefabs/Level/Level_" + std::to_string(base);
        if (!Ctx().Resources().Resolve(path)) break;
        const platform::Template* t = Ctx().Resources().LoadTemplate(path, error);
        ASSERT_NE(t, nullptr) << error;
        for (MM_EnemySoldier* e : t->Root()->GetAllInChildren<MM_EnemySoldier>(true))
            for (const auto* gun : {&e->m_LeftWeapon_Obj, &e->m_RightWeapon_Obj})
                if (const SceneObject* o = gun->Get())
                    if (const auto* w = o->Get<MM_Weapon>()) ids.insert(w->weaponID);
    }
    ASSERT_GE(ids.size(), 4u) << "the bases carry too few kinds of weapon";
    SceneObject* ground = Wall({0, -0.5f, 0}, {200, 1, 200});
    ground->SetLayer(Ctx().Layers().LayerOf(StaticData::PLANE));
    for (int id : ids) {
        const WeaponData* row = nullptr;
        for (const WeaponData& w : UI_Config::weaponConfig.weapons)
            if (w.id == id) row = &w;
        ASSERT_NE(row, nullptr) << "weapon " << id;
        SCOPED_TRACE(row->prefab);
        const platform::Template* t = LoadTemplate(row->prefab);
        ASSERT_TRUE(t);
        SceneObject* holder = Scene().CreateObject("Holder");
        holder->SetPosition({0, 1, 0});
        SceneObject* weaponObj = Scene().Instantiate(*t, holder);
        MM_Weapon* weapon = weaponObj->Get<MM_Weapon>();
        ASSERT_TRUE(weapon);
        SceneObject* muzzle = weaponObj->Find("Muzzle");
        weapon->Init(12, muzzle ? muzzle : weaponObj, 1);

        HitDummy* target = Unit({0, 0, 6}, StaticData::PLAYERSOLDIER);
        HitDummy* comrade = Unit({1.2f, 0, 6}, StaticData::ENEMYSOLDIER);
        weapon->OnStartShoot(&target->Object(), glm::vec3(0, -0.5f, 0));
        Seconds(3);
        EXPECT_FALSE(target->hits.empty()) << "a player soldier in front was not hurt";
        EXPECT_TRUE(comrade->hits.empty()) << "the weapon hurt its own side";

        Scene().Destroy(holder);
        Scene().Destroy(&target->Object());
        Scene().Destroy(&comrade->Object());
        Scene().DestroyChildren(bulletAnchor);
        Scene().DestroyChildren(effectAnchor);
        Steps(1);
    }
}

}  // namespace
