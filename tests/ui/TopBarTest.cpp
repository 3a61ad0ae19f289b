#include <string>

#include "PanelWorld.h"
#include "data/GoldType.h"
#include "data/UserData.h"
#include "platform/ui/UiText.h"
#include "ui/UI_Main.h"
#include "ui/UI_Pause.h"
#include "ui/UI_Top.h"

namespace {

bool Showing(UIID id) {
    platform::SceneObject* obj = UIManager::GetUi(id);
    return obj && obj->ActiveInHierarchy();
}

// The real panel templates; `withGoldShop` places a stand-in gold shop under the root.
class TopBarTest : public PanelWorld {
protected:
    void Start(bool withGoldShop) {
        Boot();
        MakePanelRoot([&](platform::SceneObject& r) {
            if (!withGoldShop) return;
            goldShop = p->Scene().CreateObject("UI_GoldShop", &r);
            goldShop->Add<UI_Pause>();
        })->SetEnabled(false);  // no start-up loading: each test opens what it needs
    }
    UI_Top* Top() { return UIManager::GetPanel<UI_Top>(UIID::UI_Top); }
    std::string Shown() { return Top()->m_ADsGoldNum_Text->text; }

    platform::SceneObject* goldShop = nullptr;
};

TEST_F(TopBarTest, TheHudBringsTheTopBarWithTheSavedAdGoldAndLeavesItUpWhenItCloses) {
    Start(false);
    UserData::SetGold(GoldType::ADsGold, 37);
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
    Top()->OnShow_ADsGold();
    EXPECT_EQ(Shown(), "42");

    UIManager::CloseUIByID(UIID::UI_Main);
    EXPECT_TRUE(Showing(UIID::UI_Top)) << "closing the HUD does not close its companion";
    UserData::SubGold(GoldType::ADsGold, 40);
    UIManager::OpenUI(UIID::UI_Main, UIID::UI_None);
    EXPECT_EQ(Shown(), "2") << "every open refreshes the counter";
}

TEST_F(TopBarTest, TheAddButtonLeadsToTheGoldShopAndIsHiddenWhileThereIsNone) {
    struct Case {
        const char* name;
        bool withGoldShop;
    };
    for (const Case& c : {Case{"no gold shop", false}, Case{"gold shop", true}}) {
        SCOPED_TRACE(c.name);
        Start(c.withGoldShop);
        UIManager::OpenUI(UIID::UI_Main, UIID::UI_None);
        Frames(1);
        platform::SceneObject* add = Top()->m_AddADsGold_Btn_Obj.Get();
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->ActiveInHierarchy(), c.withGoldShop);
        if (!c.withGoldShop) {
            Top()->OnClick_ADsGold();  // a control bound to it anyway opens nothing
            EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Top);
            continue;
        }
        Tap(*add);
        EXPECT_TRUE(goldShop->ActiveInHierarchy());
        EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_GoldShop);
        EXPECT_FALSE(UI_Main::instance->IsSteering()) << "the tap on the button did not steer";
    }
}

}  // namespace
