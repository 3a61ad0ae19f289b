// The autoplay player in process, on the real game: what it does about panels and deaths, what
// it buys and how it uses the strikes, with nothing but the pointer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "data/GoldType.h"
#include "data/UserData.h"
#include "economy/MM_CreateSoldier.h"
#include "game/GameState.h"
#include "game/MM_GameManager.h"
#include "game/MM_LevelManager.h"
#include "platform/physics/BoxCollider.h"
#include "services/GameAdvert.h"
#include "strikes/MM_SupportWeapon.h"
#include "support/GameWorld.h"
#include "ui/UIID.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "units/MM_EnemyManager.h"
#include "units/MM_Player.h"
#include "units/MM_PlayerRiding.h"
#include "units/MM_Riding.h"
#include "units/SoldierState.h"

class AutoplayPlayer : public GameWorld {
protected:
    void UsePlayer() {
        player = std::make_unique<AutoPlayer>(Ctx());
        Ctx().Input().SetSource(player.get());
    }
    void TearDown() override {
        if (p) p->Input().SetSource(nullptr);
        player.reset();
        GameWorld::TearDown();
    }
    bool PanelOpen(UIID id) {
        UIManager* ui = UIManager::instance;
        if (!ui) return false;
        platform::SceneObject* panel = ui->Uis[static_cast<size_t>(id)].Get();
        return panel && panel->ActiveInHierarchy();
    }
    bool Playing() {
        MM_GameManager* gm = MM_GameManager::instance;
        return gm && gm->gameState == GameState::Playing && MM_Player::instance &&
               MM_Player::instance->state != SoldierState::Death;
    }

    std::unique_ptr<AutoPlayer> player;
};

TEST_F(AutoplayPlayer, AfterADeathItTapsRestartAndPlaysOn) {
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 20));
    UsePlayer();
    Seconds(1);
    platform::SceneObject* first = &MM_Player::instance->Object();
    MM_Player::instance->OnAddHarm(1e9f);
    ASSERT_TRUE(RunUntil([&] { return PanelOpen(UIID::UI_Result); }, 10)) << "no result panel after the death";
    ASSERT_TRUE(RunUntil([&] { return !PanelOpen(UIID::UI_Result) && Playing(); }, 10))
        << "the player did not restart: " << player->Activity();
    EXPECT_EQ(player->Restarts(), 1);
    EXPECT_NE(&MM_Player::instance->Object(), first);  // a new commander at the start
    EXPECT_EQ(UserData::GetRecentLevel(), 1);
}

TEST_F(AutoplayPlayer, APanelThatCoversPlayIsClosedWithItsCloseButton) {
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 20));
    ASSERT_NE(UIManager::OpenUI(UIID::UI_Setting, UIID::UI_Main), nullptr);
    Seconds(2);
    ASSERT_TRUE(PanelOpen(UIID::UI_Setting)) << "the settings panel closes by itself";
    UsePlayer();
    ASSERT_TRUE(RunUntil([&] { return !PanelOpen(UIID::UI_Setting); }, 5)) << player->Activity();
    EXPECT_TRUE(RunUntil([&] { return Playing(); }, 5));
}

// Gold that cannot be reached (outside the walls) is given up after a while: the player goes
// on to pay for the barracks with what it picked up instead of pushing at the wall.
TEST_F(AutoplayPlayer, GoldItCannotReachDoesNotStopIt) {
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 20));
    MM_GameManager::instance->OnCreateFallGold(1, glm::vec3(30, 1, 2));  // beyond the east wall
    UsePlayer();
    EXPECT_TRUE(RunUntil([&] { return UserData::GetUnlockProgress("CreateSoldier_10") >= 10; }, 120))
        << "stuck at '" << player->Activity() << "' with progress " << UserData::GetUnlockProgress("CreateSoldier_10");
}

