#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/AppBehaviours.h"
#include "app/ShippedContent.h"
#include "data/BulletConfig.h"
#include "data/GameTools.h"
#include "data/InvariantFormat.h"
#include "data/LevelConfig.h"
#include "data/PlayerLevelConfig.h"
#include "data/SoldierConfig.h"
#include "data/StaticData.h"
#include "data/WeaponConfig.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_UpgradeSoldier.h"
#include "game/MM_SceneTra.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformResources.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/visual/MeshRenderer.h"
#include "render/SpriteLibrary.h"
#include "strikes/MM_SupportWeapon.h"
#include "units/AttackType.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerRiding.h"
#include "units/MM_PlayerSoldier.h"
#include "units/MM_Soldier.h"
#include "units/MM_Weapon.h"

using platform::SceneObject;
using platform::Template;

namespace {

// What one unit kind brings to a fight, read through the weapons its template carries (the
// table's weapon columns are only a note; the template is what fires).
struct Unit {
    std::string where;
    int leftWeapon = 0, rightWeapon = 0;  // weapon ids on the template, 0 for an empty hand
    double health = 0, damagePerSecond = 0;
    std::set<AttackType> attacks;
    double height = 0;  // of the body's capsule: how big the unit stands on screen
    // Every primitive and colour of the model: two kinds a player can tell apart differ here.
    std::multiset<std::string> look;
    // The root of health times damage, the figure the enemy side is measured by too.
    double Strength() const { return std::sqrt(health * damagePerSecond); }
};

// The shipped army: the tables and the held (never started) templates of every player kind.
class Army : public ShippedContent {
protected:
    Army() : ShippedContent(3) {}

    const Template* Load(const std::string& path) {
        std::string error;
        const Template* t = p->Resources().LoadTemplate(path, error);
        EXPECT_NE(t, nullptr) << path << ": " << error;
        return t;
    }

    // The kind `id` as its template fields it; nothing (and a failure) when the row or template is missing.
    std::optional<Unit> Read(int id) {
        const SoldierData* row = Soldier(id);
        if (!row) {
            ADD_FAILURE() << "soldier " << id << " is not in SoldierConfig";
            return std::nullopt;
        }
        const Template* t = Load(row->prefab);
        if (!t) return std::nullopt;
        SceneObject& root = *t->Root();
        const auto* unit = root.Get<MM_Soldier>();
        if (!unit) {
            ADD_FAILURE() << row->prefab << ": no unit on the root";
            return std::nullopt;
        }
        Unit u;
        u.where = row->prefab + " (soldier " + std::to_string(id) + ")";
        u.health = row->blood;
        for (const auto& [slot, hand] : {std::pair{&unit->m_LeftWeapon_Obj, &u.leftWeapon},
                                         std::pair{&unit->m_RightWeapon_Obj, &u.rightWeapon}}) {
            const SceneObject* gun = slot->Get();
            const MM_Weapon* weapon = gun ? gun->Get<MM_Weapon>() : nullptr;
            if (!weapon) continue;
            *hand = weapon->weaponID;
            const WeaponData* w = Weapon(weapon->weaponID);
            const BulletData* b = w ? Bullet(w->bulletID) : nullptr;
            if (!b) {
                ADD_FAILURE() << u.where << ": weapon " << weapon->weaponID << " has no row or no bullet row";
                continue;
            }
            u.attacks.insert(static_cast<AttackType>(w->type));
            if (row->attackInterval > 0) u.damagePerSecond += w->eachBulletNum * b->physicalATK / row->attackInterval;
        }
        if (const auto* capsule = root.Get<platform::CapsuleCollider>()) u.height = capsule->height;
        for (const platform::MeshRenderer* m : root.GetAllInChildren<platform::MeshRenderer>(true)) {
            const glm::vec4& c = m->color;
            u.look.insert(std::to_string(static_cast<int>(m->primitive)) + " " + std::to_string(c.r) + "," +
                          std::to_string(c.g) + "," + std::to_string(c.b));
        }
        return u;
    }

