/*
 * Plays the running game to check how cooling strikes and gold are bought, with ad gold or with a
 * rewarded video. Configure prepares the save, SetUp waits until both strikes are cooling and a
 * video is loaded, and the tests then open a shop page and tap its buttons. The scripted ad
 * service does nothing by itself: ReadyVideo answers its loads and FinishVideo plays the last
 * shown video to its end. Purchases are judged by the strikes' isGoAttack, the saved balances and
 * the placement sent with the ad events.
 */
#include <set>
#include <string>
#include <vector>

#include "data/GoldType.h"
#include "data/UserData.h"
#include "platform/services/ScriptedAds.h"
#include "platform/ui/UiText.h"
#include "services/GameAdvert.h"
#include "strikes/MM_Nbomb.h"
#include "strikes/MM_SupportWeapon.h"
#include "support/GameWorld.h"
#include "ui/UIManager.h"
#include "ui/UI_GoldShop.h"
#include "ui/UI_GoldShop_Item.h"
#include "ui/UI_Main.h"
#include "ui/UI_Shop.h"
#include "ui/UI_Top.h"
#include "units/MM_Player.h"

namespace {

using platform::AdEventKind;
using platform::AdId;

// A null from GetUi counts as not showing, so this can be polled before the panel exists.
bool Showing(UIID id) {
    platform::SceneObject* obj = UIManager::GetUi(id);
    return obj && obj->ActiveInHierarchy();
}

// The real game at level 1 with the gunship bought, both strikes cooling down, and the
// scripted ad service answering every load.
class ShopTest : public GameWorld {
protected:
    void Configure() override {
        // A cool-down of 0 s elapsed: both strikes have just been used.
        auto justUsed = [](const std::string& name) {
            return platform::PrefsEntry{"CoolTime_" + name, platform::PrefsType::Float, 0, 0.0f};
        };
        // This assignment replaces the whole save, so it must precede the push_backs below or
        // their entries would be lost.
        options.save = AtLevel(17, 7);  // both strikes are offered
        for (auto e : {SavedInt("IsStartGame", 1), SavedInt("UnlockLevel_SupportWeapon", 1), justUsed("Nbomb"),
                       justUsed("SupportWeapon")})
            options.save.push_back(e);
    }
    void SetUp() override {
        GameWorld::SetUp();
        WaitForPlay();
    }
    // The instances are waited for first because the checks below dereference them. Both strikes
    // must be unlocked and cooling, since the shop pages sell a way past the cool-down. Ad
    // initialization is completed only then, and ReadyVideo needs it done before loads can be
    // answered.
    void WaitForPlay() {
        answered.clear();
        ASSERT_TRUE(RunUntil(
            [] { return Showing(UIID::UI_Main) && MM_Nbomb::instance && MM_SupportWeapon::instance; }, 30))
            << "the level is playing with both strikes";
        ASSERT_TRUE(MM_Nbomb::instance->isUnlock && MM_SupportWeapon::instance->isUnlock);
        ASSERT_TRUE(MM_Nbomb::instance->isCooling && MM_SupportWeapon::instance->isCooling);
        ScriptedAdsService()->CompleteInitialize();
        Frames(2);
        ReadyVideo();
    }