namespace {

// A save in the middle of the campaign: the level's game started, nothing built yet, gold on
// the commander's back. The stations' thresholds are met: they are offered as soon as it plays.
platform::PrefsEntry Int(const std::string& key, int value) { return {key, platform::PrefsType::Int, value}; }
std::vector<platform::PrefsEntry> MidCampaign(int level, int playerLevel, int gold1, int gold2) {
    return {Int("recentlevel", level), Int("PlayerLevel", playerLevel), Int("IsStartGame", 1),
            Int("Gold_1", gold1),      Int("Gold_2", gold2),            Int("IsRate", 1)};
}

using Saved = platform::PlatformPrefs;

// Every barracks offered at the saved levels has its first level paid for.
bool FirstBarracksBuilt(const Saved& s) {
    MM_GameManager* gm = MM_GameManager::instance;
    if (!gm) return false;
    int offered = 0;
    for (platform::SceneObject* root : gm->Scene().AllRoots())
        for (MM_CreateSoldier* b : root->GetAllInChildren<MM_CreateSoldier>(true)) {
            if (b->unlockLevels.empty() || b->unlockLevels[0] > s.GetInt("recentlevel") ||
                b->unlockPlayerLevels.empty() || b->unlockPlayerLevels[0] > s.GetInt("PlayerLevel"))
                continue;
            ++offered;
            if (UserData::GetUnlockProgress(b->LevelKey(0)) < b->unlockGolds.at(0)) return false;
        }
    return offered > 0;
}

struct StationCase {
    const char* name;
    std::vector<platform::PrefsEntry> save;
    double minutes;
    std::function<bool(const Saved&)> bought;  // true once what it must buy is bought
    std::function<bool(const Saved&)> also;    // what must hold too at that moment (its order of buying)
};

}  // namespace

class AutoplayBuys : public AutoplayPlayer, public ::testing::WithParamInterface<StationCase> {
protected:
    void SetUp() override {}  // each case boots its own save
};

// From a save where the station is offered, the player buys it with the pointer alone.
TEST_P(AutoplayBuys, TheOfferedStationIsBought) {
    const StationCase& c = GetParam();
    options.save = c.save;
    Boot();
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 20));
    UsePlayer();
    EXPECT_TRUE(RunUntil([&] { return c.bought(Prefs()); }, c.minutes * 60))
        << c.name << ": not bought; doing '" << player->Activity() << "', Gold_1 " << UserData::GetGold(1)
        << ", Gold_2 " << UserData::GetGold(2);
    if (c.also) {
        EXPECT_TRUE(c.also(Prefs())) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stations, AutoplayBuys,
    ::testing::Values(
        // Gold_1 for everything at level 4: barracks and positions first, then the upgrade
        // station's first level (it works from there on) and its store: charges beyond the ten
        // its start store makes come only from gold he stood in the deposit area with.
        StationCase{"upgrade station", MidCampaign(4, 2, 400, 0), 6,
                    [](const Saved& s) { return s.GetInt("UpgradeNum_UpgradeSoldier") > 10; },
                    [](const Saved& s) { return s.GetInt("UnlockLevel_CreateSoldier_1") >= 1 && s.GetInt("UnlockLevel_CreateSoldier_2") >= 1; }},
        // The mount comes once every barracks is open; once bought he mounts up.
        StationCase{"mount", MidCampaign(4, 2, 400, 0), 8,
                    [](const Saved&) { return dynamic_cast<MM_PlayerRiding*>(MM_Player::instance) != nullptr; },
                    FirstBarracksBuilt},
        // Gold_2 buys the commander's level (20 at level 3) before the gunship: paid into the
        // gunship's zone first, 25 pieces would never make the level.
        StationCase{"commander level", MidCampaign(20, 3, 0, 25), 3, [](const Saved& s) { return s.GetInt("PlayerLevel") == 4; },
                    nullptr},
        // At the last commander level the gunship takes the Gold_2.
        StationCase{"gunship", MidCampaign(20, 10, 0, 35), 3, [](const Saved& s) { return s.GetInt("UnlockLevel_SupportWeapon") >= 1; },
                    nullptr}),
    [](const ::testing::TestParamInfo<StationCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// A seeded attack with both strikes ready: the player taps the gunship's button, flies it over
// the enemy with the joystick until it opens fire, and fires the nuclear strike.
TEST_F(AutoplayPlayer, InAnAttackItFliesTheGunshipAndFiresTheNuke) {
    options.save = MidCampaign(8, 5, 300, 0);
    options.save.push_back(SavedInt("UnlockLevel_SupportWeapon", 1));
    Boot();
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 20));
    UsePlayer();
    int volleys = 0;
    bool flewWithTheStick = false;
    EXPECT_TRUE(RunUntil(
        [&] {
            if (const MM_SupportWeapon* ship = MM_SupportWeapon::instance) {
                volleys = std::max(volleys, ship->CurAttackNum());
                flewWithTheStick = flewWithTheStick || (ship->MoveType() == 1 && ship->IsMove());
            }
            return player->NuclearStrikes() >= 1 && volleys >= 1;
        },
        10 * 60))
        << "sorties " << player->GunshipSorties() << ", volleys " << volleys << ", nukes " << player->NuclearStrikes()
        << ", doing '" << player->Activity() << "'";
    EXPECT_GE(player->GunshipSorties(), 1);
    EXPECT_TRUE(flewWithTheStick) << "the gunship was never steered";
    EXPECT_GE(player->Attacks(), 1);
}