    // The upgrade lines: every distinct "/"-list the player kinds carry, as ids.
    std::vector<std::vector<int>> Lines() const {
        std::set<std::string> seen;
        std::vector<std::vector<int>> out;
        for (const SoldierData& s : soldiers.soldiers) {
            if (s.updateIDs.empty() || !seen.insert(s.updateIDs).second) continue;
            std::vector<int> line;
            for (std::string_view part : GameTools::Split(s.updateIDs)) {
                int id = 0;
                EXPECT_TRUE(InvariantFormat::ParseInt(part, id)) << s.updateIDs;
                line.push_back(id);
            }
            out.push_back(line);
        }
        return out;
    }

    // The level scenes the campaign can load: fixed ones and every one the draw past the table can give.
    std::set<int> Scenes() const {
        std::set<int> out;
        for (const LevelData& l : levels.levels)
            if (l.sceneType == 0) out.insert(l.sceneID);
        for (int n = StaticData::startLoadID / 100; n <= StaticData::loadSum; ++n) out.insert(n);
        return out;
    }

    void WithScene(const std::string& name, const std::function<void(std::vector<SceneObject*>&)>& inspect) {
        std::vector<SceneObject*> roots;
        std::string error;
        ASSERT_TRUE(p->Resources().BuildScene(name, roots, error)) << error;
        inspect(roots);
        for (SceneObject* r : roots) p->Scene().Destroy(r);
    }

};

// A barracks recruits a kind of some line; the station it feeds raises a soldier to the entry
// after its own level, so a line must reach one entry past the station's last level.
TEST_F(Army, EveryRecruitsLineReachesAsFarAsItsStationCanRaiseIt) {
    int checkedBarracks = 0;
    for (int n : Scenes()) {
        const std::string name = "GameScene_" + std::to_string(n);
        SCOPED_TRACE(name);
        WithScene(name, [&](std::vector<SceneObject*>& roots) {
            std::vector<MM_CreateSoldier*> barracks;
            for (SceneObject* r : roots)
                for (MM_CreateSoldier* c : r->GetAllInChildren<MM_CreateSoldier>(true)) barracks.push_back(c);
            ASSERT_FALSE(barracks.empty()) << name << ": no barracks";
            for (const MM_CreateSoldier* c : barracks) {
                ++checkedBarracks;
                const std::string where = name + "/" + c->Object().Name();
                const SceneObject* stationObj = c->m_Upgrade_Obj.Get();
                const auto* station = stationObj ? stationObj->Get<MM_UpgradeSoldier>() : nullptr;
                const size_t stationLevels = station ? station->unlockLevels.size() : 0;
                for (int kind : c->createSoldierIDs) {
                    const SoldierData* row = Soldier(kind);
                    ASSERT_NE(row, nullptr) << where << " recruits soldier " << kind << ", which is not in SoldierConfig";
                    std::vector<int> line;
                    for (std::string_view part : GameTools::Split(row->updateIDs)) {
                        int id = 0;
                        ASSERT_TRUE(InvariantFormat::ParseInt(part, id)) << row->updateIDs;
                        line.push_back(id);
                    }
                    EXPECT_NE(std::find(line.begin(), line.end(), kind), line.end())
                        << where << ": soldier " << kind << " is not on his own line \"" << row->updateIDs
                        << "\", so the station cannot tell how far along it he is";
                    EXPECT_GE(line.size(), stationLevels + 1)
                        << where << ": soldier " << kind << "'s line \"" << row->updateIDs << "\" ends before the "
                        << stationLevels << "-level station's last raise";
                }
            }
        });
    }
    EXPECT_GT(checkedBarracks, 0);
}

// Every kind of every line is fielded somewhere in the campaign: the barracks recruit the low
// tiers and the station's levels raise a recruit to the entry after the station's level, so
// between them, at the levels the campaign and the commander reach, no tier is left out.
TEST_F(Army, EveryTierOfEveryLineIsReachedDuringTheCampaign) {
    const int lastLevel = static_cast<int>(levels.levels.size());
    const int lastCommander = static_cast<int>(playerLevels.levelDatas.size());
    auto reached = [&](const std::vector<int>& gameLevels, const std::vector<int>& commanderLevels, size_t L) {
        return L < gameLevels.size() && L < commanderLevels.size() && gameLevels[L] <= lastLevel &&
               commanderLevels[L] <= lastCommander;
    };
    std::set<int> fielded;
    for (int n : Scenes()) {
        WithScene("GameScene_" + std::to_string(n), [&](std::vector<SceneObject*>& roots) {
            for (SceneObject* r : roots)
                for (MM_CreateSoldier* c : r->GetAllInChildren<MM_CreateSoldier>(true)) {
                    const SceneObject* stationObj = c->m_Upgrade_Obj.Get();
                    const auto* station = stationObj ? stationObj->Get<MM_UpgradeSoldier>() : nullptr;
                    for (size_t L = 0; L < c->createSoldierIDs.size() && L < c->m_UnlockCollider_Objs.size(); ++L) {
                        if (!reached(c->unlockLevels, c->unlockPlayerLevels, L)) continue;
                        const int kind = c->createSoldierIDs[L];
                        fielded.insert(kind);
                        const SoldierData* row = Soldier(kind);
                        if (!row || !station) continue;
                        std::vector<int> line;
                        for (std::string_view part : GameTools::Split(row->updateIDs)) {
                            int id = 0;
                            if (InvariantFormat::ParseInt(part, id)) line.push_back(id);
                        }
                        const size_t own = std::find(line.begin(), line.end(), kind) - line.begin();
                        const size_t stationLevels =
                            std::min(station->m_UnlockCollider_Objs.size(), station->m_Upgrade_Objs.size());
                        for (size_t S = 0; S < stationLevels; ++S)
                            if (reached(station->unlockLevels, station->unlockPlayerLevels, S) && S + 1 < line.size() &&
                                S + 1 > own)
                                fielded.insert(line[S + 1]);
                    }
                }
        });
    }
    const std::vector<std::vector<int>> lines = Lines();
    ASSERT_FALSE(lines.empty());
    for (const std::vector<int>& line : lines)
        for (size_t tier = 0; tier < line.size(); ++tier)
            EXPECT_TRUE(fielded.count(line[tier])) << "tier " << tier + 1 << " (soldier " << line[tier]
                                                   << ") is never recruited nor raised to in the campaign";
}

// Every entry of a line is a player soldier the station can spawn, the kinds of a line share
// it, and each step up is stronger, no smaller and looks different: an upgrade must be worth a charge.
TEST_F(Army, EveryLineClimbsThroughStrongerBiggerKinds) {
    const std::vector<std::vector<int>> lines = Lines();
    ASSERT_FALSE(lines.empty());
    std::set<int> onALine;
    for (const std::vector<int>& line : lines) {
        std::string text;
        for (int id : line) text += (text.empty() ? "" : "/") + std::to_string(id);
        SCOPED_TRACE("line " + text);
        EXPECT_EQ(std::set<int>(line.begin(), line.end()).size(), line.size()) << "a kind twice on one line";
        std::optional<Unit> prev;
        for (int id : line) {
            EXPECT_TRUE(onALine.insert(id).second) << "soldier " << id << " is on two lines";
            const SoldierData* row = Soldier(id);
            ASSERT_NE(row, nullptr) << id;
            EXPECT_EQ(row->updateIDs, text) << "soldier " << id << " names another line than the one he is on";
            const Template* t = Load(row->prefab);
            ASSERT_NE(t, nullptr);
            EXPECT_NE(t->Root()->Get<MM_PlayerSoldier>(), nullptr) << row->prefab << ": not a player soldier";
            std::optional<Unit> u = Read(id);
            ASSERT_TRUE(u.has_value());
            EXPECT_GT(u->damagePerSecond, 0) << u->where << " cannot hurt anyone";
            if (prev) {
                EXPECT_GT(u->Strength(), prev->Strength()) << u->where << " is no stronger than " << prev->where;
                EXPECT_GE(u->height, prev->height) << u->where << " is smaller than " << prev->where;
                EXPECT_TRUE(u->look != prev->look) << u->where << " looks exactly like " << prev->where;
            }
            prev = u;
        }
    }
}

// Commander levels: enough of them, numbered in order, each with a commander on foot and a
// mount that load, both growing in size and strength level by level; the mount is the bigger
// of the two; and the price of each next level never drops within its gold kind.
TEST_F(Army, EveryCommanderLevelHasAStrongerBiggerCommanderAndMount) {
    const std::vector<PlayerLevelData>& rows = playerLevels.levelDatas;
    ASSERT_GE(rows.size(), 8u) << "the campaign needs at least eight commander levels";
    std::optional<Unit> prevFoot, prevMount;
    std::map<int, int> lastPrice;  // gold kind -> price of the previous level paid in it
    int lastKind = 0, lastUnlock = 0;
    std::set<int> footIDs, mountIDs;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PlayerLevelData& r = rows[i];
        SCOPED_TRACE("commander level " + std::to_string(r.level));
        EXPECT_EQ(r.level, static_cast<int>(i) + 1) << "levels are looked up by number and counted by records";
        EXPECT_TRUE(footIDs.insert(r.soldierID).second) << "two levels share the commander " << r.soldierID;
        EXPECT_TRUE(mountIDs.insert(r.ridingID).second) << "two levels share the mount " << r.ridingID;

        for (auto [id, riding] : {std::pair{r.soldierID, false}, std::pair{r.ridingID, true}}) {
            const SoldierData* row = Soldier(id);
            ASSERT_NE(row, nullptr) << id;
            const Template* t = Load(row->prefab);
            ASSERT_NE(t, nullptr);
            const SceneObject& root = *t->Root();
            ASSERT_NE(root.Get<MM_Player>(), nullptr) << row->prefab << ": not a commander";
            EXPECT_EQ(root.Get<MM_PlayerRiding>() != nullptr, riding)
                << row->prefab << (riding ? ": the mount is a commander on foot" : ": the commander on foot is a mount");
        }
        std::optional<Unit> foot = Read(r.soldierID), mount = Read(r.ridingID);
        ASSERT_TRUE(foot && mount);
        EXPECT_GT(mount->height, foot->height) << mount->where << " is no bigger than " << foot->where;
        for (auto [now, prev] : {std::pair{&foot, &prevFoot}, std::pair{&mount, &prevMount}}) {
            if (!*prev) continue;
            EXPECT_GT((*now)->Strength(), (*prev)->Strength()) << (*now)->where << " is no stronger than " << (*prev)->where;
            EXPECT_GT((*now)->height, (*prev)->height) << (*now)->where << " is no bigger than " << (*prev)->where;
            EXPECT_TRUE((*now)->look != (*prev)->look) << (*now)->where << " looks exactly like " << (*prev)->where;
        }
        prevFoot = foot;
        prevMount = mount;

        EXPECT_TRUE(r.unlockGoldType == 1 || r.unlockGoldType == 2) << "price kind " << r.unlockGoldType;
        EXPECT_GT(r.unlockGold, 0);
        EXPECT_GE(r.unlockGoldType, lastKind) << "the price goes back to a cheaper gold kind";
        EXPECT_GE(r.unlockLevel, lastUnlock) << "a higher level opens at an earlier campaign level";
        EXPECT_LE(r.unlockLevel, static_cast<int>(levels.levels.size())) << "this level can never be bought past";
        if (lastPrice.count(r.unlockGoldType)) {
            EXPECT_GT(r.unlockGold, lastPrice[r.unlockGoldType]) << "the price does not rise";
        }
        lastPrice[r.unlockGoldType] = r.unlockGold;
        lastKind = r.unlockGoldType;
        lastUnlock = r.unlockLevel;
    }
}

