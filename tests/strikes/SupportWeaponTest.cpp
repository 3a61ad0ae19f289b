#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "data/UserData.h"
#include "economy/MM_UpdateCollider.h"
#include "game/MM_CameraMove.h"
#include "game/MM_GameManager.h"
#include "game/MM_GameTra.h"
#include "game/MM_LevelManager.h"
#include "platform/animation/AnimationController.h"
#include "platform/core/Template.h"
#include "platform/ui/UiImage.h"
#include "strikes/MM_SupportWeapon.h"
#include "support/GameWorld.h"
#include "ui/UIManager.h"
#include "ui/UI_Main.h"
#include "ui/UI_Shop.h"
#include "units/MM_EnemySoldier.h"
#include "units/MM_Player.h"
#include "units/MM_PointAttack.h"
#include "units/MM_Weapon.h"

// The gunship on the real level-1 content. The save says the level's game has started and
// the gunship is bought to `level`; its first camera visit is already done, so play begins
// at once. `coolTime` < 0 leaves the cool-down key unsaved (a new install).
class SupportWeaponTest : public GameWorld {
protected:
    int level = 1;
    float coolTime = -1;
    int campaignLevel = 9, playerLevel = 3;  // the gunship is offered from here

    void Configure() override {
        options.save = AtLevel(campaignLevel, playerLevel);
        // the rate prompt, due at this level, is already answered so it does not cover the stick
        for (auto e : {SavedInt("IsRate", 1), SavedInt("IsStartGame", 1), SavedInt("UnlockLevel_SupportWeapon", level),
                       SavedInt("FirstUnlockBarrack_SupportWeapon", 1)})
            options.save.push_back(e);
        if (coolTime >= 0)
            options.save.push_back(platform::PrefsEntry{"CoolTime_SupportWeapon", platform::PrefsType::Float, 0,
                                                        coolTime});
    }
    void SetUp() override {
        GameWorld::SetUp();
        ASSERT_TRUE(WaitForPlay());
        ASSERT_NE(Ship(), nullptr);
    }
    // Boots again with the fields changed.
    void Reboot() {
        Configure();
        Boot();
        ASSERT_TRUE(WaitForPlay());
    }
    bool WaitForPlay() {
        return RunUntil([] { return PlayIsOn() && MM_SupportWeapon::instance; }, 20);
    }
    static MM_SupportWeapon* Ship() { return MM_SupportWeapon::instance; }
    static platform::SceneObject* Gunship() { return Ship()->weaponObj.Get(); }
    static int Anim() {
        platform::AnimationController* a = Ship()->weaponAnimator.Get();
        return a ? a->GetInteger(MM_SupportWeapon::ANIMSTATE) : -1;
    }
    static glm::vec3 Ground(glm::vec3 p) { return glm::vec3(p.x, 0, p.z); }
    static platform::SceneObject* NearestGroup() {
        return MM_GameManager::instance->GetEnemyManager(Ground(Gunship()->Position()));
    }
    // The stick as the HUD gives it: the screen direction, screen-up being north.
    static void SteerTowards(glm::vec3 target) {
        const glm::vec3 d = target - Gunship()->Position();
        Ship()->SetMoveDir(glm::vec3(d.x, d.z, 0), 1);
    }
    std::vector<platform::SceneObject*> Strikes() {
        std::vector<platform::SceneObject*> out;
        for (platform::SceneObject* c : MM_GameTra::instance->m_Bullet_Tra->Children())
            if (!c->IsDestroying() && c->Get<MM_PointAttack>()) out.push_back(c);
        return out;
    }
    static float EnemyHealth() {
        float sum = 0;
        MM_LevelManager* level = MM_GameManager::instance->LevelManager();
        for (MM_EnemySoldier* e : level->Object().GetAllInChildren<MM_EnemySoldier>(true)) sum += std::max(0.0f, e->curBlood);
        return sum;
    }

