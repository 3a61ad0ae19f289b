// The HUD's offer buttons on the real game: the strike button's free use and its cycle of
// pauses and offers, the ad-gold or video price, the pick-up offer's threshold, and the
// stick steering the gunship in flight mode. Pointer taps and ads are scripted.
#include <string>
#include <vector>

#include "data/UI_Config.h"
#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiSlider.h"
#include "services/GameAdvert.h"
#include "strikes/MM_Nbomb.h"
#include "strikes/MM_SupportWeapon.h"
#include "support/GameWorld.h"
#include "ui/UI_BtnShow.h"
#include "ui/UI_BtnShowTime.h"
#include "ui/UI_Main.h"
#include "units/MM_Player.h"

namespace {

using platform::AdCallKind;
using platform::AdEventKind;
using platform::AdFormat;
using platform::AdId;
using platform::SceneObject;

// Shared set-up for the offer tests. It boots the real game on a prepared save, brings the
// scripted ads to the point where a rewarded video is loaded, and keeps the HUD pointer for the
// helpers below. A derived fixture changes the save by filling extraSave and then calling this
// Configure.
class OfferTest : public GameWorld {
protected:
    void Configure() override {
        options.save = AtLevel(17, 7);  // both strikes are offered
        for (auto e : {SavedInt("IsStartGame", 1), SavedInt("IsRate", 1)}) options.save.push_back(e);
        // Appends the entries of a derived fixture last. They are copied here, so extraSave must
        // be filled before this runs; anything added later never reaches the save.
        options.save.insert(options.save.end(), extraSave.begin(), extraSave.end());
    }
    // The order matters: the world must exist before its ads service can be fetched, and
    // initialization is completed before a rewarded ad is reported as loaded. A fatal assertion
    // here ends the set-up, and the test body is then skipped.
    void SetUp() override {
        GameWorld::SetUp();
        ads = ScriptedAdsService();
        ASSERT_NE(ads, nullptr);
        Frames(1);
        ads->CompleteInitialize();
        Frames(1);
        // The strike, the commander and the HUD come up while the game runs, so the pointer is
        // taken only once all three instances are set.
        ASSERT_TRUE(RunUntil([] { return MM_Nbomb::instance && MM_Player::instance && UI_Main::instance; }, 10));
        // Reports the latest rewarded ad as loaded, so that a video is ready before the first tap
        // of a test.
        ads->Emit(ads->Last(AdFormat::Rewarded), AdEventKind::Loaded);
        Frames(2);
        hud = UI_Main::instance;
    }

    SceneObject* NbombBtnObj() { return hud->m_Nbomb_Btn_Obj.Get(); }
    // Dereferences the button object without a check, so callers must know that it exists. OfferUp
    // tests the object first for that reason.
    UI_BtnShowTime* NbombBtn() { return NbombBtnObj()->Get<UI_BtnShowTime>(); }
    SceneObject* PickUpObj() { return hud->m_PickUpGold_Btn_Obj.Get(); }
    UI_BtnShow* PickUpBtn() { return PickUpObj()->Get<UI_BtnShow>(); }
    // An object under an inactive parent counts as hidden, and so does an empty reference.
    static bool Shown(const platform::Ref<SceneObject>& obj) { return obj && obj->ActiveInHierarchy(); }
    static bool Shown(const SceneObject* obj) { return obj && obj->ActiveInHierarchy(); }
    // The button may be visible in its free look or in a pause; it is an offer only while
    // m_Show_Obj is up as well.
    bool OfferUp() { return Shown(NbombBtnObj()) && Shown(NbombBtn()->m_Show_Obj); }
    bool Clickable(SceneObject* obj) { return obj->Get<platform::UiButton>()->IsInteractable(); }
    // Seconds until the condition holds, or -1.
    double SecondsUntil(const std::function<bool()>& done, double max) {
        // Measured in game time. The -1 of a timeout falls outside the ranges the callers expect,
        // so a condition that never comes fails the check that follows.
        const double t0 = GameTime();
        return RunUntil(done, max) ? GameTime() - t0 : -1;
    }
    // Plays the shown video to its end and lets the grant land.
    void WatchVideo() {
        // Later calls overwrite earlier ones, so the loop ends with the most recently shown ad.
        // EarnedReward has to be among the events: the same sequence without it is the early
        // close, which delivers nothing.
        AdId video = 0;
        for (const platform::AdCall& call : ads->Calls())
            if (call.kind == AdCallKind::Show) video = call.ad;
        ads->EmitSequence(video, {AdEventKind::Opening, AdEventKind::EarnedReward, AdEventKind::Closed});
        Frames(3);
    }
    // Counts from the start of the test and is never reset, so tests that loop over cases compare
    // it with a value taken before the tap.
    int Shows() { return ads->Count(AdCallKind::Show); }

