#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppBehaviours.h"
#include "data/GameTools.h"
#include "data/Tables.h"
#include "platform/core/Platform.h"
#include "render/SpriteLibrary.h"

// The shipped content as the game loads it: the project's layers, the sprite check on every
// template, and the six tables (under their own names). Nothing is started, so tests inspect
// the held template trees.
class ShippedContent : public ::testing::Test, protected Tables {
protected:
    explicit ShippedContent(uint64_t seed = 1) : seed(seed) {}

    void SetUp() override {
        platform::Platform::Options options;
        options.assetRoot = GARRISON_ASSET_DIR;
        options.seed = seed;
        p = std::make_unique<platform::Platform>(options);
        RegisterAppBehaviours();
        std::string error;
        ASSERT_TRUE(p->LoadProjectSettings(error)) << error;
        auto sprites = std::make_shared<platform::SpriteLibrary>();
        ASSERT_TRUE(sprites->LoadDirectory((std::filesystem::path(GARRISON_ASSET_DIR) / "Sprites").string(), error))
            << error;
        p->Resources().SetSpriteCheck([sprites](const std::string& name) { return sprites->HasSprite(name); });
        ASSERT_TRUE(ForEach([&](const std::string& path, auto& table) { return GameTools::readJson(path, table, error); }))
            << error;
    }

    // A table row by id, or null.
    const SoldierData* Soldier(int id) const { return ById(soldiers.soldiers, id); }
    const WeaponData* Weapon(int id) const { return ById(weapons.weapons, id); }
    const BulletData* Bullet(int id) const { return ById(bullets.bullets, id); }
    template <class Row>
    static const Row* ById(const std::vector<Row>& rows, int id) {
        for (const Row& r : rows)
            if (r.id == id) return &r;
        return nullptr;
    }

    uint64_t seed;
    std::unique_ptr<platform::Platform> p;
};