// In a hard stage (he has died in it) a strike that is cooling is bought through its offer:
// here with the ad gold he has, so the nuke fires long before its own cool-down ends.
TEST_F(AutoplayPlayer, InAHardStageItPaysTheCoolingNukesOffer) {
    options.save = MidCampaign(8, 5, 300, 0);
    options.save.push_back(SavedInt("Gold_ADsGold", 5));
    options.save.push_back(platform::PrefsEntry{"CoolTime_Nbomb", platform::PrefsType::Float, 0, 0.0f});
    Boot();
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 20));
    UsePlayer();
    Seconds(1);
    MM_Player::instance->OnAddHarm(1e9f);
    ASSERT_TRUE(RunUntil([&] { return player->Restarts() == 1 && Playing(); }, 20));
    EXPECT_TRUE(RunUntil([&] { return player->NuclearStrikes() >= 1; }, 4 * 60))
        << "doing '" << player->Activity() << "', attacks " << player->Attacks();
    EXPECT_LT(UserData::GetGold(GoldType::ADsGold), 5) << "the nuke fired without its offer being paid";
    EXPECT_LT(GameTime(), 300) << "no sooner than its own cool-down";
}

// A video over the whole screen when the stick is wanted: the press lands on the video, not on
// the joystick. Once the video has ended it presses again, and the mounted commander rides
// into the open win point instead of standing there for good.
TEST_F(AutoplayPlayer, APressLostUnderAVideoIsMadeAgainAndTheMountRidesIntoTheWinPoint) {
    options.save = MidCampaign(4, 2, 0, 0);
    options.save.push_back(SavedInt("UnlockLevel_Riding", 1));
    options.localAds = true;
    Boot();
    ASSERT_TRUE(RunUntil([&] { return Playing() && MM_Riding::instance && GameAdvert::instance; }, 20));
    MM_GameManager* gm = MM_GameManager::instance;
    MM_Player::instance->Object().SetPosition(MM_Riding::instance->Object().Position());
    ASSERT_TRUE(RunUntil([&] { return dynamic_cast<MM_PlayerRiding*>(MM_Player::instance) != nullptr; }, 2))
        << "he did not mount";

    MM_LevelManager* level = gm->LevelManager();
    ASSERT_NE(level, nullptr);
    KillEveryEnemy();
    platform::BoxCollider* winBox = level->m_GameWin_Obj->Get<platform::BoxCollider>();
    ASSERT_TRUE(RunUntil([&] { return winBox->Enabled(); }, 5)) << "the win point did not open";
    // The camera's look at the opened win point pauses play; the video comes after it.
    ASSERT_TRUE(RunUntil([&] { return Playing(); }, 30));
    const int stage = UserData::GetRecentLevelEnemyID(4);

    ASSERT_TRUE(RunUntil([&] { return GameAdvert::instance->IsLookAD(); }, 30)) << "no video loaded";
    GameAdvert::instance->ShowRequestRewardBasedVideo("Nbomb", [] {});
    ASSERT_TRUE(RunUntil([&] { return Ctx().Ui().TopmostAt(glm::vec2(540, 560)) != nullptr; }, 5))
        << "the video does not cover the screen";
    UsePlayer();
    EXPECT_TRUE(RunUntil(
        [&] { return UserData::GetRecentLevel() > 4 || UserData::GetRecentLevelEnemyID(4) > stage; }, 90))
        << "doing '" << player->Activity() << "' at (" << MM_Player::instance->Object().Position().x << ", "
        << MM_Player::instance->Object().Position().z << "), still mounted: "
        << (dynamic_cast<MM_PlayerRiding*>(MM_Player::instance) != nullptr);
}