    std::vector<platform::PrefsEntry> extraSave;
    platform::ScriptedAds* ads = nullptr;
    UI_Main* hud = nullptr;
};

// Follows one button through a whole cycle, so each step depends on the state left by the one
// before: free use, 5 s strike, pause, 20 s offer, then a pause of random length.
TEST_F(OfferTest, AReadyStrikeIsFreeThenItsButtonPausesOffersAndPausesAgain) {
    ASSERT_TRUE(RunUntil([&] { return Shown(NbombBtnObj()); }, 2));
    EXPECT_TRUE(Shown(NbombBtn()->m_Cool_Obj)) << "never used: the free look";
    EXPECT_FALSE(Shown(NbombBtn()->m_Show_Obj));
    EXPECT_EQ(NbombBtn()->clickType, UI_BtnShowTime::Free);

    Tap(*NbombBtnObj());
    ASSERT_TRUE(MM_Nbomb::instance->isCooling) << "the free use fires";
    EXPECT_EQ(Shows(), 0) << "no video for a free use";
    // The cool time counts up from the use, so subtracting it from the clock gives the moment the
    // strike fired, whatever number of frames the tap itself took. The later times are measured
    // from here.
    const double used = GameTime() - UserData::GetCoolTime("Nbomb");
    EXPECT_FALSE(Shown(NbombBtnObj())) << "hidden while the strike is under way";

    ASSERT_TRUE(RunUntil([&] { return Shown(NbombBtnObj()); }, 6));
    EXPECT_NEAR(GameTime() - used, 5.0, 0.2) << "back after the 5 s strike";
    EXPECT_FALSE(Shown(NbombBtn()->m_Cool_Obj));
    EXPECT_FALSE(Shown(NbombBtn()->m_Show_Obj)) << "a pause first";
    EXPECT_FALSE(Clickable(NbombBtnObj()));
    // Taps although the button is not interactable, to show that a press in the pause neither
    // fires nor asks for a video.
    Tap(*NbombBtnObj());
    EXPECT_EQ(Shows(), 0) << "a paused button does nothing";

    ASSERT_TRUE(RunUntil([&] { return OfferUp(); }, 30));
    // The button came back at 5 s, so about 15 s of this wait are spent visible but paused.
    EXPECT_NEAR(GameTime() - used, 20.0, 0.2) << "the first offer comes noShowTimeScope.y after the use";
    EXPECT_TRUE(Clickable(NbombBtnObj()));
    platform::UiSlider* bar = NbombBtn()->m_ShowTime_Slider.Get();
    EXPECT_FLOAT_EQ(bar->MaxValue(), 20.0f);
    Seconds(5);
    // Five of the 20 seconds have passed, which leaves 15 on the bar.
    EXPECT_NEAR(bar->Value(), 15.0f, 0.1f) << "the bar counts the offer down";

    // Adds the 5 s already spent on the bar check: about 15 s remaining plus 5 gives 20. A timeout
    // would give -1 + 5 = 4 and fail the next line.
    const double shownFor = SecondsUntil([&] { return !OfferUp(); }, 30) + 5;
    EXPECT_NEAR(shownFor, 20.0, 0.2) << "an offer lasts showTime";
    EXPECT_FALSE(Clickable(NbombBtnObj()));
    const double pause = SecondsUntil([&] { return OfferUp(); }, 30);
    // The length is drawn anew for each pause, so only the range of 10 to 20 s can be checked; the
    // 0.05 allows for conditions being seen a frame late.
    EXPECT_GE(pause, 10.0 - 0.05);
    EXPECT_LE(pause, 20.0 + 0.05) << "later pauses are drawn from noShowTimeScope";
}

TEST_F(OfferTest, TheFreeUseReturnsOnceTheStrikeHasCooledDown) {
    // Starts the strike directly instead of through the button, then runs the game until the
    // cool-down ends, which must happen within 301 s.
    MM_Nbomb::instance->OnStartAttack();
    ASSERT_TRUE(RunUntil([&] { return !MM_Nbomb::instance->isCooling; }, 301));
    Frames(3);
    EXPECT_TRUE(Shown(NbombBtn()->m_Cool_Obj));
    EXPECT_FALSE(Shown(NbombBtn()->m_Show_Obj));
    EXPECT_EQ(NbombBtn()->clickType, UI_BtnShowTime::Free);
}

// Opening the HUD while the strike cools down shows the offer at once.
class CoolingOfferTest : public OfferTest {
protected:
    void Configure() override {
        // A saved cool time of 100 s puts the strike in the middle of its cool-down, so the free
        // use is not available. The entry is set before the base Configure because that call
        // copies it into the save.
        extraSave = {platform::PrefsEntry{"CoolTime_Nbomb", platform::PrefsType::Float, 0, 100.0f}};
        OfferTest::Configure();
    }
};

// The price is one ad gold: a balance of 1 drops to 0, 3 drops to 2, and 0 leads to a video. The
// cases share one running game, so each sets its own cool time and balance and the loop puts back
// the game state it changed.
TEST_F(CoolingOfferTest, TheOfferIsPaidWithAdGoldOnceOrEarnedByAVideo) {
    struct Case {
        const char* name;
        int balance;
        bool result;  // the game is showing its result
        int balanceAfter;
        bool videoAsked;
        bool fired;
    };
    for (const Case& c : {Case{"balance equals the price", 1, false, 0, false, true},
                          Case{"balance above the price", 3, false, 2, false, true},
                          Case{"one short: a video", 0, false, 0, true, true},
                          Case{"result showing", 1, true, 1, false, false}}) {
        SCOPED_TRACE(c.name);
        // The case before may have fired the strike and restarted the count, so it is set back to
        // 100 s, still within the cool-down.
        UserData::SetCoolTime("Nbomb", 100);
        UserData::SetGold(GoldType::ADsGold, c.balance);
        // A paid use in the previous case starts a pause of up to 20 s, so 40 s is enough to reach
        // the next offer.
        ASSERT_TRUE(RunUntil([&] { return OfferUp(); }, 40));
        Frames(2);
        EXPECT_EQ(Shown(NbombBtn()->m_ADsGold_Obj), c.balance >= 1) << "the price look";
        EXPECT_EQ(Shown(NbombBtn()->m_Free_Obj), c.balance < 1) << "the video look";
        const int showsBefore = Shows();
        const auto placementsBefore = EventValues("Show_Advert", "Advert").size();
        // Set only after the offer is up and its look is checked, so the tap alone meets the
        // result state. It must refuse the ad gold as well as the video.
        if (c.result) MM_GameManager::instance->gameState = GameState::Result;
        Tap(*NbombBtnObj());
        EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), c.balanceAfter);
        EXPECT_EQ(Shows() > showsBefore, c.videoAsked);
        if (c.videoAsked) {
            const auto placements = EventValues("Show_Advert", "Advert");
            ASSERT_EQ(placements.size(), placementsBefore + 1);
            EXPECT_EQ(placements.back(), "Nbomb");
            // The count still runs on from 100, so the strike has not fired although the video is
            // already showing.
            EXPECT_GT(UserData::GetCoolTime("Nbomb"), 99.0f) << "nothing before the grant";
            WatchVideo();
            Seconds(0.6);
            // Compares the whole list, which works because only one of the four cases earns a
            // reward.
            EXPECT_EQ(EventValues("Advert_Reward", "Advert"), std::vector<std::string>{"Nbomb"});
            // The manager keeps a video loaded for the next case.
            ads->Emit(ads->Last(AdFormat::Rewarded), AdEventKind::Loaded);
            Frames(2);
        }
        // Firing restarts the count at zero. In the video case about 0.6 s and a few frames have
        // passed by now, which still lies below the limit of 1 s.
        EXPECT_EQ(UserData::GetCoolTime("Nbomb") < 1.0f, c.fired);
        // Restored before the loop may continue, as the next case needs a game in play.
        MM_GameManager::instance->gameState = GameState::Playing;
        if (!c.fired) continue;
        Seconds(6);  // the strike's mark runs out
        EXPECT_FALSE(OfferUp()) << "a paid use starts a pause";
        Tap(*NbombBtnObj());
        EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), c.balanceAfter) << "a second tap buys nothing";
    }
}