    struct Sortie {
        std::vector<int> phases;     // flight phases in the order they came
        // Barrage strikes launched. Held as references, not addresses: a finished strike's
        // memory may be reused by the next one, which must still count.
        std::vector<platform::Ref<platform::SceneObject>> strikes;
        float fireDistance = -1;     // ground distance to the target when firing began
        bool cameraShow = false;     // a camera show was queued or ran
        bool cameraLeftShip = false;  // in steering, the camera rig was not on the gunship
        bool commanderShown = false;  // the commander was active while steering
        int hudTypeWhileSteering = -1;
    };
    // Flies a whole sortie already launched: steers at the nearest enemy group until firing
    // begins, then lets go of the stick and hovers until it has landed.
    Sortie Fly(double maxSeconds = 90) {
        Sortie s;
        for (int i = 0; i < static_cast<int>(maxSeconds * 60) && Ship()->isGoAttack; ++i) {
            const int phase = Ship()->MoveType();
            if (s.phases.empty() || s.phases.back() != phase) s.phases.push_back(phase);
            if (phase == 1 && !Ship()->IsAttack()) {
                if (platform::SceneObject* g = NearestGroup()) SteerTowards(g->Position());
            }
            const bool wasAttacking = Ship()->IsAttack();
            Frames(1);
            if (!wasAttacking && Ship()->IsAttack()) {
                Ship()->SetIsMove(false);
                const platform::SceneObject* g = NearestGroup();
                s.fireDistance = g ? glm::distance(Ground(Gunship()->Position()), g->Position()) : -1;
            }
            for (platform::SceneObject* strike : Strikes()) {
                const bool seen = std::any_of(s.strikes.begin(), s.strikes.end(),
                                              [&](const platform::Ref<platform::SceneObject>& r) { return r.Get() == strike; });
                if (!seen) s.strikes.emplace_back(strike);
            }
            MM_CameraMove* camera = MM_CameraMove::instance;
            // The camera may still show the win point once the last group falls; a show at
            // any barrage's target is what must not happen.
            for (const glm::vec3& shown : camera->movePosList)
                for (platform::SceneObject* strike : Strikes())
                    s.cameraShow = s.cameraShow || glm::distance(shown, strike->Position()) < 0.01f;
            if (Ship()->isGoAttack && Ship()->MoveType() == 1) {
                // Outside a show (the win point's, once the last group falls) the rig is on the gunship.
                s.cameraLeftShip = s.cameraLeftShip ||
                                   (!camera->isMove &&
                                    glm::distance(camera->Object().Position(), Gunship()->Position()) > 1e-3f);
                s.commanderShown = s.commanderShown || MM_GameManager::instance->m_Player_Obj->ActiveSelf();
                s.hudTypeWhileSteering = UI_Main::instance->moveType;
            }
        }
        return s;
    }

    // ---- the commander
    MM_Player* Player() { return MM_Player::instance; }
    bool Near(glm::vec3 p, float d) {
        return glm::distance(Ground(Player()->Object().Position()), Ground(p)) < d;
    }
    glm::vec3 Pad() { return Ship()->m_StartPos_Tra->Position(); }
    static bool ShopOpen() { return UI_Shop::instance && UI_Shop::instance->Object().ActiveInHierarchy(); }
};

TEST_F(SupportWeaponTest, ANewInstallIsReadyOnceBoughtToItsAttackLevel) {
    struct Case {
        int level;
        bool unlocked;
        const char* model;
    };
    for (const Case c : {Case{0, false, "Gunship_0"}, Case{1, true, "Gunship_1"}, Case{3, true, "Gunship_3"}}) {
        SCOPED_TRACE(c.level);
        level = c.level;
        Reboot();
        EXPECT_EQ(Ship()->isUnlock, c.unlocked);
        EXPECT_FALSE(Ship()->isCooling) << "a save without a cool time reads as ready";
        EXPECT_FLOAT_EQ(Ship()->SavedCoolTime(), MM_SupportWeapon::kNeverCooled);
        ASSERT_NE(Gunship(), nullptr) << "the model shows from the first thresholds on";
        EXPECT_EQ(Gunship()->Name().rfind(c.model, 0), 0u) << Gunship()->Name();
        EXPECT_EQ(Gunship()->Position(), Pad());
        EXPECT_EQ(Ship()->m_Collider_Obj->ActiveSelf(), c.unlocked) << "boarding area";
        EXPECT_EQ(Ship()->m_UI_Obj->ActiveSelf(), c.unlocked) << "cool-down display";
        if (c.unlocked) {
            EXPECT_FLOAT_EQ(Ship()->m_CoolTime_Img->FillAmount(), 1.0f);
        }
        // Level 0 offers the first purchase on level 1; level 3 is the last.
        const bool offered = c.level == 0;
        EXPECT_EQ(Ship()->m_UnlockCollider_Objs[0]->ActiveSelf(), offered);
        if (offered) {
            auto* zone = Ship()->m_UnlockCollider_Objs[0]->Get<MM_UpdateCollider>();
            EXPECT_EQ(zone->updateName, "SupportWeapon0");
            EXPECT_EQ(zone->targetPro, Ship()->unlockGolds[0]);
            EXPECT_EQ(zone->proType, 2);
        }
    }
}