// The table's weapon columns are what designers read when they balance: they must say what the
// template actually carries, for every kind of either side.
TEST_F(Army, EveryKindsWeaponColumnsNameTheWeaponsItsTemplateCarries) {
    for (const SoldierData& s : soldiers.soldiers) {
        std::optional<Unit> u = Read(s.id);
        if (!u) continue;
        EXPECT_EQ(s.leftWeaponID, u->leftWeapon) << u->where << ": leftWeaponID";
        EXPECT_EQ(s.rightWeaponID, u->rightWeapon) << u->where << ": rightWeaponID";
    }
}

// Every attack a unit's weapon can launch (bullets, shells, missiles, blades) is carried by some
// kind of the player's side and by some kind of either side; the barrage is the gunship's; and
// every player-side weapon row is carried by someone.
TEST_F(Army, EveryAttackTypeTheGameFiresIsCarried) {
    std::set<AttackType> playerSide, anySide;
    std::set<int> carried;
    auto take = [&](int id, bool player) {
        std::optional<Unit> u = Read(id);
        if (!u) return;
        if (player) playerSide.insert(u->attacks.begin(), u->attacks.end());
        anySide.insert(u->attacks.begin(), u->attacks.end());
        carried.insert(u->leftWeapon);
        carried.insert(u->rightWeapon);
    };
    for (const PlayerLevelData& r : playerLevels.levelDatas) {
        take(r.soldierID, true);
        take(r.ridingID, true);
    }
    for (const std::vector<int>& line : Lines())
        for (int id : line) take(id, true);
    for (const SoldierData& s : soldiers.soldiers) {
        const Template* t = Load(s.prefab);
        if (t && t->Root()->Get<MM_EnemySoldier>()) take(s.id, false);
    }

    const struct {
        AttackType type;
        const char* name;
    } fired[] = {{AttackType::Bullet, "bullet"}, {AttackType::Cannon, "cannon"}, {AttackType::Sword, "sword"},
                 {AttackType::Missile, "missile"}};
    for (const auto& f : fired) {
        EXPECT_TRUE(playerSide.count(f.type)) << "no player kind fires the " << f.name << " attack";
        EXPECT_TRUE(anySide.count(f.type)) << "no kind fires the " << f.name << " attack";
    }

    // The barrage needs a target point from the pilot: it is the gunship's, not a unit's.
    bool barrage = false;
    if (const Template* pad = Load("Prefabs/Base/SupportWeapon"))
        if (const auto* station = pad->Root()->Get<MM_SupportWeapon>())
            for (const Template* gunship : station->m_Weapon_Prefabs)
                if (gunship)
                    for (const MM_Weapon* w : gunship->Root()->GetAllInChildren<MM_Weapon>(true))
                        if (const WeaponData* row = Weapon(w->weaponID))
                            barrage = barrage || row->type == static_cast<int>(AttackType::PointAttack);
    EXPECT_TRUE(barrage) << "the gunship fires no barrage";

    // A shotgun is a bullet weapon with a spread: the player's side has one.
    bool spread = false;
    for (int id : carried)
        if (const WeaponData* w = Weapon(id))
            spread = spread || (w->type == static_cast<int>(AttackType::Bullet) && w->eachBulletNum > 1);
    EXPECT_TRUE(spread) << "no kind carries a spread gun";

    for (const WeaponData& w : weapons.weapons) {
        if (w.id < 200 || w.id >= 300) continue;
        EXPECT_TRUE(carried.count(w.id)) << "player weapon " << w.id << " (" << w.prefab << ") is carried by no kind";
    }
}

}  // namespace
