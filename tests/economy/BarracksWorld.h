#pragma once
// The flow world with a base built in code: barracks with their level zones and models, and
// standing-position managers whose positions are free or bought through their own zones.
// Zones are paid through the save (the sum they would have received), then told to refresh,
// which is what a landing piece does.
#include <string>
#include <vector>

#include "economy/MM_CreateSoldier.h"
#include "economy/MM_SoldierPosItem.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_UpdateCollider.h"
#include "game/FlowWorld.h"
#include "units/MM_PlayerSoldier.h"

class BarracksWorld : public FlowWorld {
protected:
    BarracksWorld() {
        // Soldier 4 is the stronger kind a raised barracks makes; three commander levels.
        Write("Config/SoldierConfig.json", std::string(R"({"soldiers": [)") + kSoldierRows + R"(,
            {"id": 4, "blood": 90, "moveSpeed": 4, "attackScope": 6, "attackInterval": 1,
             "attackAnimSpeed": 1, "updateIDs": "", "prefab": "Prefabs/Flow/Soldier"}]})");
        Write("Config/PlayerLevelConfig.json", PlayerLevels(3));
    }

    struct PosSpec {
        bool free = true;  // no pay zone
        int price = 10;
    };
    struct TierSpec {
        int gameLevel = 0;
        int playerLevel = 0;
        std::string positions;
    };
    struct BarracksSpec {
        int itemID = 1;
        std::string name = "CreateSoldier_1";
        bool startShow = true;
        std::vector<int> levels{1, 1};
        std::vector<int> playerLevels{1, 1};
        std::vector<int> golds{10, 20};
        std::vector<int> soldiers{2, 4};
        float interval = 2;
    };

    // Built (not yet enabled) parts of a base; Enable() adds the base anchor, which
    // initialises every item the way a level scene's does.
    platform::SceneObject* base = nullptr;

    void NewBase() { base = p->Scene().CreateObject("Base"); }
    // A fresh boot with the player at these campaign and commander levels, and a new base.
    void NewBaseAt(int recentLevel, int playerLevel) {
        Boot();
        UserData::SetRecentLevel(recentLevel);
        UserData::SetPlayerLevel(playerLevel);
        NewBase();
    }

    MM_SoldierPos_Manager* AddManager(int itemID, const std::vector<PosSpec>& positions,
                                      const std::vector<TierSpec>& tiers, const std::string& name = "") {
        platform::SceneObject* obj = p->Scene().CreateObject("PosManager_" + std::to_string(itemID), base);
        obj->SetPosition({static_cast<float>(10 * itemID), 0, 0});
        for (size_t i = 0; i < positions.size(); ++i) {
            platform::SceneObject* pos = p->Scene().CreateObject("Pos_" + std::to_string(i), obj);
            pos->SetLocalPosition({0, 0, static_cast<float>(i)});
            MM_SoldierPosItem* item = pos->Add<MM_SoldierPosItem>();
            item->isStartUnlock = positions[i].free;
            item->unlockGold = positions[i].price;
            item->m_NoUnlock_Obj = p->Scene().CreateObject("NoUnlock", pos);
            item->m_Unlock_Obj = p->Scene().CreateObject("Unlock", pos);
            if (!positions[i].free)
                item->subGoldCollider = p->Scene().CreateObject("Zone", pos)->Add<MM_UpdateCollider>();
        }
        MM_SoldierPos_Manager* m = obj->Add<MM_SoldierPos_Manager>();
        m->itemID = itemID;
        if (!name.empty()) m->itemName = name;
        for (const TierSpec& t : tiers) {
            m->unlockGameLevelList.push_back(t.gameLevel);
            m->unlockPlayerLevelList.push_back(t.playerLevel);
            m->unlockPosTraList.emplace_back(t.positions);
        }
        return m;
    }

    MM_CreateSoldier* AddBarracks(const BarracksSpec& s, MM_SoldierPos_Manager* manager) {
        platform::SceneObject* obj = p->Scene().CreateObject(s.name, base);
        obj->SetPosition({static_cast<float>(-10 * s.itemID), 0, 5});
        MM_CreateSoldier* b = obj->Add<MM_CreateSoldier>();
        b->itemID = s.itemID;
        b->itemName = s.name;
        b->isStartShow = s.startShow;
        b->unlockLevels = s.levels;
        b->unlockPlayerLevels = s.playerLevels;
        b->unlockGolds = s.golds;
        b->createSoldierIDs = s.soldiers;
        b->createInterval = s.interval;
        b->m_SoldierPosManager_Tra = manager ? &manager->Object() : nullptr;
        b->m_CreateTimeUI_Obj = p->Scene().CreateObject("Bar", obj);
        b->m_UnlockPlayerLevel_UI_Obj = p->Scene().CreateObject("LevelMarker", obj);
        platform::SceneObject* start = p->Scene().CreateObject("Start", obj);
        start->SetLocalPosition({0, 0, -2});
        b->m_StartPos_Tra = start;
        for (size_t l = 0; l < s.golds.size(); ++l) {
            b->m_UnlockCollider_Objs.emplace_back(&p->Scene()
                                                       .CreateObject("Zone_" + std::to_string(l), obj)
                                                       ->Add<MM_UpdateCollider>()
                                                       ->Object());
            b->m_Create_Objs.emplace_back(p->Scene().CreateObject("Model_" + std::to_string(l), obj));
        }
        return b;
    }

    MM_SceneTra* Enable() { return base->Add<MM_SceneTra>(); }

    static MM_UpdateCollider* Zone(MM_CreateSoldier* b, int level) {
        return b->m_UnlockCollider_Objs[static_cast<size_t>(level)]->Get<MM_UpdateCollider>();
    }
    static bool Shown(const platform::Ref<platform::SceneObject>& o) { return o && o->ActiveSelf(); }
    static bool ZoneShown(MM_CreateSoldier* b, int level) {
        return Shown(b->m_UnlockCollider_Objs[static_cast<size_t>(level)]);
    }
    static bool ModelShown(MM_CreateSoldier* b, int level) {
        return Shown(b->m_Create_Objs[static_cast<size_t>(level)]);
    }
    static bool AnyShown(const std::vector<platform::Ref<platform::SceneObject>>& list) {
        for (const auto& o : list)
            if (Shown(o)) return true;
        return false;
    }

    // Pays the rest of what a zone asks, as the last landing piece would complete it.
    static void Pay(MM_UpdateCollider* zone) {
        UserData::SetUnlockProgress(zone->updateName, zone->targetPro);
        zone->OnShowCurProgress();
    }

    // Soldiers standing at (or walking to) the barracks, in creation order.
    std::vector<MM_PlayerSoldier*> Home() {
        std::vector<MM_PlayerSoldier*> out;
        for (platform::SceneObject* c : tra->m_PlayerSoldier_Tra->Children())
            if (!c->IsDestroying()) out.push_back(c->Get<MM_PlayerSoldier>());
        return out;
    }
    static std::vector<int> PosIDs(MM_SoldierPos_Manager* m) {
        std::vector<int> out;
        for (const auto& pos : m->posList) out.push_back(pos->Get<MM_SoldierPosItem>()->itemID);
        return out;
    }
};
