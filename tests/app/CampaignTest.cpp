#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <type_traits>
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
#include "economy/MM_ChangeGold.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_SoldierPosItem.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_StartGold.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/MM_UpgradeSoldier.h"
#include "economy/UnlockLevels.h"
#include "game/MM_LevelManager.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformResources.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/physics/BoxCollider.h"
#include "render/SpriteLibrary.h"
#include "units/AttackType.h"
#include "units/MM_EnemyManager.h"
#include "strikes/MM_SupportWeapon.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Riding.h"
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
    int goldType = 1;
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
    f.goldType = enemy.goldType;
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

    // Every soldier of one base of the level, in order.
    std::vector<Fighter> FightersOfBase(const LevelData& l, int id) {
        std::vector<Fighter> out;
        std::string why;
        const MM_LevelManager* base = Base(id, why);
        if (!base) {
            ADD_FAILURE() << "level " << l.level << ": " << why;
            return out;
        }
        for (const SceneObject* group : base->m_EnemyManager_Tra->Children())
            for (const SceneObject* child : group->Children())
                if (const auto* enemy = child->Get<MM_EnemySoldier>())
                    out.push_back(Read(*enemy, "level " + std::to_string(l.level) + " base " + std::to_string(id) +
                                                   " " + group->Name() + "/" + child->Name()));
        return out;
    }

    // Every soldier of every base of the level, in order.
    std::vector<Fighter> FightersOf(const LevelData& l) {
        std::vector<Fighter> out;
        for (int id : BaseIds(l)) {
            std::vector<Fighter> here = FightersOfBase(l, id);
            out.insert(out.end(), here.begin(), here.end());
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

// ---------------------------------------------------------------- the gold budget, level by level
//
// Read from the tables and the base scenes, for a player who walks the campaign's road: each
// level he fields the cheapest army the base offers that is at least as strong as the level's
// heaviest base (the first barracks always, since building it starts the level's game), and buys
// everything the schedule brings for the first time (a commander level, a station level, the
// gunship's next level, the mount). What he does not spend carries over. Positions and the
// gunship's levels stay bought; barracks and stations are rebuilt every level.

// Gold of the two carried kinds, indexed by GoldType (1 and 2).
struct Purse {
    int gold[3] = {0, 0, 0};
    int& operator[](int kind) { return gold[kind == 2 ? 2 : 1]; }
    int operator[](int kind) const { return gold[kind == 2 ? 2 : 1]; }
    int Total() const { return gold[1] + gold[2]; }
    Purse& operator+=(const Purse& o) {
        gold[1] += o.gold[1];
        gold[2] += o.gold[2];
        return *this;
    }
};

// What one base scene offers, copied out of its held objects.
struct BaseOffer {
    struct Barracks {
        std::string name;
        bool first = false;
        std::vector<int> levels, playerLevels, prices, kinds;
        int goldType = 1;
        // The grid: per tier its thresholds and each position's price (0 when free).
        std::vector<int> tierLevels, tierPlayerLevels;
        std::vector<std::vector<std::pair<int, int>>> tierPrices;  // (price, gold kind)
    };
    struct Levels {  // a station bought level by level
        std::vector<int> levels, playerLevels, prices;
        int goldType = 1;
    };
    std::vector<Barracks> barracks;
    Levels upgrade, gunship;
    int mountLevel = 0, mountPlayerLevel = 0, mountPrice = 0, mountGoldType = 1;
    int exchangeLevel = 0, exchangePlayerLevel = 0;
    Purse startPile;
};

// The road below reads every item's thresholds through these two: a level is built only once
// every lower one was, and a grid offers its highest tier whose thresholds hold.
TEST(UnlockThresholds, ReadAsTheCampaignOffersThem) {
    struct Case {
        const char* name;
        std::vector<int> levels, playerLevels;
        size_t count;
        int R, P, top;
        size_t tiers;
    } cases[] = {
        {"nothing described", {}, {}, 0, 5, 5, -1, 1},
        {"the first level not reached yet", {3, 5}, {1, 1}, 2, 2, 1, -1, 1},
        {"reached by campaign, held back by commander level", {1, 2}, {1, 4}, 2, 9, 3, 0, 1},
        {"every level reached", {1, 2, 4}, {1, 2, 3}, 3, 4, 3, 2, 3},
        {"a later level whose lower one is not reached", {1, 6, 2}, {1, 1, 1}, 3, 3, 1, 0, 3},
        {"fewer pay zones than thresholds", {1, 2, 3}, {1, 1, 1}, 2, 9, 9, 1, 3},
        {"uneven lists stop at the shorter", {1, 2, 3}, {1, 1}, 3, 9, 9, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unlock::TopUnlockedLevel(c.levels, c.playerLevels, c.count, c.R, c.P), c.top);
        EXPECT_EQ(unlock::OfferedTierCount(c.levels, c.playerLevels, c.R, c.P), c.tiers);
    }
}

struct LevelBudget {
    int level = 0, playerLevel = 0;
    double heaviestBase = 0, armyStrength = 0;
    Purse income, available, army, news, listPrice;
    bool exchange = false;
    std::string bought;
};

class CampaignGold : public Campaign {
protected:
    // A player kind's worth by the same measure as the enemy's: root of health times damage.
    double KindStrength(int id) const {
        const SoldierData* row = Soldier(id);
        if (!row || row->attackInterval <= 0) return 0;
        double dps = 0;
        for (int weaponID : {row->leftWeaponID, row->rightWeaponID}) {
            const WeaponData* w = ById<WeaponData>(weapons.weapons, weaponID);
            const BulletData* b = w ? ById<BulletData>(bullets.bullets, w->bulletID) : nullptr;
            if (b) dps += w->eachBulletNum * b->physicalATK / row->attackInterval;
        }
        return std::sqrt(row->blood * dps);
    }

    BaseOffer ReadScene(int n) {
        BaseOffer offer;
        std::vector<SceneObject*> roots;
        std::string error;
        const std::string name = "GameScene_" + std::to_string(n);
        EXPECT_TRUE(p->Resources().BuildScene(name, roots, error)) << error;
        auto all = [&](auto* tag) {
            using T = std::remove_pointer_t<decltype(tag)>;
            std::vector<T*> out;
            for (SceneObject* r : roots)
                for (T* c : r->GetAllInChildren<T>(true)) out.push_back(c);
            return out;
        };
        for (MM_CreateSoldier* c : all(static_cast<MM_CreateSoldier*>(nullptr))) {
            BaseOffer::Barracks b;
            b.name = name + "/" + c->Object().Name();
            b.first = c->itemID <= 1;
            b.levels = c->unlockLevels;
            b.playerLevels = c->unlockPlayerLevels;
            b.prices = c->unlockGolds;
            b.kinds = c->createSoldierIDs;
            b.goldType = c->goldType;
            // a level past the pay zones can never be bought
            const size_t count = std::min({b.levels.size(), b.prices.size(), b.kinds.size(), c->m_UnlockCollider_Objs.size()});
            b.prices.resize(count);
            const SceneObject* grid = c->m_SoldierPosManager_Tra.Get();
            const auto* manager = grid ? grid->Get<MM_SoldierPos_Manager>() : nullptr;
            EXPECT_NE(manager, nullptr) << b.name << ": no position manager";
            if (manager) {
                b.tierLevels = manager->unlockGameLevelList;
                b.tierPlayerLevels = manager->unlockPlayerLevelList;
                for (const SoldierPosTier& tier : manager->unlockPosTraList) {
                    std::vector<int> children;
                    std::string why;
                    EXPECT_TRUE(ParseSoldierPosTier(tier, children, why)) << b.name << ": " << why;
                    std::vector<std::pair<int, int>> prices;
                    for (int child : children) {
                        const auto& kids = grid->Children();
                        const MM_SoldierPosItem* pos = child >= 0 && child < static_cast<int>(kids.size())
                                                           ? kids[static_cast<size_t>(child)]->Get<MM_SoldierPosItem>()
                                                           : nullptr;
                        EXPECT_NE(pos, nullptr) << b.name << ": tier \"" << tier << "\" names no position " << child;
                        if (!pos) continue;
                        const bool free = pos->isStartUnlock || !pos->subGoldCollider.Get();
                        prices.push_back({free ? 0 : pos->unlockGold, pos->goldType});
                    }
                    b.tierPrices.push_back(prices);
                }
            }
            offer.barracks.push_back(b);
        }
        for (MM_UpgradeSoldier* u : all(static_cast<MM_UpgradeSoldier*>(nullptr))) {
            offer.upgrade = {u->unlockLevels, u->unlockPlayerLevels, u->unlockGolds, u->goldType};
            offer.upgrade.prices.resize(std::min(u->unlockGolds.size(), u->m_UnlockCollider_Objs.size()));
        }
        for (MM_SupportWeapon* w : all(static_cast<MM_SupportWeapon*>(nullptr))) {
            offer.gunship = {w->unlockLevels, w->unlockPlayerLevels, w->unlockGolds, w->goldType};
            offer.gunship.prices.resize(std::min(w->unlockGolds.size(), w->m_UnlockCollider_Objs.size()));
        }
        for (MM_Riding* r : all(static_cast<MM_Riding*>(nullptr))) {
            offer.mountLevel = r->unlockLevel;
            offer.mountPlayerLevel = r->unlockPlayerLevel;
            offer.mountPrice = r->unlockGold;
            offer.mountGoldType = r->goldType;
        }
        for (MM_ChangeGold* c : all(static_cast<MM_ChangeGold*>(nullptr))) {
            offer.exchangeLevel = c->unlockLevel;
            offer.exchangePlayerLevel = c->unlockPlayerLevel;
        }
        for (MM_StartGold* s : all(static_cast<MM_StartGold*>(nullptr))) {
            offer.startPile[1] = s->goldNum_1;
            offer.startPile[2] = s->goldNum_2;
        }
        EXPECT_FALSE(offer.barracks.empty()) << name << ": no barracks";
        for (SceneObject* r : roots) p->Scene().Destroy(r);
        return offer;
    }

    // One barracks' ways into the army: (cost, strength, positions bought afterwards); index 0 unbuilt.
    struct Way {
        Purse cost;
        double strength = 0;
        size_t bought = 0;
        bool built = false;
    };
    std::vector<Way> Ways(const BaseOffer::Barracks& b, int R, int P, size_t alreadyBought) const {
        std::vector<Way> ways(1);
        ways[0].bought = alreadyBought;
        const int top = unlock::TopUnlockedLevel(b.levels, b.playerLevels, b.prices.size(), R, P);
        const size_t tiers = unlock::OfferedTierCount(b.tierLevels, b.tierPlayerLevels, R, P);
        int free = 0;
        std::vector<std::pair<int, int>> paid;
        for (size_t t = 0; t < tiers && t < b.tierPrices.size(); ++t)
            for (const auto& price : b.tierPrices[t]) {
                if (price.first == 0) ++free;
                else paid.push_back(price);
            }
        for (int L = 0; L <= top; ++L) {
            Purse build;
            for (int i = 0; i <= L; ++i) build[b.goldType] += b.prices[static_cast<size_t>(i)];
            for (size_t k = 0; k <= paid.size(); ++k) {
                Way w;
                w.cost = build;
                for (size_t i = alreadyBought; i < k; ++i) w.cost[paid[i].second] += paid[i].first;
                w.strength = (free + static_cast<int>(k)) * KindStrength(b.kinds[static_cast<size_t>(L)]);
                w.bought = std::max(k, alreadyBought);
                w.built = true;
                ways.push_back(w);
            }
        }
        return ways;
    }

    // The whole road, one record per level, in the scene each level plays in (a drawn level in
    // the dearest scene it can draw).
    std::vector<LevelBudget> Road() {
        std::map<int, BaseOffer> offers;
        for (int n = 0; n <= StaticData::loadSum; ++n)
            if (p->Resources().Resolve("Scenes/GameScene_" + std::to_string(n))) offers[n] = ReadScene(n);
        std::vector<LevelBudget> road;
        std::vector<size_t> bought;  // paid positions per barracks, in scene order
        int P = 1, gunshipLevels = 0, upgradeLevels = 0;
        bool mountSeen = false;
        Purse carry;
        const int records = static_cast<int>(playerLevels.levelDatas.size());
        for (const LevelData& l : levels.levels) {
            LevelBudget b;
            b.level = l.level;
            const int R = l.level;
            std::vector<int> scenes;
            if (l.sceneType == 0) scenes.push_back(l.sceneID);
            else
                for (int n = StaticData::startLoadID; n <= StaticData::loadSum; ++n) scenes.push_back(n);
            // the scenes share one schedule; a drawn level is judged by the first it can draw
            const BaseOffer& offer = offers.at(scenes.front());
            if (bought.empty()) bought.assign(offer.barracks.size(), 0);

            // the commander's next levels first: they open more of the base
            while (P < records && playerLevels.levelDatas[static_cast<size_t>(P - 1)].unlockLevel <= R) {
                const PlayerLevelData& row = playerLevels.levelDatas[static_cast<size_t>(P - 1)];
                b.news[row.unlockGoldType] += row.unlockGold;
                b.bought += "commander " + std::to_string(P + 1) + ", ";
                ++P;
            }
            b.playerLevel = P;
            if (P < records) {
                const PlayerLevelData& row = playerLevels.levelDatas[static_cast<size_t>(P - 1)];
                if (row.unlockLevel <= R) b.listPrice[row.unlockGoldType] += row.unlockGold;
            }

            b.income = offer.startPile;
            for (int id : BaseIds(l)) {
                double strength = 0;
                for (const Fighter& f : FightersOfBase(l, id)) {
                    strength += std::sqrt(f.health * f.damagePerSecond);
                    b.income[f.goldType] += f.goldPieces;
                }
                b.heaviestBase = std::max(b.heaviestBase, strength);
            }

            // the cheapest army at least as strong as the heaviest base; the first level is won in
            // two attacks instead (its base outguns what the start pile can field, the first army
            // thins it out, the barracks refills its places for nothing and the dead stay dead), so
            // there the first barracks is all the army it needs
            const double needed = R == 1 ? 0.0 : b.heaviestBase;
            std::vector<std::vector<Way>> ways;
            for (size_t i = 0; i < offer.barracks.size(); ++i)
                ways.push_back(Ways(offer.barracks[i], R, P, bought[i]));
            std::vector<size_t> pick(ways.size(), 0), best;
            int bestCost = -1;
            std::function<void(size_t)> search = [&](size_t i) {
                if (i == ways.size()) {
                    Purse cost;
                    double strength = 0;
                    for (size_t k = 0; k < ways.size(); ++k) {
                        const Way& w = ways[k][pick[k]];
                        if (offer.barracks[k].first && !w.built) return;
                        cost += w.cost;
                        strength += w.strength;
                    }
                    if (strength >= needed && (bestCost < 0 || cost.Total() < bestCost)) {
                        bestCost = cost.Total();
                        best = pick;
                    }
                    return;
                }
                for (size_t k = 0; k < ways[i].size(); ++k) {
                    pick[i] = k;
                    search(i + 1);
                }
            };
            search(0);
            EXPECT_GE(bestCost, 0) << "level " << R << ": no army the base offers is as strong as its heaviest base ("
                                   << b.heaviestBase << ")";
            if (bestCost >= 0)
                for (size_t k = 0; k < ways.size(); ++k) {
                    const Way& w = ways[k][best[k]];
                    b.army += w.cost;
                    b.armyStrength += w.strength;
                    bought[k] = w.bought;
                }
            // what the level's base lists, bought or not
            for (const BaseOffer::Barracks& br : offer.barracks) {
                const int top = unlock::TopUnlockedLevel(br.levels, br.playerLevels, br.prices.size(), R, P);
                for (int i = 0; i <= top; ++i) b.listPrice[br.goldType] += br.prices[static_cast<size_t>(i)];
                for (size_t t = 0; t < br.tierPrices.size(); ++t) {
                    if (t > 0 && (t >= br.tierLevels.size() || R < br.tierLevels[t] || P < br.tierPlayerLevels[t])) continue;
                    for (const auto& price : br.tierPrices[t]) b.listPrice[price.second] += price.first;
                }
            }

            // the stations: each level the schedule brings is bought when it first comes
            const BaseOffer::Levels& up = offer.upgrade;
            const int upTop = unlock::TopUnlockedLevel(up.levels, up.playerLevels, up.prices.size(), R, P);
            for (int i = 0; i <= upTop; ++i) b.listPrice[up.goldType] += up.prices[static_cast<size_t>(i)];
            for (; upgradeLevels <= upTop; ++upgradeLevels) {
                b.news[up.goldType] += up.prices[static_cast<size_t>(upgradeLevels)];
                b.bought += "upgrade station " + std::to_string(upgradeLevels) + ", ";
            }
            const BaseOffer::Levels& gun = offer.gunship;
            const int gunTop = unlock::TopUnlockedLevel(gun.levels, gun.playerLevels, gun.prices.size(), R, P);
            for (int i = 0; i <= gunTop; ++i) b.listPrice[gun.goldType] += gun.prices[static_cast<size_t>(i)];
            for (; gunshipLevels <= gunTop; ++gunshipLevels) {
                b.news[gun.goldType] += gun.prices[static_cast<size_t>(gunshipLevels)];
                b.bought += "gunship " + std::to_string(gunshipLevels + 1) + ", ";
            }
            if (R >= offer.mountLevel && P >= offer.mountPlayerLevel) {
                b.listPrice[offer.mountGoldType] += offer.mountPrice;
                if (!mountSeen) {
                    b.news[offer.mountGoldType] += offer.mountPrice;
                    b.bought += "mount, ";
                }
                mountSeen = true;
            }

            b.exchange = R >= offer.exchangeLevel && P >= offer.exchangePlayerLevel;
            b.available = carry;
            b.available += b.income;
            Purse left = b.available;
            for (int kind : {1, 2}) left[kind] -= b.army[kind] + b.news[kind];
            // the exchange zone turns spare Gold_2 into Gold_1 one for one
            if (b.exchange && left[1] < 0 && left[2] > 0) {
                const int moved = std::min(-left[1], left[2]);
                left[1] += moved;
                left[2] -= moved;
            }
            EXPECT_TRUE(left[1] >= 0 && left[2] >= 0)
                << "level " << R << " needs " << b.army[1] + b.news[1] << "+" << b.army[2] + b.news[2]
                << " gold (army " << b.army.Total() << ", new: " << b.bought << ") but can give only " << b.available[1]
                << "+" << b.available[2];
            carry[1] = std::max(left[1], 0);
            carry[2] = std::max(left[2], 0);
            road.push_back(b);
        }
        return road;
    }
};

// No level needs more gold than the level, its bases and what came before can give; the price
// list never falls by more than a little from one level to the next.
TEST_F(CampaignGold, EveryLevelCanPayForItsWinAndWhatItBrings) {
    const std::vector<LevelBudget> road = Road();
    ASSERT_EQ(road.size(), levels.levels.size());
    std::printf("level cmd | heaviest base  army | income  available |  army   new  (Gold_1+Gold_2) | list price | new on offer\n");
    for (size_t i = 0; i < road.size(); ++i) {
        const LevelBudget& b = road[i];
        std::printf("%5d %3d | %8.0f %8.0f | %3d+%-3d %5d+%-4d | %3d+%-3d %3d+%-3d | %5d | %s\n", b.level, b.playerLevel,
                    b.heaviestBase, b.armyStrength, b.income[1], b.income[2], b.available[1], b.available[2], b.army[1],
                    b.army[2], b.news[1], b.news[2], b.listPrice.Total(), b.bought.c_str());
        if (i > 0) {
            EXPECT_GE(b.listPrice.Total(), 0.9 * road[i - 1].listPrice.Total())
                << "level " << b.level << " lists much cheaper things than level " << road[i - 1].level;
        }
        // something dearer comes on offer every few levels, to the end of the campaign
        size_t still = 0;
        while (still < i && road[i - still - 1].listPrice.Total() >= b.listPrice.Total()) ++still;
        EXPECT_LE(still, 3u) << "the price list has not risen for " << still << " levels by level " << b.level;
    }
    EXPECT_GT(road.back().listPrice.Total(), 3 * road.front().listPrice.Total()) << "prices hardly rise";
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
