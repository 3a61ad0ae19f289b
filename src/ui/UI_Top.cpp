#include "ui/UI_Top.h"

#include <string>

#include "data/GoldType.h"
#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "ui/UIManager.h"
#include "ui/UI_Rate.h"

void UI_Top::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("m_ADsGold_Obj", &UI_Top::m_ADsGold_Obj);
    f.Add("m_ADsGold_Img", &UI_Top::m_ADsGold_Img);
    f.Add("m_ADsGoldNum_Text", &UI_Top::m_ADsGoldNum_Text);
    f.Add("m_AddADsGold_Btn_Obj", &UI_Top::m_AddADsGold_Btn_Obj);
}

void UI_Top::Awake() {
    instance = this;
    if (m_AddADsGold_Btn_Obj)
        if (auto* button = m_AddADsGold_Btn_Obj->Get<platform::UiButton>())
            button->AddListener([this] { OnClick_ADsGold(); });
}

void UI_Top::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UI_Top::OpenPanel() {
    OnShow_ADsGold();
    // The HUD opens the rate prompt before its top bar: the prompt must stay on top, or the
    // bar's shop button could be tapped through the prompt's shade.
    if (UI_Rate* rate = UI_Rate::instance;
        rate && rate->Object().ActiveInHierarchy() && rate->Object().Parent() == Object().Parent())
        Object().SetSiblingIndex(rate->Object().SiblingIndex());
    UIParent::OpenPanel();
}

void UI_Top::Init() { OnShow_ADsGold(); }

void UI_Top::OnShow_ADsGold() {
    if (MM_GameManager* gm = MM_GameManager::instance) {
        gm->OnShowGold(static_cast<int>(GoldType::ADsGold), m_ADsGold_Img.Get(), m_ADsGoldNum_Text.Get());
        return;
    }
    // Before the game manager exists (a panel opened on its own) the balance still shows.
    if (m_ADsGoldNum_Text) m_ADsGoldNum_Text->text = std::to_string(UserData::GetGold(GoldType::ADsGold));
}

void UI_Top::OnClick_ADsGold() { UIManager::OpenUI(UIID::UI_GoldShop, UIID::UI_None); }