// The threshold applies to both kinds together: 3 + 2 = 5 stays hidden while 6 + 0 and 3 + 3 show
// the offer. With the commander away even 4 + 4 = 8 pieces do not.
TEST_F(OfferTest, ThePickUpOfferShowsFromSixDroppedPiecesWhileTheCommanderIsThere) {
    struct Case {
        const char* name;
        int kind1, kind2;
        bool commanderActive;
        bool shown;
    };
    MM_GameManager* gm = MM_GameManager::instance;
    for (const Case& c : {Case{"none", 0, 0, true, false}, Case{"five", 3, 2, true, false},
                          Case{"six of one kind", 6, 0, true, true}, Case{"six of both", 3, 3, true, true},
                          Case{"commander away", 4, 4, false, false}}) {
        SCOPED_TRACE(c.name);
        // Fills the position lists directly, so a case sets exact counts without dropping any gold
        // in the scene. Each assign also replaces what the previous case left.
        gm->goldPosList_1.assign(static_cast<size_t>(c.kind1), glm::vec3(10, 0, -12));
        gm->goldPosList_2.assign(static_cast<size_t>(c.kind2), glm::vec3(10, 0, -12));
        gm->m_Player_Obj->SetActive(c.commanderActive);
        Frames(3);
        EXPECT_EQ(Shown(PickUpObj()), c.shown);
    }
    gm->m_Player_Obj->SetActive(true);
}

