#include <functional>
#include <map>

#include "economy/BarracksWorld.h"
#include "game/MM_LevelManager.h"
#include "support/GameWorld.h"

// A fresh save through the first barracks, a bought standing position and a level win, then
// the save read back key by key: what a win resets is zero, what the player bought for good
// (positions, the once-only camera visits) is still there.
class SaveKeys : public BarracksWorld {
protected:
    std::map<std::string, platform::PrefsEntry> Save() {
        std::map<std::string, platform::PrefsEntry> out;
        for (const platform::PrefsEntry& e : p->Prefs().Entries()) out[e.key] = e;
        return out;
    }
    static bool Family(const std::string& key) {
        return key.rfind("UnlockLevel_", 0) == 0 || key.rfind("UnlockProgress_", 0) == 0 ||
               key.rfind("FirstUnlockBarrack_", 0) == 0 || key == "HasPlayerSoldier";
    }
    void BuildLevelBase() {
        NewBase();
        manager = AddManager(0, {{}, {false, 5}}, {{0, 0, "0/1"}});
        first = AddBarracks({}, manager);
        BarracksSpec second;
        second.itemID = 2;
        second.name = "CreateSoldier_2";
        second.startShow = false;
        AddBarracks(second, AddManager(1, {{}}, {{0, 0, "0"}}, "SoldierPos_Manager_2"));
        Enable();
    }
    MM_SoldierPos_Manager* manager = nullptr;
    MM_CreateSoldier* first = nullptr;
};

TEST_F(SaveKeys, ALevelWinResetsTheBarracksAndKeepsPositionsAndGuards) {
    for (const auto& [key, entry] : Save())
        EXPECT_FALSE(Family(key) || key == "IsStartGame") << key;  // fresh
    StartLevel(1);
    BuildLevelBase();
    Pay(Zone(first, 0));
    MM_SoldierPosItem* bought = manager->Object().Child(1)->Get<MM_SoldierPosItem>();
    Pay(bought->subGoldCollider.Get());
    ASSERT_TRUE(RunUntil([&] { return UserData::GetHasPlayerSoldier().size() == 2; }, 5));

    // Mid-level: the game is started, the barracks built, two soldiers saved at home.
    std::map<std::string, platform::PrefsEntry> save = Save();
    EXPECT_EQ(save["IsStartGame"].intValue, 1);
    EXPECT_EQ(save["UnlockProgress_CreateSoldier_10"].intValue, 10);
    EXPECT_EQ(save["UnlockProgress_SoldierPos_Manager_1_1"].intValue, 5);
    EXPECT_EQ(save["FirstUnlockBarrack_CreateSoldier_2"].intValue, 1);
    EXPECT_EQ(save["HasPlayerSoldier"].stringValue, UserData::EncodeSoldiers({{0, 0, 2}, {0, 1, 2}}));

    KillEveryEnemy();
    gm->OnGame_Win();
    ASSERT_TRUE(
        RunUntil([&] { return UserData::GetRecentLevel() == 2 && Live(tra->m_PlayerSoldier_Tra) == 0; }, 10));

    struct Key {
        const char* key;
        int value;
    };
    const Key ints[] = {
        {"IsStartGame", 0},
        {"recentlevel", 2},
        {"UnlockLevel_CreateSoldier_1", 0},
        {"UnlockProgress_CreateSoldier_10", 0},
        {"UnlockProgress_CreateSoldier_11", 0},
        {"UnlockLevel_CreateSoldier_2", 0},
        {"UnlockProgress_CreateSoldier_20", 0},
        {"UnlockProgress_CreateSoldier_21", 0},
        {"UnlockProgress_SoldierPos_Manager_1_1", 5},  // bought for good
        {"FirstUnlockBarrack_CreateSoldier_2", 1},     // the camera visit stays done
    };
    save = Save();
    for (const Key& k : ints) {
        SCOPED_TRACE(k.key);
        ASSERT_EQ(save.count(k.key), 1u);
        EXPECT_EQ(save[k.key].type, platform::PrefsType::Int);
        EXPECT_EQ(save[k.key].intValue, k.value);
    }
    ASSERT_EQ(save.count("HasPlayerSoldier"), 1u);
    EXPECT_TRUE(UserData::DecodeSoldiers(save["HasPlayerSoldier"].stringValue).empty());

    // No other key of the barracks families was written: the first barracks never asked for
    // the camera, and free positions have no progress of their own.
    for (const auto& [key, entry] : save) {
        if (!Family(key)) continue;
        bool listed = key == "HasPlayerSoldier";
        for (const Key& k : ints) listed = listed || key == k.key;
        EXPECT_TRUE(listed) << "unexpected save key " << key;
    }
}

