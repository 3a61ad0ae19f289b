/*
 * Checks the ad-gold counter in the top bar and the button beside it that opens the gold shop. The
 * tests open the HUD, which brings the top bar along, and compare the label's text with what was
 * saved in UserData. The label changes only on a refresh, so the order of saving, refreshing and
 * reading matters here.
 */
#include <string>

#include "PanelWorld.h"
#include "data/GoldType.h"
#include "data/UserData.h"
#include "platform/ui/UiText.h"
#include "ui/UI_Main.h"
#include "ui/UI_Top.h"

namespace {

bool Showing(UIID id) {
    platform::SceneObject* obj = UIManager::GetUi(id);
    return obj && obj->ActiveInHierarchy();
}

// The real panel templates.
class TopBarTest : public PanelWorld {
protected:
    void Start() {
        Boot();
        MakePanelRoot()->SetEnabled(false);  // no start-up loading: each test opens what it needs
    }
    UI_Top* Top() { return UIManager::GetPanel<UI_Top>(UIID::UI_Top); }
    // Reads the label, not the saved balance, so a test can see the two disagree.
    std::string Shown() { return Top()->m_ADsGoldNum_Text->text; }
};

TEST_F(TopBarTest, TheHudBringsTheTopBarWithTheSavedAdGoldAndLeavesItUpWhenItCloses) {
    Start();
    UserData::SetGold(GoldType::ADsGold, 37);
    // If the bar read this key, the counter would show 5 instead of 37.
    UserData::SetGold(3, 5);  // the number form is another key: not the ad-gold balance
    UIManager::OpenUI(UIID::UI_Main, UIID::UI_None);
    ASSERT_TRUE(Showing(UIID::UI_Top)) << "the HUD names the top bar as its companion";
    EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Top);
    EXPECT_EQ(Shown(), "37");
    platform::SceneObject* hud = UIManager::GetUi(UIID::UI_Main);
    EXPECT_GT(Top()->Object().SiblingIndex(), hud->SiblingIndex()) << "drawn over the HUD";
    EXPECT_EQ(UI_Top::instance, Top());

    UserData::AddGold(GoldType::ADsGold, 5);
    EXPECT_EQ(Shown(), "37") << "the counter follows refreshes, not the store";
    // The store holds 37 + 5 = 42 by now; this refresh brings the label level with it.
    Top()->OnShow_ADsGold();
    EXPECT_EQ(Shown(), "42");

    UIManager::CloseUIByID(UIID::UI_Main);
    EXPECT_TRUE(Showing(UIID::UI_Top)) << "closing the HUD does not close its companion";
    // Spent while the HUD is closed: 42 - 40 leaves 2, which the label can show only if reopening
    // refreshes it.
    UserData::SubGold(GoldType::ADsGold, 40);
    UIManager::OpenUI(UIID::UI_Main, UIID::UI_None);
    EXPECT_EQ(Shown(), "2") << "every open refreshes the counter";
}

TEST_F(TopBarTest, TheAddButtonOpensTheGoldShopWithTheTopBarStillOnTop) {
    Start();
    UserData::SetGold(GoldType::ADsGold, 12);
    UIManager::OpenUI(UIID::UI_Main, UIID::UI_None);
    Frames(1);
    platform::SceneObject* add = Top()->m_AddADsGold_Btn_Obj.Get();
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->ActiveInHierarchy());
    Tap(*add);
    ASSERT_TRUE(Showing(UIID::UI_GoldShop));
    EXPECT_FALSE(UI_Main::instance->IsSteering()) << "the tap on the button did not steer";
    // The shop's companion is the top bar: the balance stays readable over the shop's shade.
    platform::SceneObject* shop = UIManager::GetUi(UIID::UI_GoldShop);
    EXPECT_GT(Top()->Object().SiblingIndex(), shop->SiblingIndex());
    EXPECT_EQ(Shown(), "12");

    UIManager::CloseUIByID(UIID::UI_GoldShop);
    // The same button object is tapped again, as the top bar stays up when the shop closes.
    Tap(*add);
    EXPECT_TRUE(Showing(UIID::UI_GoldShop)) << "the button works again after the shop was closed";
}

}  // namespace