TEST_F(OfferTest, PickingUpAllGoldWaitsForTheVideosGrant) {
    MM_GameManager* gm = MM_GameManager::instance;
    gm->goldPosList_1.clear();
    gm->goldPosList_2.clear();
    // The kind alternates between 1 and 2, giving three pieces of each and exactly the six that
    // bring up the offer.
    for (int i = 0; i < 6; ++i) gm->OnCreateFallGold(1 + i % 2, glm::vec3(10.0f, 0, -12.0f + static_cast<float>(i)));
    ASSERT_TRUE(RunUntil([&] { return Shown(PickUpObj()); }, 2));
    // With no ad gold to spend the button must take the video path, which the checks below rely
    // on.
    ASSERT_EQ(UserData::GetGold(GoldType::ADsGold), 0);
    EXPECT_TRUE(Shown(PickUpBtn()->m_Free_Obj));
    EXPECT_EQ(PickUpBtn()->clickType, UI_BtnShow::Video);

    Tap(*PickUpObj());
    ASSERT_EQ(Shows(), 1);
    EXPECT_EQ(EventValues("Show_Advert", "Advert"), std::vector<std::string>{"PickUpGold"});
    EXPECT_EQ(gm->goldPosList_1.size() + gm->goldPosList_2.size(), 6u) << "nothing before the grant";
    WatchVideo();
    Seconds(0.6);
    EXPECT_EQ(gm->goldPosList_1.size() + gm->goldPosList_2.size(), 0u) << "all gold flies to the commander";
    Frames(2);
    EXPECT_FALSE(Shown(PickUpObj()));
}