// The same road on the real content: the start scene, the first level scene and its base.
class SaveKeysOnContent : public GameWorld {
protected:
    bool WaitForPlay(double maxSeconds = 30) {
        return RunUntil(
            [&] {
                MM_GameManager* gm = MM_GameManager::instance;
                return gm && gm->LevelManager() && gm->m_Player_Obj && gm->gameState == GameState::Playing &&
                       MM_SceneTra::instance && MM_CameraMove::instance && !MM_CameraMove::instance->isMove;
            },
            maxSeconds);
    }
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        for (platform::SceneObject* r : Scene().AllRoots())
            for (T* t : r->GetAllInChildren<T>(true))
                if (!t->Object().IsDestroying()) out.push_back(t);
        return out;
    }
    MM_CreateSoldier* FirstBarracks() {
        for (MM_CreateSoldier* b : All<MM_CreateSoldier>())
            if (b->itemID <= 1) return b;
        return nullptr;
    }
    // Stands the commander (idle) in a zone until `done`.
    bool StandIn(MM_UpdateCollider* zone, const std::function<bool()>& done) {
        platform::SceneObject* commander = MM_GameManager::instance->m_Player_Obj.Get();
        commander->SetPosition(zone->Object().Position());
        return RunUntil(done, 40);
    }
    void KillEveryEnemyAndWin() {
        KillEveryEnemy();
        MM_GameManager::instance->OnGame_Win();
    }
    // The keys of the barracks and their positions (the analytics' once-only guards and the other
    // base items' keys aside).
    static bool Ours(const std::string& key) {
        const bool item = key.find("CreateSoldier_") != std::string::npos ||
                          key.find("SoldierPos_Manager_") != std::string::npos;
        return (item && (key.rfind("UnlockLevel_", 0) == 0 || key.rfind("UnlockProgress_", 0) == 0 ||
                         key.rfind("FirstUnlockBarrack_", 0) == 0)) ||
               key == "HasPlayerSoldier" || key == "IsStartGame";
    }
};

TEST_F(SaveKeysOnContent, AFreshSaveThroughTheFirstBarracksAPositionAndALevelWin) {
    ASSERT_TRUE(WaitForPlay());
    for (const platform::PrefsEntry& e : Prefs().Entries())
        EXPECT_FALSE(Ours(e.key)) << "fresh save has " << e.key;
    MM_CreateSoldier* barracks = FirstBarracks();
    ASSERT_TRUE(barracks) << "the first level has no first barracks";
    MM_SoldierPos_Manager* manager = barracks->PosManager();
    ASSERT_TRUE(manager);
    const std::string name = barracks->itemName;
    const std::vector<int> golds = barracks->unlockGolds;

    MM_Player* player = MM_GameManager::instance->m_Player_Obj->Get<MM_Player>();
    UserData::SetGold(1, 60);
    player->OnShowCurGold();
    platform::SceneObject* zone0 = barracks->m_UnlockCollider_Objs.at(0).Get();
    ASSERT_TRUE(zone0 && zone0->ActiveInHierarchy());
    ASSERT_TRUE(StandIn(zone0->Get<MM_UpdateCollider>(), [&] { return barracks->IsUnlock(); }));
    EXPECT_TRUE(UserData::IsStartGame());
    EXPECT_EQ(UserData::GetUnlockProgress(name + "0"), golds.at(0));

    // A position on offer that must be bought.
    MM_SoldierPosItem* bought = nullptr;
    for (platform::SceneObject* c : manager->Object().Children())
        if (MM_SoldierPosItem* item = c->Get<MM_SoldierPosItem>(); item && c->ActiveSelf() && !item->isUnlock)
            if (!bought) bought = item;
    ASSERT_TRUE(bought) << "the first barracks offers no position to buy";
    ASSERT_TRUE(StandIn(bought->subGoldCollider.Get(), [&] { return bought->isUnlock; }));
    const std::string positionKey = "UnlockProgress_" + bought->itemName;
    const int price = bought->unlockGold;
    MM_GameManager::instance->m_Player_Obj->SetPosition(
        MM_GameTra::instance->m_PlayerStartPos_Tra->Position());
    ASSERT_TRUE(RunUntil([&] { return !UserData::GetHasPlayerSoldier().empty(); }, 20));

    KillEveryEnemyAndWin();
    ASSERT_TRUE(RunUntil([&] { return UserData::GetRecentLevel() == 2; }, 20));
    ASSERT_TRUE(WaitForPlay());

    std::map<std::string, platform::PrefsEntry> save;
    for (const platform::PrefsEntry& e : Prefs().Entries()) save[e.key] = e;
    std::map<std::string, int> expected = {
        {"IsStartGame", 0}, {"UnlockLevel_" + name, 0}, {positionKey, price}};
    for (size_t level = 0; level < golds.size(); ++level)
        expected["UnlockProgress_" + name + std::to_string(level)] = 0;
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        ASSERT_EQ(save.count(key), 1u);
        EXPECT_EQ(save[key].intValue, value);
    }
    EXPECT_TRUE(UserData::GetHasPlayerSoldier().empty());
    // Nothing else of the barracks: the other barracks of this level were never offered, and
    // the bought position is the only one with progress.
    for (const auto& [key, entry] : save) {
        if (!Ours(key) || key == "HasPlayerSoldier") continue;
        if (key.rfind("UnlockLevel_CreateSoldier_", 0) == 0 ||
            key.rfind("UnlockProgress_CreateSoldier_", 0) == 0) {
            EXPECT_EQ(entry.intValue, 0) << key;  // every barracks is back at level 0
            continue;
        }
        EXPECT_EQ(expected.count(key), 1u) << "unexpected save key " << key;
    }
}
