/*
 * Drives a two-page star prompt. OpenPanel runs Init, which resets the pages and the stars, before
 * the base class opens the panel. A tapped star reports its index through the static instance to
 * OnClickStarItem, which records the choice and reveals the confirm button. Confirming either
 * swaps to page 2 or goes on to OnClick_Evaluate_Btn, and the close handlers all end in Close.
 */
#include "ui/UI_Rate.h"

#include "data/StaticData.h"
#include "data/UserData.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "platform/services/PlatformApp.h"
#include "platform/ui/UiButton.h"
#include "services/StatisticData.h"
#include "ui/UIManager.h"
#include "ui/UI_Rate_Star_Item.h"

namespace {
void Show(const platform::Ref<platform::SceneObject>& obj, bool on) {
    if (obj) obj->SetActive(on);
}
}  // namespace

void UI_Rate::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("m_Panel_Obj_1", &UI_Rate::m_Panel_Obj_1);
    f.Add("m_Start_List_Tra", &UI_Rate::m_Start_List_Tra);
    f.Add("m_Confirm_Btn_Obj", &UI_Rate::m_Confirm_Btn_Obj);
    f.Add("m_Close_Btn_Obj_1", &UI_Rate::m_Close_Btn_Obj_1);
    f.Add("m_Panel_Obj_2", &UI_Rate::m_Panel_Obj_2);
    f.Add("m_Close_Btn_Obj_2", &UI_Rate::m_Close_Btn_Obj_2);
    f.Add("starNum", &UI_Rate::starNum);
    f.Add("isClick", &UI_Rate::isClick);
}

void UI_Rate::Awake() {
    instance = this;
    // Taking the handler as a member pointer lets the three buttons share one path. An empty slot,
    // or an object without a UiButton, is skipped.
    auto bind = [this](const platform::Ref<platform::SceneObject>& obj, void (UI_Rate::*handler)()) {
        if (!obj) return;
        if (auto* button = obj->Get<platform::UiButton>())
            button->AddListener(platform::OwnedBy(this, [this, handler] { (this->*handler)(); }));
    };
    bind(m_Close_Btn_Obj_1, &UI_Rate::OnClick_Close_Btn_1);
    bind(m_Close_Btn_Obj_2, &UI_Rate::OnClick_Close_Btn_2);
    bind(m_Confirm_Btn_Obj, &UI_Rate::OnClick_Confirm_Btn);
}

void UI_Rate::OnDestroy() {
    // Cleared only while it still points here, so a newer prompt that has already registered
    // itself keeps its place.
    if (instance == this) instance = nullptr;
}

void UI_Rate::OpenPanel() {
    Init();
    UIParent::OpenPanel();
}

void UI_Rate::Init() {
    // Recorded on each opening, whether or not the player goes on to rate.
    UserData::SetIsOpenRate(UserData::GetRecentLevel(), 1);
    Show(m_Confirm_Btn_Obj, false);
    isClick = false;
    OnShow_Panel_1_False();
    OnShow_Panel_2_False();
    OnShow_Panel_1_True();
    if (!m_Start_List_Tra) return;
    // The child's position becomes the id it reports, so child order decides the rating: the
    // fourth child gets 3, which means four stars.
    for (int i = 0; i < m_Start_List_Tra->ChildCount(); ++i)
        if (auto* star = m_Start_List_Tra->Child(i)->Get<UI_Rate_Star_Item>()) star->Init(i);
}

void UI_Rate::OnShow_Panel_1_True() { Show(m_Panel_Obj_1, true); }
void UI_Rate::OnShow_Panel_1_False() { Show(m_Panel_Obj_1, false); }
void UI_Rate::OnShow_Panel_2_True() { Show(m_Panel_Obj_2, true); }
void UI_Rate::OnShow_Panel_2_False() { Show(m_Panel_Obj_2, false); }

void UI_Rate::OnClickStarItem(int id) {
    isClick = true;
    Show(m_Confirm_Btn_Obj, true);
    starNum = id;
    if (!m_Start_List_Tra) return;
    // Lights the row up to the choice and darkens the rest. With id 2, children 0 to 2 light up
    // and 3 and 4 go dark, even if they were lit by an earlier tap.
    for (int k = 0; k < m_Start_List_Tra->ChildCount(); ++k)
        if (auto* star = m_Start_List_Tra->Child(k)->Get<UI_Rate_Star_Item>()) star->SetLit(k <= id);
}

void UI_Rate::OnClick_Confirm_Btn() {
    if (isClick)
        StatisticData::OnStatistic_OnClick_Rate(starNum);
    else
        StatisticData::OnStatistic_NoClickStar();
    // Index 2 is three stars: one to three thank the player and never send them to the store.
    if (starNum < 3) {
        UserData::SetIsRate(1);
        OnShow_Panel_1_False();
        OnShow_Panel_2_True();
        return;
    }
    OnClick_Evaluate_Btn();
    OnShow_Panel_1_False();
    OnShow_Panel_2_False();
    Close();
}

void UI_Rate::OnClick_Evaluate_Btn() {
    // The flag must be read before it is set below, or the store page would never open. A player
    // already marked as rated skips the page.
    if (!UserData::IsRate()) Ctx().App().OpenUrl(StaticData::rateUrl);
    StatisticData::OnStatistic_OnClick_Rate();
    UserData::SetIsRate(1);
    Close();
}

void UI_Rate::OnClick_Close_Btn_1() { Close(); }
void UI_Rate::OnClick_Retrun_Btn() { Close(); }

void UI_Rate::OnClick_Close_Btn_2() {
    OnShow_Panel_1_False();
    OnShow_Panel_2_False();
    Close();
}

void UI_Rate::Close() {
    // OnClick_Confirm_Btn reaches this twice on the high path, so a panel that is already inactive
    // is not closed again.
    if (Object().ActiveInHierarchy()) UIManager::CloseUI(&Object(), false);
}
