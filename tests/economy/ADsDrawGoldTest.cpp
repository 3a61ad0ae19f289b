// The ad-gold pile in the real base: bought by standing on it, with ad gold or a rewarded
// video, handed over piece by piece, then hidden for a minute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/UserData.h"
#include "economy/MM_ADsDrawGold.h"
#include "game/MM_GameManager.h"
#include "platform/services/ScriptedAds.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "services/GameAdvert.h"
#include "support/GameWorld.h"
#include "ui/UI_Main.h"
#include "units/MM_Player.h"

namespace {

using platform::AdCallKind;
using platform::AdEventKind;
using platform::AdFormat;

// Tests call Play first: it fills in ads and pile, which stay null until then, and the helpers
// that load a video or move the commander on and off the pile dereference them.
class ADsDrawGoldTest : public GameWorld {
protected:
    void SetUp() override {}  // each test boots its own save

    // The ad gold is written into the save ahead of Boot, so the pile meets it at start-up like a
    // real player's balance. Play returns once the pile is on offer.
    void Play(int adsGold) {
        options.save = AtLevel(5);  // the first level that offers the pile
        for (auto e : {SavedInt("IsStartGame", 1), SavedInt("Gold_ADsGold", adsGold)}) options.save.push_back(e);
        Boot();
        ads = ScriptedAdsService();
        Frames(1);
        ads->CompleteInitialize();
        ASSERT_TRUE(RunUntil(
            [] {
                MM_GameManager* gm = MM_GameManager::instance;
                return gm && gm->m_Player_Obj && gm->gameState == GameState::Playing && UI_Main::instance &&
                       UI_Main::instance->Object().ActiveInHierarchy();
            },
            20));
        pile = Find<MM_ADsDrawGold>(true);
        ASSERT_NE(pile, nullptr);
        // State 1 is the pile on offer and state 0 the hidden pile after the hand-over.
        ASSERT_TRUE(RunUntil([&] { return pile->GetState() == 1; }, 5)) << "offered once the game has started";
    }
    MM_Player* Commander() { return MM_Player::instance; }
    glm::vec3 PilePos() { return pile->m_Collider_Obj->Position(); }
    // Places him on the collider object rather than on the pile's own origin, then gives the
    // contact two frames to register.
    void StandOnPile() {
        Commander()->Object().SetPosition(PilePos());
        Frames(2);
    }
    void StepOff() {
        Commander()->Object().SetPosition(PilePos() + glm::vec3(0, 0, 6));
        Frames(2);
    }
    // A null object counts as not shown, and so does an active one under a hidden parent.
    static bool Shown(const platform::SceneObject* o) { return o && o->ActiveInHierarchy(); }
    // Answers the latest rewarded request, so one must already have been made. Keep the returned
    // id: once the game requests another video, Last no longer points at this one.
    platform::AdId LoadVideo() {
        const platform::AdId id = ads->Last(AdFormat::Rewarded);
        ads->Emit(id, AdEventKind::Loaded);
        Frames(1);
        return id;
    }
    int PilePieces() { return static_cast<int>(pile->goldList.size()); }

    platform::ScriptedAds* ads = nullptr;
    MM_ADsDrawGold* pile = nullptr;
};

// byVideo is the expected outcome, not an input: Play receives adsGold alone, and the pile itself
// has to choose the way of paying.
struct PayCase {
    const char* name;
    int adsGold;
    bool byVideo;
};

class ADsDrawGoldPay : public ADsDrawGoldTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(ADsDrawGoldPay, StandingStillTwoSecondsBuysThePileWhichThenFliesIntoTheBackpack) {
    const PayCase& c = GetParam();
    Play(c.adsGold);
    // A video is ready in both cases, so the ad-gold case also proves that ad gold is preferred to
    // an available video.
    const platform::AdId video = LoadVideo();
    ASSERT_TRUE(GameAdvert::instance->IsLookAD());

    // The pile shows how it will be paid for.
    EXPECT_EQ(Shown(pile->m_ADsDraw_Obj.Get()), c.byVideo) << c.name;
    EXPECT_EQ(Shown(pile->m_Gold_Obj.Get()), !c.byVideo) << c.name;
    if (!c.byVideo) {
        EXPECT_EQ(pile->m_Num_Text->text, "1");
        EXPECT_EQ(pile->m_Gold_Img->sprite.name, "ADsGold") << "the price carries the ad-gold icon";
    }
    EXPECT_EQ(PilePieces(), pile->goldNum);
    EXPECT_TRUE(Shown(pile->m_Gold_Tra.Get()));

    const int gold1Before = UserData::GetGold(1);
    StandOnPile();
    // 1.8 s and the later 0.3 s make 2.1 s, which brackets the two-second countdown from both
    // sides. The frames run by StandOnPile count too, hence the tolerance of 0.1 on the slider.
    Seconds(1.8);
    EXPECT_TRUE(pile->IsLook()) << c.name;
    EXPECT_TRUE(Shown(&pile->m_ADs_Slider->Object()));
    EXPECT_NEAR(pile->m_ADs_Slider->Value(), 1.8, 0.1);
    EXPECT_EQ(ads->Count(AdCallKind::Show), 0) << "nothing bought before two seconds";
    Seconds(0.3);