TEST_F(SupportWeaponTest, BuyingALevelSwapsTheModelAndOffersTheNext) {
    // The first level's zone already holds its price: offering it completes the purchase.
    level = 0;
    Configure();
    options.save.push_back(SavedInt("UnlockProgress_SupportWeapon0", 30));
    Boot();
    ASSERT_TRUE(WaitForPlay());
    EXPECT_EQ(UserData::GetUnlockLevel("SupportWeapon"), 1);
    EXPECT_EQ(Ship()->CurLevel(), 1);
    ASSERT_NE(Gunship(), nullptr);
    EXPECT_EQ(Gunship()->Name().rfind("Gunship_1", 0), 0u) << Gunship()->Name();
    int gunships = 0;
    for (platform::SceneObject* c : Ship()->Object().Children()) gunships += !c->IsDestroying() && c->Get<MM_Weapon>();
    EXPECT_EQ(gunships, 1) << "the old model is gone";
    EXPECT_TRUE(Ship()->isUnlock);
    EXPECT_TRUE(Ship()->m_Collider_Obj->ActiveSelf());
    // Level 2 needs a later campaign level and a higher commander: nothing more is offered here.
    ASSERT_GT(Ship()->unlockLevels.at(1), campaignLevel);
    for (const auto& zone : Ship()->m_UnlockCollider_Objs) EXPECT_FALSE(zone->ActiveSelf());

    // From its campaign level the next zone is offered, and paying it brings the level-2 model in.
    UserData::SetRecentLevel(Ship()->unlockLevels.at(1));
    UserData::SetPlayerLevel(Ship()->unlockPlayerLevels.at(1));
    UserData::SetUnlockProgress("SupportWeapon1", Ship()->unlockGolds[1]);
    Ship()->Init();
    EXPECT_EQ(Ship()->CurLevel(), 2);
    EXPECT_EQ(Gunship()->Name().rfind("Gunship_2", 0), 0u) << Gunship()->Name();
    EXPECT_GE(MM_GameTra::instance->m_Effect_Tra->ChildCount(), 1) << "the unlock effect plays on the pad";
}