TEST_F(OfferTest, ClosingTheVideoEarlyDeliversNothing) {
    MM_GameManager* gm = MM_GameManager::instance;
    for (int i = 0; i < 6; ++i) gm->OnCreateFallGold(1, glm::vec3(10.0f, 0, -12.0f + static_cast<float>(i)));
    ASSERT_TRUE(RunUntil([&] { return Shown(PickUpObj()); }, 2));
    Tap(*PickUpObj());
    ASSERT_EQ(Shows(), 1);
    // Closed arrives without EarnedReward, so the video was shown but nothing was earned. The gold
    // must stay on the ground and the offer must remain usable.
    ads->EmitSequence(ads->Calls().back().ad, {AdEventKind::Opening, AdEventKind::Closed});
    Seconds(1);
    EXPECT_EQ(gm->goldPosList_1.size(), 6u);
    EXPECT_TRUE(Shown(PickUpObj())) << "the offer stays";
}

TEST_F(OfferTest, InFlightModeTheStickSteersTheGunshipAndNotTheCommander) {
    MM_SupportWeapon* ship = MM_SupportWeapon::instance;
    ASSERT_NE(ship, nullptr);
    // Switches the HUD to flight mode by hand, so the steering is tested without buying the
    // gunship or starting a sortie.
    hud->SetMoveType(1);
    EXPECT_FALSE(hud->m_MoveUI_Obj->ActiveSelf());
    const glm::vec3 commanderAt = MM_Player::instance->Object().Position();

    struct Case {
        const char* name;
        glm::vec2 drag;  // window pixels, +y down
    };
    for (const Case& c : {Case{"right", {300, 0}}, Case{"down the screen", {0, 300}}, Case{"up-left", {-200, -200}}}) {
        SCOPED_TRACE(c.name);
        const glm::vec2 from(540, 1300);
        // Every case presses at the same point and is released at the end, so each drag is a new
        // stick movement and not a continuation of the last.
        finger->Press(from).Wait(1).Move(from + c.drag).Wait(2);
        Frames(4);
        EXPECT_TRUE(hud->IsSteering());
        // The window counts y downward and the HUD counts it upward, so y changes sign: a drag of
        // (0, 300) becomes the direction (0, -300), and (-200, -200) becomes (-200, 200).
        const glm::vec3 screenDir(c.drag.x, -c.drag.y, 0);  // reference pixels, +y up
        EXPECT_NEAR(ship->endAngle.y, UI_Config::GetAngle_360(glm::normalize(screenDir), glm::vec3(0, 1, 0)), 0.5f)
            << "the gunship turns to the stick";
        finger->Release(from + c.drag).Wait(1);
        Frames(3);
    }
    EXPECT_EQ(MM_Player::instance->Object().Position(), commanderAt) << "the commander stays put";
    EXPECT_NE(MM_Player::instance->state, SoldierState::Move);
}

}  // namespace

namespace {

// A button that has nothing to deliver (no action handed to it yet) must not take payment.
TEST_F(OfferTest, AButtonWithoutAnActionTakesNeitherAdGoldNorAVideo) {
    MM_GameManager* gm = MM_GameManager::instance;
    for (int i = 0; i < 6; ++i) gm->OnCreateFallGold(1, glm::vec3(10.0f, 0, -12.0f + static_cast<float>(i)));
    ASSERT_TRUE(RunUntil([&] { return Shown(PickUpObj()); }, 2));
    // A balance of 1 tries the ad-gold payment and 0 tries the video, so both ways to pay are
    // covered.
    for (int balance : {1, 0}) {
        SCOPED_TRACE(balance);
        UserData::SetGold(GoldType::ADsGold, balance);
        Frames(2);
        // Cleared after the frames have run and right before the tap, so that the press itself
        // finds no action.
        PickUpBtn()->clickAction = nullptr;
        Tap(*PickUpObj());
        EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), balance);
        EXPECT_EQ(Shows(), 0);
    }
}

}  // namespace