    if (c.byVideo) {
        EXPECT_EQ(ads->Count(AdCallKind::Show, video), 1) << c.name;
        EXPECT_EQ(EventValues("Show_Advert", "Advert"), std::vector<std::string>{"DrawGold"});
        EXPECT_EQ(pile->GetState(), 1) << "not bought until the reward";
        // A second video ready and the player still standing there through a long video: the
        // pile must not ask for another one, whose reward it could not use.
        ASSERT_TRUE(RunUntil([&] { return ads->Last(AdFormat::Rewarded) != video; }, 3));
        LoadVideo();
        ads->Emit(video, AdEventKind::Opening);
        // Game time runs at a tenth here. The 1.7 s and the 0.6 s after closing add up to 2.3 s,
        // enough for a countdown left running by mistake to end and ask for the second video.
        Seconds(17);  // 1.7 s of game time under the video
        ads->EmitSequence(video, {AdEventKind::EarnedReward, AdEventKind::Closed});
        Frames(1);
        Seconds(0.6);
        EXPECT_EQ(ads->Count(AdCallKind::Show), 1) << "one video at a time";
        EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), c.adsGold) << "a video costs no ad gold";
    } else {
        EXPECT_EQ(ads->Count(AdCallKind::Show), 0) << "paid in ad gold, no video";
        EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), c.adsGold - 1);
    }
    EXPECT_TRUE(pile->IsCanDraw()) << c.name;
    EXPECT_FALSE(Shown(&pile->m_ADs_Slider->Object()));

    // Handed over one piece every 0.1 s while he stands on it.
    ASSERT_TRUE(RunUntil([&] { return pile->GetState() == 0; }, 5)) << c.name;
    EXPECT_EQ(UserData::GetGold(1), gold1Before + pile->goldNum) << c.name;
    EXPECT_FALSE(Shown(pile->m_Collider_Obj.Get()));
    EXPECT_FALSE(Shown(pile->m_Gold_Tra.Get()));

    // Hidden for a minute, then offered again in full.
    StepOff();
    // 55 s and then 6 s make 61 s, one check on each side of the minute. He has stepped off first,
    // so no new countdown starts when the pile returns.
    Seconds(55);
    EXPECT_EQ(pile->GetState(), 0);
    Seconds(6);
    EXPECT_EQ(pile->GetState(), 1);
    EXPECT_TRUE(Shown(pile->m_Collider_Obj.Get()));
    EXPECT_EQ(PilePieces(), pile->goldNum);
}

INSTANTIATE_TEST_SUITE_P(Pay, ADsDrawGoldPay,
                         ::testing::Values(PayCase{"with_ad_gold", 1, false}, PayCase{"with_a_video", 0, true}),
                         [](const ::testing::TestParamInfo<PayCase>& info) { return std::string(info.param.name); });

TEST_F(ADsDrawGoldTest, SteppingOffCancelsTheCountdownAndStandingAgainStartsItFromZero) {
    Play(1);
    StandOnPile();
    Seconds(1.5);
    StepOff();
    EXPECT_FALSE(pile->IsLook());
    EXPECT_FALSE(Shown(&pile->m_ADs_Slider->Object()));
    // With the 1.5 s already stood this makes 2.5 s, so a countdown that kept running without him
    // would have bought the pile by now.
    Seconds(1);
    EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), 1) << "nothing bought behind his back";

    StandOnPile();
    // Resuming from the earlier 1.5 s would reach two seconds after another 0.5 s. Still having
    // the ad gold after 1.5 s shows the restart from zero; 0.6 s more gives 2.1 s and the
    // purchase.
    Seconds(1.5);
    EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), 1) << "the countdown began again";
    Seconds(0.6);
    EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), 0);
    EXPECT_TRUE(pile->IsCanDraw());

    // Bought but walked away: the pieces wait for him.
    StepOff();
    // Counted after he has left, because pieces already fly off while he stands there.
    const int pieces = PilePieces();
    Seconds(1);
    EXPECT_EQ(PilePieces(), pieces);
    StandOnPile();
    ASSERT_TRUE(RunUntil([&] { return pile->GetState() == 0; }, 5));
}

TEST_F(ADsDrawGoldTest, AVideoWithoutRewardOrWithNoneLoadedBuysNothingAndTheOfferStays) {
    Play(0);
    // No video loaded yet: the request is dropped and the pile stays on offer.
    StandOnPile();
    Seconds(2.2);
    EXPECT_EQ(ads->Count(AdCallKind::Show), 0);
    EXPECT_EQ(pile->GetState(), 1);
    EXPECT_TRUE(pile->IsLook()) << "a new countdown starts while he stands there";

    const platform::AdId video = LoadVideo();
    // The countdown that began after the dropped request is still running; the video is shown when
    // it ends, without him stepping off and on again.
    ASSERT_TRUE(RunUntil([&] { return ads->Count(AdCallKind::Show, video) == 1; }, 3));
    ads->EmitSequence(video, {AdEventKind::Opening, AdEventKind::Closed});
    Frames(1);
    Seconds(1);
    EXPECT_EQ(pile->GetState(), 1) << "closed early: not bought";
    EXPECT_FALSE(pile->IsCanDraw());
}

TEST_F(ADsDrawGoldTest, ARewardArrivingAfterTheLevelMovedOnBuysNothing) {
    Play(0);
    const platform::AdId video = LoadVideo();
    StandOnPile();
    ASSERT_TRUE(RunUntil([&] { return ads->Count(AdCallKind::Show, video) == 1; }, 3));
    // The win reaches the pile before the reward does, and that order is the point of the test:
    // the reward callback finds an offer that has been withdrawn.
    pile->OnGame_Win();  // the level is won while the video plays
    ads->EmitSequence(video, {AdEventKind::Opening, AdEventKind::EarnedReward, AdEventKind::Closed});
    Frames(1);
    Seconds(1);
    EXPECT_EQ(EventValues("Advert_Reward", "Advert"), std::vector<std::string>{"DrawGold"}) << "the video was paid";
    EXPECT_FALSE(pile->IsCanDraw()) << "but a pile no longer on offer is not bought";
    EXPECT_NE(pile->GetState(), 2);
}

}  // namespace
