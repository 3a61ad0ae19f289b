#pragma once
// The real game on the real base, booted from a seeded save with the level's game already
// started, for the two upgrade stations. The commander is put where a test wants him (he
// stands still there); soldiers are made the way a barracks makes them.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "data/SoldierData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "economy/MM_UpdateCollider.h"
#include "economy/MM_UpgradePlayerLevel.h"
#include "economy/MM_UpgradeSoldier.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "game/MM_SceneTra.h"
#include "support/GameWorld.h"
#include "ui/UI_Main.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerSoldier.h"

class UpgradeWorld : public GameWorld {
protected:
    // Keys every upgrade test starts from: the game of the level has started and the camera's
    // first visits are spent, so nothing moves the view; the start pile is taken.
    static std::vector<platform::PrefsEntry> BaseSave() {
        return {SavedInt("IsStartGame", 1), SavedInt("IsDrawStartGold", 1),
                SavedInt("FirstUnlockBarrack_UpgradeSoldier", 1),
                SavedInt("FirstUnlockBarrack_CreateSoldier_1", 1)};
    }
    void Configure() override { options.save = BaseSave(); }
    void SetUp() override {
        GameWorld::SetUp();
        ASSERT_TRUE(WaitForPlay());
    }
    // A fresh device whose save holds the base keys plus `more` (later keys win).
    void BootWith(const std::vector<platform::PrefsEntry>& more) {
        options.save = BaseSave();
        for (const platform::PrefsEntry& e : more) options.save.push_back(e);
        Boot();
        ASSERT_TRUE(WaitForPlay());
    }
    // The same device started again, on its save.
    void Reopen() {
        Restart();
        ASSERT_TRUE(WaitForPlay());
    }
    // The first campaign level and commander level at which the station is offered.
    static std::vector<platform::PrefsEntry> StationLevel() { return AtLevel(4, 2); }
    // A station built at level 0 earlier in this level's game (paid beyond any price).
    static std::vector<platform::PrefsEntry> BuiltStation(int charges, int store) {
        std::vector<platform::PrefsEntry> save = StationLevel();
        for (const platform::PrefsEntry& e : {SavedInt("UnlockProgress_UpgradeSoldier0", 999),
                                              SavedInt("UpgradeNum_UpgradeSoldier", charges),
                                              SavedInt("ItemHasGold_UpgradeSoldier_1", store)})
            save.push_back(e);
        return save;
    }
    bool WaitForPlay() {
        return RunUntil(
            [] {
                MM_GameManager* gm = MM_GameManager::instance;
                return gm && gm->LevelManager() && gm->m_Player_Obj && gm->gameState == GameState::Playing &&
                       UI_Main::instance && UI_Main::instance->Object().ActiveInHierarchy() &&
                       MM_CameraMove::instance && !MM_CameraMove::instance->isMove;
            },
            20);
    }

    MM_UpgradeSoldier* Station() { return Find<MM_UpgradeSoldier>(true); }
    MM_UpgradePlayerLevel* LevelStation() { return MM_UpgradePlayerLevel::instance; }
    MM_Player* Player() { return MM_Player::instance; }
    MM_GameManager* Manager() { return MM_GameManager::instance; }

    // Puts the commander at `pos` and lets the physics steps report where he is.
    void Stand(glm::vec3 pos) {
        Player()->Object().SetPosition(pos);
        Frames(3);
    }
    glm::vec3 Far() { return glm::vec3(8, 0, -10); }

    static bool Shown(const platform::Ref<platform::SceneObject>& o) { return o && o->ActiveInHierarchy(); }
    int ActiveTokens() {
        int n = 0;
        for (platform::SceneObject* t : Station()->m_UpgradeNum_Tra->Children()) n += t->ActiveSelf() ? 1 : 0;
        return n;
    }

    // A soldier of `kind` made as a barracks makes one: its first walk goes to `first`, its own
    // position is `home`, and it is saved under (itemID, posID).
    MM_PlayerSoldier* MakeSoldier(int kind, glm::vec3 first, glm::vec3 home, int itemID, int posID) {
        const SoldierData* data = UI_Config::GetSoldierData(kind);
        EXPECT_NE(data, nullptr) << kind;
        if (!data) return nullptr;
        platform::SceneObject* obj = Scene().Instantiate(*UI_Config::LoadObj(data->prefab),
                                                         MM_GameTra::instance->m_PlayerSoldier_Tra.Get());
        obj->SetPosition(home + glm::vec3(0, 0, -1));
        MM_PlayerSoldier* s = obj->Get<MM_PlayerSoldier>();
        s->Init(*data, first, home, itemID, posID, false);
        MM_SceneTra::instance->OnSaveHasPlayerSoldier(itemID, posID, kind);
        return s;
    }
    // Soldiers at home, live ones only.
    std::vector<MM_PlayerSoldier*> Soldiers() {
        std::vector<MM_PlayerSoldier*> out;
        for (platform::SceneObject* c : MM_GameTra::instance->m_PlayerSoldier_Tra->Children())
            if (!c->IsDestroying())
                if (MM_PlayerSoldier* s = c->Get<MM_PlayerSoldier>()) out.push_back(s);
        return out;
    }
    static int SavedKind(int itemID, int posID) {
        for (const SoldierPosData& e : UserData::GetHasPlayerSoldier())
            if (e.itemID == itemID && e.posID == posID) return e.soldierID;
        return 0;
    }
};
