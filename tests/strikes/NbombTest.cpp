// The nuclear strike on the real level scene: unlocking, the shot and its countdown, the
// launch area's fire-or-shop rule, the win reset and its own save key.
#include <string>
#include <vector>

#include "../support/GameWorld.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/GameState.h"
#include "game/MM_GameManager.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiText.h"
#include "strikes/MM_Nbomb.h"
#include "strikes/MM_SupportWeapon.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "ui/UI_Shop.h"
#include "units/MM_Player.h"
#include "units/MM_Weapon.h"

namespace {

using platform::SceneObject;

class NbombTest : public GameWorld {
protected:
    void Configure() override {
        // A level that offers the launcher, on its last base (a win ends the level), its game
        // started (a barracks built), the rate prompt already answered.
        options.save = AtLevel(9, 3);
        // These are appended after the assignment above, which would otherwise throw them away.
        for (auto e : {SavedInt("RecentLevelEnemy_9", 2), SavedInt("IsStartGame", 1), SavedInt("IsRate", 1)})
            options.save.push_back(e);
    }
    void SetUp() override {
        GameWorld::SetUp();
        // A failed ASSERT in SetUp keeps the test body from running, which is why the tests use
        // the instance pointers without null checks.
        ASSERT_TRUE(RunUntil([] { return MM_Nbomb::instance && MM_Player::instance && UI_Main::instance; }, 10));
        Frames(2);
    }
    MM_Nbomb* Nbomb() { return MM_Nbomb::instance; }
    // The saved time counts up, not down: 0 means just fired and 300 means ready. The display
    // shows the remainder, so 10.5 saved leaves 289.5 and reads 04:49.
    float Saved(const std::string& name) { return UserData::GetCoolTime(name); }
    bool Shown(const platform::Ref<SceneObject>& obj) { return obj && obj->ActiveInHierarchy(); }
    std::string CountDown() { return Nbomb()->m_CurTime_Text->text; }
    bool ShopOpen() {
        SceneObject* shop = UIManager::GetUi(UIID::UI_Shop);
        return shop && shop->ActiveInHierarchy();
    }
    // The commander walks (is put) into the launch area and stands there.
    void StandInLaunchArea() {
        MM_Player::instance->Object().SetPosition(Nbomb()->m_Collider_Obj->Position());
        Frames(6);
    }
    void LeaveLaunchArea() {
        MM_Player::instance->Object().SetPosition(Nbomb()->m_Collider_Obj->Position() + glm::vec3(8, 0, 8));
        Frames(6);
    }
    // Counts shells active right now, not shots ever made: null and inactive entries are skipped.
    // It has to be read while the shell is still in play, here one second after the shot.
    int ProjectilesFired() {
        MM_Weapon* weapon = Nbomb()->m_Weapon_Obj->GetInChildren<MM_Weapon>();
        int n = 0;
        for (const auto& b : weapon->BulletObjList())
            if (b && b->ActiveInHierarchy()) ++n;
        return n;
    }
};

TEST_F(NbombTest, UnlocksByTheSavedLevelsAndStartsReadyOnANewInstall) {
    struct Case {
        const char* name;
        int recentLevel, playerLevel, isStartGame;
        int unlockLevel, unlockPlayerLevel;
        bool startShow;
        bool unlocked;
    };
    // The rows share one live strike, so a locked row after an unlocked one also proves that its
    // objects are hidden again. A level equal to its threshold is enough. The last row meets both
    // thresholds, so it shows isStartShow standing in for the started game, not for a missing
    // level.
    for (const Case& c : {Case{"both thresholds met", 1, 1, 1, 1, 1, false, true},
                          Case{"campaign level below", 1, 1, 1, 2, 1, false, false},
                          Case{"commander level below", 2, 1, 1, 2, 2, false, false},
                          Case{"both exceeded", 3, 2, 1, 2, 1, false, true},
                          Case{"game not started", 1, 1, 0, 1, 1, false, false},
                          Case{"game not started, offered anyway", 1, 1, 0, 1, 1, true, true}}) {
        SCOPED_TRACE(c.name);
        UserData::SetRecentLevel(c.recentLevel);
        UserData::SetPlayerLevel(c.playerLevel);
        UserData::SetIsStartGame(c.isStartGame);
        Nbomb()->unlockLevel = c.unlockLevel;
        Nbomb()->unlockPlayerLevel = c.unlockPlayerLevel;
        Nbomb()->isStartShow = c.startShow;
        Nbomb()->OnInit();
        EXPECT_EQ(Nbomb()->isUnlock, c.unlocked);
        EXPECT_FALSE(Nbomb()->isCooling) << "never fired: ready";
        EXPECT_EQ(Shown(Nbomb()->m_Weapon_Obj), c.unlocked);
        EXPECT_EQ(Shown(Nbomb()->m_Collider_Obj), c.unlocked);
        EXPECT_EQ(Shown(Nbomb()->m_UI_Obj), c.unlocked);
        EXPECT_EQ(Shown(Nbomb()->m_Wizards_Obj), c.unlocked);
        EXPECT_EQ(Shown(Nbomb()->m_CanAttackEffect_Obj), c.unlocked);
        EXPECT_FALSE(Shown(Nbomb()->m_CoolingEffect_Obj));
        EXPECT_FALSE(Shown(Nbomb()->m_AttackEffect_Obj));
    }
    // A missing key reads as ready while a stored 0 means a full wait, so writing a default 0 here
    // would start a cool-down without a shot.
    EXPECT_FALSE(Prefs().HasKey("CoolTime_Nbomb")) << "looking at the strike saves nothing";
}

TEST_F(NbombTest, AShotCountsDownFromTheFullCoolTimeAndTheReadyLookReturnsAtZero) {
    ASSERT_TRUE(Nbomb()->isUnlock);
    EXPECT_EQ(CountDown(), UI_Config::GetTimeText_Minute(0));
    Nbomb()->OnStartAttack();
    EXPECT_TRUE(Nbomb()->isCooling);
    EXPECT_TRUE(Nbomb()->isGoAttack);
    EXPECT_EQ(CountDown(), UI_Config::GetTimeText_Minute(300));
    EXPECT_EQ(CountDown(), "05:00");
    EXPECT_TRUE(Shown(Nbomb()->m_CoolingEffect_Obj));
    EXPECT_FALSE(Shown(Nbomb()->m_CanAttackEffect_Obj));
    Seconds(1);
    EXPECT_EQ(ProjectilesFired(), 1) << "the launcher fires one shell";

    // A second request while cooling is ignored: the countdown keeps running.
    Seconds(9.5);
    Nbomb()->OnStartAttack();
    // 1 s and 9.5 s have passed since the shot. Had the second request restarted the count, the
    // saved time would be near 0.
    EXPECT_NEAR(Saved("Nbomb"), 10.5f, 0.1f);
    EXPECT_FALSE(Nbomb()->isGoAttack) << "the strike mark lasts 5 s";
    EXPECT_EQ(CountDown(), "04:49") << "289.5 s left";

    // Saved every frame: a restart resumes where it stood.
    Restart();
    ASSERT_TRUE(RunUntil([] { return MM_Nbomb::instance && MM_Nbomb::instance->isUnlock; }, 10));
    EXPECT_TRUE(Nbomb()->isCooling);
    // The wider tolerance leaves room for game time that passes while the level loads and the
    // strike comes back.
    EXPECT_NEAR(Saved("Nbomb"), 10.5f, 0.5f);

    ASSERT_TRUE(RunUntil([&] { return !Nbomb()->isCooling; }, 300));
    EXPECT_NEAR(Saved("Nbomb"), 300.0f, 0.1f);
    EXPECT_EQ(CountDown(), "00:00");
    EXPECT_TRUE(Shown(Nbomb()->m_CanAttackEffect_Obj));
    EXPECT_FALSE(Shown(Nbomb()->m_CoolingEffect_Obj));
    Seconds(2);
    EXPECT_NEAR(Saved("Nbomb"), 300.0f, 0.1f) << "a ready strike stops counting";
}

TEST_F(NbombTest, StandingStillFiresOnceAndTheShopOpensOnlyOnTheNextStay) {
    ASSERT_TRUE(Nbomb()->isUnlock);
    StandInLaunchArea();
    ASSERT_TRUE(Nbomb()->isCooling) << "standing still in the area fires";
    EXPECT_EQ(MM_Player::instance->state, SoldierState::Idle);
    Seconds(3);
    // A repeat shot during the stay would put the saved time back to 0, so a value near 3 proves a
    // single shot.
    EXPECT_NEAR(Saved("Nbomb"), 3.0f, 0.2f) << "fired once, not again while he stays";
    EXPECT_FALSE(ShopOpen()) << "the stay that fired never opens the shop";

    // Leaving ends the stay. The next arrival finds the strike still cooling, a few seconds into
    // 300, and so gets the shop in place of a shot.
    LeaveLaunchArea();
    EXPECT_FALSE(ShopOpen());
    StandInLaunchArea();
    ASSERT_TRUE(ShopOpen()) << "coming back while cooling offers the shop";
    ASSERT_NE(UI_Shop::instance, nullptr);
    EXPECT_TRUE(UI_Shop::instance->m_UI_Obj_1->ActiveInHierarchy()) << "on the nuclear page";
    EXPECT_FALSE(UI_Shop::instance->m_UI_Obj_2->ActiveInHierarchy());

    UIManager::CloseUIByID(UIID::UI_Shop);
    Seconds(2);
    EXPECT_FALSE(ShopOpen()) << "once per stay";
}

// Soldiers walk through the base too: only the commander fires the strike, is offered the
// shop, or ends a stay.
TEST_F(NbombTest, OnlyTheCommanderCountsInTheLaunchArea) {
    SceneObject* soldier = Scene().CreateObject("Soldier");
    soldier->SetLayer(Ctx().Layers().LayerOf("PlayerSoldier"));
    SceneObject* commander = &MM_Player::instance->Object();

    // The handlers are called directly, with no frames in between, so each result comes from the
    // object passed in and the state left by the calls before it.
    Nbomb()->OnIsAttack_Stay(soldier);
    EXPECT_FALSE(Nbomb()->isCooling) << "a soldier does not fire it";

    Nbomb()->OnIsAttack_Stay(commander);
    ASSERT_TRUE(Nbomb()->isCooling);
    // IsOpen is true after the commander's shot and stays so until he exits. While it is true, a
    // further stay call leaves the shop closed even though the strike is cooling.
    EXPECT_TRUE(Nbomb()->IsOpen());
    Nbomb()->OnIsAttack_Exit(soldier);
    EXPECT_TRUE(Nbomb()->IsOpen()) << "a soldier leaving does not end the commander's stay";
    Nbomb()->OnIsAttack_Stay(commander);
    EXPECT_FALSE(ShopOpen());

    Nbomb()->OnIsAttack_Exit(commander);
    EXPECT_FALSE(Nbomb()->IsOpen());
    Nbomb()->OnIsAttack_Stay(soldier);
    EXPECT_FALSE(ShopOpen()) << "a soldier arriving does not open the shop";
    Nbomb()->OnIsAttack_Stay(commander);
    EXPECT_TRUE(ShopOpen());
}

TEST_F(NbombTest, WinningALevelRestartsTheCoolDownWhenTheStrikeIsAvailable) {
    struct Case {
        const char* name;
        int nextLevel, playerLevel;
        int unlockLevel, unlockPlayerLevel;
        bool reset;
    };
    // The level has already been raised, so the one just won is nextLevel minus 1, and the results
    // follow that one. With nextLevel 2, an unlockLevel of 1 resets the cool-down but an
    // unlockLevel of 2 does not, although level 2 itself would unlock the strike.
    for (const Case& c : {Case{"available next level", 2, 1, 1, 1, true},
                          Case{"unlocks only later", 2, 1, 2, 1, false},
                          Case{"commander too low", 3, 1, 1, 2, false}}) {
        SCOPED_TRACE(c.name);
        UserData::SetCoolTime("Nbomb", 3600);
        UserData::SetRecentLevel(c.nextLevel);  // the win raises the level first
        UserData::SetPlayerLevel(c.playerLevel);
        Nbomb()->unlockLevel = c.unlockLevel;
        Nbomb()->unlockPlayerLevel = c.unlockPlayerLevel;
        Nbomb()->OnGame_Win();
        EXPECT_EQ(Saved("Nbomb"), c.reset ? 0.0f : 3600.0f);
    }
}

// The whole win on the real flow: the next level starts with the full cool-down still ahead.
TEST_F(NbombTest, TheWinSequenceDoesNotEatIntoTheNextLevelsCoolDown) {
    MM_GameManager::instance->OnGame_Win();
    ASSERT_EQ(UserData::GetRecentLevel(), 10);
    EXPECT_EQ(Saved("Nbomb"), 0.0f);
    Seconds(3);  // the win point's flag and effect play out
    // Had the strike gone on counting after the win, about 3 s of the next level's wait would be
    // used up by now.
    EXPECT_EQ(Saved("Nbomb"), 0.0f);
}

TEST_F(NbombTest, ItsCoolDownHasItsOwnSaveKey) {
    EXPECT_EQ(MM_Nbomb().itemName, "Nbomb") << "the default save name";
    EXPECT_EQ(Nbomb()->itemName, "Nbomb");
    ASSERT_NE(MM_SupportWeapon::instance, nullptr);
    EXPECT_NE(Nbomb()->itemName, MM_SupportWeapon::instance->itemName);
    // Read before the shot, because a shared key would move this value along with the strike's, to
    // about 1 after the second that follows.
    const float gunshipBefore = Saved(MM_SupportWeapon::instance->itemName);
    Nbomb()->OnStartAttack();
    Seconds(1);
    EXPECT_NEAR(Saved("Nbomb"), 1.0f, 0.1f);
    EXPECT_EQ(Saved(MM_SupportWeapon::instance->itemName), gunshipBefore) << "the gunship's cool-down is untouched";
}

TEST_F(NbombTest, AVideoOrPurchaseCountsAsCooledDownAndFiresAtOnce) {
    Nbomb()->OnStartAttack();
    // Six seconds outlast the 5 s strike mark, so isGoAttack being true after the purchase must
    // come from a new shot. The saved time dropping from about 6 to almost 0 shows the same.
    Seconds(6);
    ASSERT_TRUE(Nbomb()->isCooling);
    UI_Main::instance->OnBuy_Nbomb();
    EXPECT_TRUE(Nbomb()->isGoAttack) << "fired again at once";
    EXPECT_TRUE(Nbomb()->isCooling);
    EXPECT_LT(Saved("Nbomb"), 0.1f);
    EXPECT_EQ(CountDown(), "05:00");
}

}  // namespace

namespace {

// Reads deaths from the saved entries, not from the scene. With position 0, rfind can match at the
// start alone, which makes it a prefix test; an entry whose value is 0 is not counted.
int DeadEnemies(platform::PlatformPrefs& prefs) {
    int n = 0;
    for (const platform::PrefsEntry& e : prefs.Entries())
        if (e.key.rfind("IsEnemyDeath_", 0) == 0 && e.intValue == 1) ++n;
    return n;
}

// The heavy shell flies to the enemy group and its blast takes soldiers out.
TEST_F(NbombTest, TheShellLandsOnTheEnemyGroupAndKills) {
    // Starting from zero matters, since the wait below takes any recorded death as the strike's
    // work. It ends at the first one, or fails when the time limit runs out.
    ASSERT_EQ(DeadEnemies(Prefs()), 0);
    Nbomb()->OnStartAttack();
    EXPECT_TRUE(RunUntil([&] { return DeadEnemies(Prefs()) > 0; }, 8)) << "no enemy fell to the strike";
}

}  // namespace