TEST_F(SupportWeaponTest, ASortieTakesOffFiresItsVolleysReturnsAndLands) {
    struct Case {
        int level;
        int volleys;
    };
    for (const Case c : {Case{1, 3}, Case{3, 5}}) {
        SCOPED_TRACE(c.level);
        level = c.level;
        Reboot();
        ASSERT_EQ(Ship()->attackNums[c.level], c.volleys);
        const float health = EnemyHealth();
        Ship()->OnStart_GoAttack();
        ASSERT_TRUE(Ship()->isGoAttack);
        EXPECT_EQ(UI_Main::instance->moveType, 1) << "the joystick flies the gunship";
        EXPECT_FALSE(MM_GameManager::instance->m_Player_Obj->ActiveSelf());
        EXPECT_FLOAT_EQ(Ship()->SavedCoolTime(), 0.0f);

        const Sortie s = Fly();
        EXPECT_FALSE(Ship()->isGoAttack) << "landed";
        EXPECT_EQ(s.phases, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(Ship()->CurAttackNum(), c.volleys);
        EXPECT_EQ(static_cast<int>(s.strikes.size()), c.volleys) << "one barrage per volley";
        EXPECT_GE(s.fireDistance, 0.0f);
        EXPECT_LE(s.fireDistance, Ship()->attackScope);
        EXPECT_LT(EnemyHealth(), health) << "the barrages hurt the enemy group";
        EXPECT_FALSE(s.cameraShow) << "volleys queue no camera shows";
        EXPECT_FALSE(s.cameraLeftShip) << "the camera stays on the gunship";
        EXPECT_FALSE(s.commanderShown);
        EXPECT_EQ(s.hudTypeWhileSteering, 1);
        EXPECT_EQ(MM_GameManager::instance->gameState, GameState::Playing);

        // Landed: on the pad, cooling from 0, the commander walking again.
        EXPECT_EQ(Gunship()->Position(), Pad());
        EXPECT_TRUE(Ship()->isCooling);
        EXPECT_LT(Ship()->SavedCoolTime(), 0.1f);
        EXPECT_LT(Ship()->m_CoolTime_Img->FillAmount(), 0.01f);
        EXPECT_EQ(Anim(), 1);
        EXPECT_EQ(UI_Main::instance->moveType, 0);
        EXPECT_TRUE(MM_GameManager::instance->m_Player_Obj->ActiveSelf());
        EXPECT_TRUE(Ship()->m_Collider_Obj->ActiveSelf());
        EXPECT_FALSE(Ship()->m_AimAt_Obj->ActiveSelf());

        // Cooling: a second launch is ignored.
        Ship()->OnStart_GoAttack();
        EXPECT_FALSE(Ship()->isGoAttack);
    }
}

TEST_F(SupportWeaponTest, ItHoldsFireUntilATargetIsWithinRange) {
    Ship()->OnStart_GoAttack();
    ASSERT_TRUE(RunUntil([] { return Ship()->MoveType() == 1; }, 10));
    EXPECT_EQ(Anim(), 2);
    Ship()->SetIsMove(false);  // the finger goes down: no stick yet
    const glm::vec3 hover = Gunship()->Position();
    Seconds(10);
    EXPECT_EQ(Gunship()->Position(), hover) << "without the stick it hovers";
    EXPECT_FALSE(Ship()->IsAttack());
    EXPECT_EQ(Ship()->CurAttackNum(), 0);
    EXPECT_TRUE(Strikes().empty());

    // Steered at the group, it opens fire the frame the group comes within 3 units, not before.
    float closest = 1e9f;
    for (int i = 0; i < 60 * 60 && !Ship()->IsAttack(); ++i) {
        platform::SceneObject* g = NearestGroup();
        ASSERT_NE(g, nullptr);
        closest = std::min(closest, glm::distance(Ground(Gunship()->Position()), g->Position()));
        SteerTowards(g->Position());
        Frames(1);
        if (!Ship()->IsAttack()) {
            EXPECT_GT(glm::distance(Ground(Gunship()->Position()), NearestGroup()->Position()), Ship()->attackScope);
        }
    }
    ASSERT_TRUE(Ship()->IsAttack());
    EXPECT_GT(closest, Ship()->attackScope);
    EXPECT_LE(glm::distance(Ground(Gunship()->Position()), NearestGroup()->Position()), Ship()->attackScope);
    EXPECT_TRUE(Ship()->m_AimAt_Obj->ActiveSelf()) << "the aim marker shows under the aim point";
    EXPECT_NEAR(Ship()->m_AimAt_Obj->Position().y, 0.0f, 1e-4f);
    // The first volley waits attackInterval of frame time.
    Seconds(Ship()->attackInterval - 0.1);
    EXPECT_EQ(Ship()->CurAttackNum(), 0);
    Seconds(0.2);
    EXPECT_EQ(Ship()->CurAttackNum(), 1);
    EXPECT_EQ(Anim(), 5) << "the firing pose";
}

TEST_F(SupportWeaponTest, TheCoolDownRunsOnTheGameClock) {
    struct Case {
        const char* name;
        float timeScale;
        double realSeconds;
        float gained;
    };
    const Case cases[] = {
        {"normal time", 1.0f, 10, 10.0f},
        {"paused", 0.0f, 10, 0.0f},
        {"a video playing", 0.1f, 10, 1.0f},
    };
    coolTime = 0;
    Reboot();
    ASSERT_TRUE(Ship()->isCooling);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float before = Ship()->SavedCoolTime();
        Ctx().Scene().GetClock().SetTimeScale(c.timeScale);
        Seconds(c.realSeconds);
        Ctx().Scene().GetClock().SetTimeScale(1.0f);
        EXPECT_NEAR(Ship()->SavedCoolTime() - before, c.gained, 0.05f);
        EXPECT_TRUE(Ship()->isCooling);
    }
    EXPECT_NEAR(Ship()->m_CoolTime_Img->FillAmount(), Ship()->SavedCoolTime() / 300.0f, 1e-4f);

    // It is ready once 300 s have gone by since the landing, and the count survives a restart.
    coolTime = 280;
    Reboot();
    const float booted = Ship()->SavedCoolTime();  // loading the level took some game time too
    ASSERT_LT(booted, 299.0f);
    Seconds(299.7 - booted);
    EXPECT_TRUE(Ship()->isCooling);
    Restart();
    ASSERT_TRUE(WaitForPlay());
    EXPECT_GT(Ship()->SavedCoolTime(), 299.0f);
    ASSERT_TRUE(RunUntil([] { return !Ship()->isCooling; }, 1.0));
    EXPECT_FLOAT_EQ(Ship()->m_CoolTime_Img->FillAmount(), 1.0f);
    Ship()->OnStart_GoAttack();
    EXPECT_TRUE(Ship()->isGoAttack);
}