    // Answers the ad service's loads until a video is ready to show.
    void ReadyVideo() {
        platform::ScriptedAds* ads = ScriptedAdsService();
        // The condition also does the work: each poll first asks whether a video is ready, and
        // otherwise answers outstanding loads and returns false, so success is seen on a later
        // poll. If a video is ready already, nothing is emitted.
        ASSERT_TRUE(RunUntil(
            [&] {
                if (GameAdvert::instance->IsLookAD()) return true;
                for (AdId id : ads->Created(platform::AdFormat::Rewarded))
                    if (auto ad = ads->Rewarded(id); ad && !ad->IsLoaded() && !answered.count(id)) {
                        // Remembering the id keeps one ad from receiving Loaded twice while the
                        // game has yet to react to it.
                        answered.insert(id);
                        ads->Emit(id, AdEventKind::Loaded);
                    }
                return false;
            },
            90))
            << "a rewarded video loads";
    }
    // A running total for the world, so a test that shows several videos compares it with a count
    // taken beforehand.
    int Shows() { return ScriptedAdsService()->Count(platform::AdCallKind::Show); }
    // Plays the video last shown to its close, with or without the reward, and waits out the grant.
    void FinishVideo(bool rewarded) {
        // The call log keeps earlier shows too, so the loop runs to its end and the last Show
        // wins; 0 stands for none found. The reward is emitted between Opening and Closed, so when
        // the video closes the game already knows whether it was earned.
        platform::ScriptedAds* ads = ScriptedAdsService();
        AdId shown = 0;
        for (const platform::AdCall& c : ads->Calls())
            if (c.kind == platform::AdCallKind::Show) shown = c.ad;
        ASSERT_NE(shown, 0u) << "a video was shown";
        ads->Emit(shown, AdEventKind::Opening);
        if (rewarded) ads->EmitReward(shown);
        ads->Emit(shown, AdEventKind::Closed);
        Seconds(1.5);
    }

    // The placement of the latest ads event of this name, or "" when none was sent.
    std::string Last(const std::string& event) {
        const std::vector<std::string> values = EventValues(event, "Advert");
        return values.empty() ? std::string() : values.back();
    }

    // Init selects the page and must follow OpenUI, which supplies the panel. Set the balance
    // before calling this, because the page chooses between the ad-gold and video buttons as it is
    // set up. Returns null if the panel or its component is missing.
    UI_Shop* OpenShop(int type) {
        platform::SceneObject* obj = UIManager::OpenUI(UIID::UI_Shop, UIID::UI_None);
        UI_Shop* shop = obj ? obj->Get<UI_Shop>() : nullptr;
        if (shop) shop->Init(type);
        Frames(2);
        return shop;
    }
    // Type 2 is the gunship and any other value the nuclear strike, the same split the shop pages
    // use.
    static bool Started(int type) {
        return type == 2 ? MM_SupportWeapon::instance->isGoAttack : MM_Nbomb::instance->isGoAttack;
    }

    std::set<AdId> answered;
};

// Pairs a shop page type with the placement name its ad events carry; the name also labels the
// trace.
struct Page {
    int type;
    const char* placement;
};
const Page kPages[] = {{1, "Nbomb"}, {2, "SupportWeapon"}};

TEST_F(ShopTest, StandingInACoolingStrikesLaunchAreaOpensItsPage) {
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.placement);
        platform::SceneObject* area =
            (page.type == 2 ? MM_SupportWeapon::instance->m_Collider_Obj : MM_Nbomb::instance->m_Collider_Obj)
                .Get();
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(area->ActiveInHierarchy());
        // Placing the player straight into the area skips the walk, so the short wait that follows
        // measures just the shop opening.
        MM_Player::instance->Object().SetPosition(area->Position());
        ASSERT_TRUE(RunUntil([] { return Showing(UIID::UI_Shop); }, 2))
            << "the shop opens in the launch area";
        EXPECT_EQ(UI_Shop::instance->m_UI_Obj_1->ActiveInHierarchy(), page.type == 1);
        EXPECT_EQ(UI_Shop::instance->m_UI_Obj_2->ActiveInHierarchy(), page.type == 2);
        Tap(*(page.type == 2 ? UI_Shop::instance->m_Close_Btn_Obj_2 : UI_Shop::instance->m_Close_Btn_Obj_1));
        EXPECT_FALSE(Showing(UIID::UI_Shop));
        // The player is still standing in the area, so this second gives the launch area time to
        // offer the shop again if it were going to.
        Seconds(1);
        EXPECT_FALSE(Showing(UIID::UI_Shop)) << "not offered again during the same stay";
        // Leaving ends the stay before the next page is tried, and the half second lets the game
        // notice the move.
        MM_Player::instance->Object().SetPosition(glm::vec3(0, 0, -2));
        Seconds(0.5);
    }
}