namespace {

// The plain handlers a control may be bound to: free while ready, else a video for the placement.
TEST_F(OfferTest, ThePlainHandlersFireWhenReadyElseAskForTheirVideo) {
    struct Case {
        const char* name;
        float savedCoolTime;
        bool videoAsked;
    };
    // 3600 s is past the cool-down and 50 s lies within it, which picks the free use and the video
    // in turn.
    for (const Case& c : {Case{"ready", 3600, false}, Case{"cooling", 50, true}}) {
        SCOPED_TRACE(c.name);
        UserData::SetCoolTime("Nbomb", c.savedCoolTime);
        MM_Nbomb::instance->SetAddCoolTime(0);
        const int before = Shows();
        // Calls the handler directly, so the look of the button and its pauses play no part.
        hud->OnClick_Nbomb_Btn();
        EXPECT_EQ(Shows() > before, c.videoAsked);
        if (c.videoAsked) {
            EXPECT_GT(UserData::GetCoolTime("Nbomb"), 49.0f) << "nothing before the grant";
            EXPECT_EQ(EventValues("Show_Advert", "Advert").back(), "Nbomb");
            WatchVideo();
            Seconds(0.6);
        }
        // Both cases end here with the strike fired; only the way there differs.
        EXPECT_LT(UserData::GetCoolTime("Nbomb"), 1.0f) << "fired";
        ads->Emit(ads->Last(AdFormat::Rewarded), AdEventKind::Loaded);
        // Outlasts the 5 s strike, so the next case does not begin while one is under way.
        Seconds(6);
    }
}

// With the gunship bought, its button offers the free sortie, hides during it and the stick
// flies the ship meanwhile.
class GunshipOfferTest : public OfferTest {
protected:
    void Configure() override {
        // This save entry is what makes the gunship count as bought; it has to be set before the
        // base Configure copies it.
        extraSave = {SavedInt("UnlockLevel_SupportWeapon", 1)};
        OfferTest::Configure();
    }
};

// Goes through the sortie in order: tap, HUD switched to flight mode, ship airborne. The stick is
// tried only after the last of these, since the ship reports itself steerable later than the
// sortie starts.
TEST_F(GunshipOfferTest, TheFreeSortieStartsFlightModeAndHidesTheButton) {
    MM_SupportWeapon* ship = MM_SupportWeapon::instance;
    ASSERT_NE(ship, nullptr);
    SceneObject* btnObj = hud->m_SupportWeapon_Btn_Obj.Get();
    ASSERT_TRUE(RunUntil([&] { return Shown(btnObj); }, 3)) << "a bought gunship has its button";
    auto* btn = btnObj->Get<UI_BtnShowTime>();
    EXPECT_TRUE(Shown(btn->m_Cool_Obj));
    EXPECT_EQ(btn->clickType, UI_BtnShowTime::Free);

    Tap(*btnObj);
    ASSERT_TRUE(ship->isGoAttack) << "the sortie starts";
    Frames(2);
    EXPECT_FALSE(Shown(btnObj)) << "hidden during the sortie";
    ASSERT_TRUE(RunUntil([&] { return hud->moveType == 1; }, 10)) << "the ship takes the stick";
    EXPECT_FALSE(MM_Player::instance->Object().ActiveSelf()) << "the commander is hidden in flight";
    ASSERT_TRUE(RunUntil([&] { return ship->MoveType() == 1; }, 15)) << "airborne and steerable";

    // The stick flies the ship while the finger is down, and only then.
    const glm::vec2 from(540, 1300);
    finger->Press(from).Wait(1).Move(from + glm::vec2(300, 0)).Wait(2);
    Frames(4);
    EXPECT_TRUE(ship->IsMove());
    EXPECT_NEAR(ship->endAngle.y, UI_Config::GetAngle_360(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)), 0.5f);
    finger->Release(from + glm::vec2(300, 0)).Wait(1);
    Frames(3);
    EXPECT_FALSE(ship->IsMove()) << "a lifted finger stops the ship";

    // There is no release this time. The long wait keeps the finger down, so the ship is still
    // moving when the pause callback comes.
    finger->Press(from).Wait(1).Move(from + glm::vec2(0, -300)).Wait(30);
    Frames(4);
    ASSERT_TRUE(ship->IsMove());
    // The release never reaches the HUD in this situation, so the callback itself must stop the
    // ship and hide the stick.
    hud->OnApplicationPause(false);  // back from the background with the finger gone
    EXPECT_FALSE(ship->IsMove());
    EXPECT_FALSE(hud->m_MoveUI_Obj->ActiveSelf());
    Frames(40);
}

}  // namespace