TEST_F(SupportWeaponTest, AVideoEndsTheCoolDownAtOnce) {
    coolTime = 0;
    Reboot();
    Seconds(1);
    Ship()->OnStart_GoAttack();
    EXPECT_FALSE(Ship()->isGoAttack) << "cooling: the launch is ignored";
    Ship()->SetAddCoolTime(3600);
    EXPECT_FALSE(Ship()->isCooling);
    EXPECT_FLOAT_EQ(Ship()->m_CoolTime_Img->FillAmount(), 1.0f);
    Ship()->OnStart_GoAttack();
    EXPECT_TRUE(Ship()->isGoAttack);
}

TEST_F(SupportWeaponTest, StandingStillOnThePadBoardsWalkingAcrossOnlyWakesIt) {
    const glm::vec3 pad = Pad();
    // Come up from the north, then walk straight across the pad to its south.
    ASSERT_TRUE(Walk(pad + glm::vec3(0, 0, 4), [&] { return Near(pad + glm::vec3(0, 0, 4), 0.4f); }));
    // squarely north of it and facing south, so the straight walk goes over its middle
    platform::SceneObject& commander = Player()->Object();
    commander.SetPosition(glm::vec3(pad.x, commander.Position().y, pad.z + 4));
    commander.LookAt(commander.Position() + glm::vec3(0, 0, -1));
    Frames(2);
    std::set<int> anims;
    bool crossed = false;
    const glm::vec3 south = pad + glm::vec3(0, 0, -3.5f);
    Walk(south, [&] { return Near(south, 0.4f); },
         [&] {
             if (Near(pad, 0.5f)) crossed = true;
             anims.insert(Anim());
             EXPECT_FALSE(Ship()->isGoAttack) << "walking across must not launch";
         });
    EXPECT_TRUE(crossed);
    EXPECT_TRUE(anims.count(1)) << "the gunship wakes while the commander is on the pad";
    EXPECT_EQ(Anim(), 0) << "and settles when he leaves";
    EXPECT_FALSE(Ship()->isGoAttack);

    // Now stop on it.
    Walk(pad, [&] { return Near(pad, 0.3f); });
    ASSERT_TRUE(RunUntil([] { return Ship()->isGoAttack; }, 1.0)) << "standing still boards";
    EXPECT_EQ(UI_Main::instance->moveType, 1);
}

TEST_F(SupportWeaponTest, WhileCoolingThePadOffersTheShopOncePerStay) {
    coolTime = 0;
    Reboot();
    const glm::vec3 pad = Pad();
    Walk(pad, [&] { return Near(pad, 0.3f); });
    ASSERT_TRUE(RunUntil([] { return ShopOpen(); }, 1.0));
    EXPECT_TRUE(UI_Shop::instance->m_UI_Obj_2->ActiveSelf()) << "the gunship's page";
    EXPECT_FALSE(Ship()->isGoAttack);
    UIManager::CloseUI(&UI_Shop::instance->Object(), false);
    Seconds(3);
    EXPECT_FALSE(ShopOpen()) << "closed, it stays closed while he stands there";

    const glm::vec3 away = pad + glm::vec3(-4, 0, 0);
    Walk(away, [&] { return Near(away, 0.4f); });
    Walk(pad, [&] { return Near(pad, 0.3f); });
    EXPECT_TRUE(RunUntil([] { return ShopOpen(); }, 1.0)) << "coming back offers it again";
}