TEST_F(ShopTest, EachPageOffersAdGoldWhenTheBalanceCoversThePriceElseAVideo) {
    struct Case {
        const char* name;
        int type, balance;
        bool page2, gold;
    };
    // The nuclear rows pin its price to 1: a balance of 0 does not cover it and a balance of 1
    // does. Type 5 shows that an unknown type falls back to the first page.
    const Case cases[] = {
        {"nuclear, no ad gold", 1, 0, false, false},
        {"nuclear, exactly the price", 1, 1, false, true},
        {"gunship, no ad gold", 2, 0, true, false},
        {"gunship, more than the price", 2, 7, true, true},
        {"any other type is the nuclear page", 5, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetGold writes an absolute balance, so no row inherits gold from the one before.
        UserData::SetGold(GoldType::ADsGold, c.balance);
        UI_Shop* shop = OpenShop(c.type);
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->m_UI_Obj_1->ActiveInHierarchy(), !c.page2);
        EXPECT_EQ(shop->m_UI_Obj_2->ActiveInHierarchy(), c.page2);
        platform::SceneObject* video = (c.page2 ? shop->m_ADsBuy_Btn_Obj_2 : shop->m_ADsBuy_Btn_Obj_1).Get();
        platform::SceneObject* gold = (c.page2 ? shop->m_ADsGold_Btn_Obj_2 : shop->m_ADsGold_Btn_Obj_1).Get();
        EXPECT_EQ(video->ActiveInHierarchy(), !c.gold);
        EXPECT_EQ(gold->ActiveInHierarchy(), c.gold);
        if (c.gold) {
            const int price = c.page2 ? shop->buyPrice_2 : shop->buyPrice_1;
            EXPECT_EQ((c.page2 ? shop->m_GoldNum_Text_2 : shop->m_GoldNum_Text_1)->text,
                      std::to_string(price));
        }
        // Closing here makes the next row open its page afresh.
        UIManager::CloseUIByID(UIID::UI_Shop);
    }
}

TEST_F(ShopTest, PayingAdGoldSpendsExactlyThePriceAndStartsTheStrikeAtOnce) {
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.placement);
        UserData::SetGold(GoldType::ADsGold, 5);
        UI_Shop* shop = OpenShop(page.type);
        // The price is read from the panel instead of being written here, so the expected balance
        // of 5 minus the price follows the panel's data.
        const int price = page.type == 2 ? shop->buyPrice_2 : shop->buyPrice_1;
        ASSERT_FALSE(Started(page.type));
        Tap(*(page.type == 2 ? shop->m_ADsGold_Btn_Obj_2 : shop->m_ADsGold_Btn_Obj_1));
        EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), 5 - price);
        EXPECT_TRUE(Started(page.type));
        EXPECT_FALSE(Showing(UIID::UI_Shop)) << "a delivery closes the shop";
        EXPECT_EQ(UI_Top::instance->m_ADsGoldNum_Text->text, std::to_string(5 - price))
            << "the counter shows what is left";
        EXPECT_EQ(Shows(), 0) << "no video for an ad-gold purchase";
    }
    if (UI_Main::instance->moveType == 1) UI_Main::instance->SetMoveType(0);
}

TEST_F(ShopTest, AShortBalanceBuysNothingEvenThroughAStaleButton) {
    UserData::SetGold(GoldType::ADsGold, 1);
    UI_Shop* shop = OpenShop(1);
    // The page opened with balance 1 against price 1, so the ad-gold button is up. Raising the
    // price afterwards lets the tap reach the purchase with 1 against 2, which shows that the
    // balance is checked again at that point and not just when the page is drawn.
    shop->buyPrice_1 = 2;  // the price went up while the page showed the ad-gold offer
    Tap(*shop->m_ADsGold_Btn_Obj_1);
    EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), 1);
    EXPECT_FALSE(Started(1));
    EXPECT_TRUE(Showing(UIID::UI_Shop));
}

