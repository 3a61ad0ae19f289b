#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "platform/services/MemoryPrefs.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "support/TempDir.h"

// A small world for data-layer tests: a Platform over a temporary asset folder holding
// six small valid tables, the templates they name and two language files, with the
// in-memory save store.
// Tests overwrite single files to make them broken.
class DataWorld : public ::testing::Test {
protected:
    DataWorld() {
        root = unique.Path();
        WriteValidContent();
        Open();
    }
    ~DataWorld() override {
        world.reset();  // destroys UI_Config first, which clears its statics
        StaticData::deleteall = 0;
    }

    // The same device started again: a new context over the same assets, with the save
    // store carried over (or a fresh one) and the same date and device language.
    void Restart(bool keepSave = true) {
        const std::vector<platform::PrefsEntry> saved =
            keepSave ? Prefs().Entries() : std::vector<platform::PrefsEntry>{};
        const std::string today = App().Today();
        const std::string language = App().DeviceLanguage();
        world.reset();
        Open();
        auto store = std::make_unique<platform::MemoryPrefs>();
        for (const platform::PrefsEntry& e : saved) store->Put(e);
        world->SetPrefs(std::move(store));
        App().SetToday(today);
        App().SetDeviceLanguage(language);
    }

    void Write(const std::string& relative, const std::string& text) { testsupport::WriteFile(root, relative, text); }
    void Remove(const std::string& relative) { std::filesystem::remove(root / relative); }

    void WriteValidContent() {
        Write("Config/LevelConfig.json", R"({"levels": [
            {"level": 1, "enemyIDs": "1", "sceneType": 0, "sceneID": 1},
            {"level": 2, "enemyIDs": "2/1", "sceneType": 1, "sceneID": 2, "explain": "two bases"}]})");
        Write("Config/EnemyConfig.json", R"({"enemies": [
            {"id": 1, "prefab": "Prefabs/Level/Level_1"}, {"id": 2, "prefab": "Prefabs/Level/Level_2"}]})");
        Write("Config/WeaponConfig.json", R"({"weapons": [
            {"id": 1, "type": 0, "eachBulletNum": 1, "deflectionType": 1, "deflection": 0, "bulletID": 1}]})");
        Write("Config/BulletConfig.json", R"({"bullets": [
            {"id": 1, "physicalATK": 10, "speed": 30.5, "lifeTime": 2, "prefab": "Prefabs/Bullet/Bullet_1"}]})");
        Write("Config/SoldierConfig.json", R"({"soldiers": [
            {"id": 1, "blood": 100, "moveSpeed": 5, "attackScope": 8, "attackInterval": 0.5,
             "attackAnimSpeed": 1, "updateIDs": "", "prefab": "Prefabs/Player/Player_1"},
            {"id": 2, "blood": 150, "moveSpeed": 7, "attackScope": 9, "attackInterval": 0.5,
             "attackAnimSpeed": 1, "updateIDs": "", "prefab": "Prefabs/Player/Riding_1"}]})");
        Write("Config/PlayerLevelConfig.json", R"({"levelDatas": [
            {"level": 1, "unlockLevel": 1, "unlockGoldType": 1, "unlockGold": 20, "soldierID": 1, "ridingID": 2}]})");
        // The templates the tables name, so the content check's path rule holds.
        for (const char* prefab : {"Level/Level_1", "Level/Level_2", "Bullet/Bullet_1", "Player/Player_1",
                                   "Player/Riding_1"}) {
            const std::string path = std::string("Prefabs/") + prefab;
            Write(path + ".json", "{\"name\": \"" + path.substr(path.rfind('/') + 1) + "\"}");
        }
        Write("Language/English.txt", "txt_attack=Attack\ntxt_two=first-second");
        Write("Language/Chinese.txt", "txt_attack=进攻\ntxt_two=第一-第二");
    }

    // The start-scene object carrying UI_Config; its creation step runs at once.
    UI_Config* StartConfig(const std::string& name = "Canvas") {
        platform::SceneObject* o = Scene().CreateObject(name);
        return o->Add<UI_Config>();
    }
    void Frame() { world->Frame(1.0 / 60.0); }

    void Open() {
        platform::Platform::Options options;
        options.assetRoot = root;
        world = std::make_unique<platform::Platform>(options);
        App().SetToday("2024-03-07");
        App().SetDeviceLanguage("English");
    }

    platform::Platform& World() { return *world; }
    platform::PlatformScene& Scene() { return world->Scene(); }
    platform::PlatformPrefs& Prefs() { return world->Prefs(); }
    platform::PlatformApp& App() { return world->App(); }

    testsupport::TempDir unique{"garrison-data"};
    std::filesystem::path root;
    std::unique_ptr<platform::Platform> world;
};