TEST_F(SupportWeaponTest, TheJoystickFliesItInFlightMode) {
    Ship()->OnStart_GoAttack();
    ASSERT_TRUE(RunUntil([] { return Ship()->MoveType() == 1; }, 10));
    const glm::vec2 centre(540, 1400);
    finger->Press(centre);
    Frames(1);
    EXPECT_FALSE(Ship()->IsMove()) << "the finger going down stops the gunship";
    const glm::vec3 before = Gunship()->Position();
    // Dragging towards the screen's right turns it east and flies it there.
    finger->Move(centre + glm::vec2(200, 0));
    Seconds(3);
    EXPECT_TRUE(Ship()->IsMove());
    EXPECT_NEAR(Ship()->endAngle.y, 90.0f, 0.5f);
    EXPECT_NEAR(Gunship()->EulerAngles().y, 90.0f, 2.0f);
    EXPECT_GT(Gunship()->Position().x, before.x + 2.0f);
    EXPECT_NEAR(Gunship()->Position().y, before.y, 1e-3f) << "it keeps its height";
    EXPECT_FALSE(MM_GameManager::instance->m_Player_Obj->ActiveSelf()) << "the commander stays aboard";
    finger->Release(centre);
    Frames(2);
    EXPECT_FALSE(Ship()->IsMove());
    const glm::vec3 let = Gunship()->Position();
    Seconds(1);
    EXPECT_EQ(Gunship()->Position(), let) << "let go, it hovers";
}

// However a sortie ends, the joystick walks the commander again and the gunship is parked.
TEST_F(SupportWeaponTest, EverySortieEndHandsTheJoystickBack) {
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        // A target right by the pad: the return is over before the usual hand-back time.
        {"short return",
         [this] {
             Ship()->attackScope = 1000;
             Ship()->attackNums[static_cast<size_t>(level)] = 1;
             ASSERT_TRUE(RunUntil([] { return !Ship()->isGoAttack; }, 20));
         }},
        // The base re-evaluated mid-flight (a level won, the first barracks built).
        {"re-evaluated in flight",
         [this] {
             ASSERT_TRUE(RunUntil([] { return Ship()->MoveType() == 1; }, 10));
             Seconds(1);
             Ship()->Init();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot();
        Ship()->OnStart_GoAttack();
        ASSERT_EQ(UI_Main::instance->moveType, 1);
        c.end();
        Frames(2);
        EXPECT_FALSE(Ship()->isGoAttack);
        EXPECT_EQ(UI_Main::instance->moveType, 0);
        EXPECT_TRUE(MM_GameManager::instance->m_Player_Obj->ActiveSelf());
        EXPECT_TRUE(Ship()->isCooling) << "a sortie cut short still counts as flown";
        EXPECT_EQ(Gunship()->Position(), Pad());
        const glm::vec3 camera = MM_CameraMove::instance->Object().Position();
        EXPECT_LT(glm::distance(camera, MM_GameManager::instance->m_Player_Obj->Position()), 0.5f)
            << "the camera is back on the commander";
    }
}

TEST_F(SupportWeaponTest, ALaunchInFlightDoesNotRestartTheSortie) {
    Ship()->attackScope = 1000;  // fires over the pad at once
    Ship()->OnStart_GoAttack();
    ASSERT_TRUE(RunUntil([] { return Ship()->CurAttackNum() == 2; }, 20));
    const glm::vec3 at = Gunship()->Position();
    Ship()->OnStart_GoAttack();
    EXPECT_EQ(Ship()->CurAttackNum(), 2);
    EXPECT_EQ(Ship()->MoveType(), 1);
    EXPECT_EQ(Gunship()->Position(), at);
}