// For each page the same shop is used twice: first a video closed without its reward, which must
// leave the shop open, then a rewarded one, which must start the strike and close it.
TEST_F(ShopTest, AVideoPurchaseDeliversOnlyOnceTheRewardIsEarned) {
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.placement);
        // An empty balance makes the page offer the video button instead of the ad-gold one.
        UserData::SetGold(GoldType::ADsGold, 0);
        ReadyVideo();
        UI_Shop* shop = OpenShop(page.type);
        platform::SceneObject* video =
            (page.type == 2 ? shop->m_ADsBuy_Btn_Obj_2 : shop->m_ADsBuy_Btn_Obj_1).Get();
        // For the second page this total already includes the videos shown for the first.
        const int showsBefore = Shows();

        Tap(*video);
        EXPECT_EQ(Shows(), showsBefore + 1) << "one tap, one video";
        EXPECT_EQ(Last("Show_Advert"), page.placement);
        EXPECT_FALSE(Started(page.type)) << "nothing before the video ends";
        FinishVideo(false);
        EXPECT_FALSE(Started(page.type)) << "a video closed early pays nothing";
        EXPECT_TRUE(Showing(UIID::UI_Shop));

        // The first video has been used up, so another must load before the button can show one.
        ReadyVideo();
        Tap(*video);
        FinishVideo(true);
        EXPECT_TRUE(Started(page.type));
        EXPECT_FALSE(Showing(UIID::UI_Shop));
        EXPECT_EQ(Last("Advert_Reward"), page.placement);
        EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), 0) << "a video purchase costs no ad gold";
    }
    if (UI_Main::instance->moveType == 1) UI_Main::instance->SetMoveType(0);
}

TEST_F(ShopTest, EachGoldPackGrantsExactlyWhatItShowsAndTheShopStaysOpen) {
    Tap(*UI_Top::instance->m_AddADsGold_Btn_Obj);
    ASSERT_TRUE(Showing(UIID::UI_GoldShop)) << "the top bar's button opens the gold shop";
    UI_GoldShop* shop = UI_GoldShop::instance;
    ASSERT_NE(shop, nullptr);
    const int packs = shop->m_GoldList_Tra->ChildCount();
    // Without this an empty list would skip the loop and the pack checks would pass without
    // testing a pack.
    ASSERT_GT(packs, 0);
    for (int i = 0; i < packs; ++i) {
        UI_GoldShop_Item* pack = shop->m_GoldList_Tra->Child(i)->Get<UI_GoldShop_Item>();
        ASSERT_NE(pack, nullptr);
        const std::string placement = "GoldItem_" + std::to_string(i) + "_" + GoldTypeName(pack->goldType);
        SCOPED_TRACE(placement);
        // The label is the expected grant, so what the player reads and what is paid cannot drift
        // apart. std::stoi throws if the text does not start with a number.
        const int shown = std::stoi(pack->m_GoldNum_Text->text);
        // The carried kinds are the commander's saved counts; ad gold is the name-form balance.
        auto balance = [&] {
            return pack->goldType == GoldType::ADsGold ? UserData::GetGold(GoldType::ADsGold)
                                                       : UserData::GetGold(static_cast<int>(pack->goldType));
        };
        // The second round proves that a pack can be bought again while the shop stays open. The
        // balance is read anew each round, so a grant of the wrong size cannot hide in the total.
        for (int round = 0; round < 2; ++round) {
            const int before = balance();
            ReadyVideo();
            Tap(*pack->m_ADsBuy_Btn_Obj);
            EXPECT_EQ(Last("Show_Advert"), placement);
            FinishVideo(true);
            EXPECT_EQ(balance(), before + shown);
            EXPECT_TRUE(Showing(UIID::UI_GoldShop)) << "the gold shop stays open across grants";
        }
        // Just ad gold appears on the top bar, so the counter is compared for that kind alone.
        if (pack->goldType == GoldType::ADsGold) {
            EXPECT_EQ(UI_Top::instance->m_ADsGoldNum_Text->text, std::to_string(balance()));
        }
    }
    const int before = UserData::GetGold(GoldType::ADsGold);
    ReadyVideo();
    UI_GoldShop_Item* first = shop->m_GoldList_Tra->Child(0)->Get<UI_GoldShop_Item>();
    Tap(*first->m_ADsBuy_Btn_Obj);
    FinishVideo(false);
    EXPECT_EQ(UserData::GetGold(GoldType::ADsGold), before) << "a video closed early pays nothing";

    Tap(*shop->m_Close_Btn_Obj);
    EXPECT_FALSE(Showing(UIID::UI_GoldShop));
}

}  // namespace
