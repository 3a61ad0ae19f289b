/*
 * Drives a strike button through three states: free use, pause and paid offer. Each fixed step
 * first looks for a new use in the saved cool time, then counts curTime down and lets Refresh pick
 * the state. curTime is shared by two phases: it holds the rest of the pause while isShow is false
 * and the rest of the offer while it is true. Clicks are paid through UI_BtnShow::PayAndDeliver.
 */
#include "ui/UI_BtnShowTime.h"
#include "ui/UI_BtnShow.h"

#include <algorithm>

#include "data/GoldType.h"
#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "platform/ui/UiSlider.h"

namespace {
// A saved cool time this small means the strike has only just been used.
constexpr float kJustUsed = 5.0f;

void Show(const platform::Ref<platform::SceneObject>& obj, bool shown) {
    if (obj) obj->SetActive(shown);
}
}  // namespace

void UI_BtnShowTime::DescribeFields(platform::FieldList& f) {
    f.Add("itemName", &UI_BtnShowTime::itemName);
    f.Add("showTime", &UI_BtnShowTime::showTime);
    f.Add("noShowTimeScope", &UI_BtnShowTime::noShowTimeScope);
    f.Add("isShow", &UI_BtnShowTime::isShow);
    f.Add("curTime", &UI_BtnShowTime::curTime);
    f.Add("coolTime", &UI_BtnShowTime::coolTime);
    f.Add("isCool", &UI_BtnShowTime::isCool);
    f.Add("m_Show_Obj", &UI_BtnShowTime::m_Show_Obj);
    f.Add("m_ShowTime_Slider", &UI_BtnShowTime::m_ShowTime_Slider);
    f.Add("m_Free_Obj", &UI_BtnShowTime::m_Free_Obj);
    f.Add("m_ADsGold_Obj", &UI_BtnShowTime::m_ADsGold_Obj);
    f.Add("m_Gold_Img", &UI_BtnShowTime::m_Gold_Img);
    f.Add("m_Num_Text", &UI_BtnShowTime::m_Num_Text);
    f.Add("goldPrice", &UI_BtnShowTime::goldPrice);
    f.Add("clickType", &UI_BtnShowTime::clickType);
    f.Add("m_Cool_Obj", &UI_BtnShowTime::m_Cool_Obj);
    f.Add("isStart", &UI_BtnShowTime::isStart);
    f.Add("lastCoolTime", &UI_BtnShowTime::lastCoolTime);
}

void UI_BtnShowTime::Awake() {
    if (auto* button = Object().Get<platform::UiButton>())
        button->AddListener(platform::OwnedBy(this, [this] { OnClick_Btn(); }));
}

void UI_BtnShowTime::OnEnable() { Init(); }

void UI_BtnShowTime::Init() {
    // Both looks are hidden first, then CheckUse runs before Refresh, because Refresh relies on
    // the curTime and isShow that a detected use resets. lastCoolTime survives disabling, so a use
    // made while the button was hidden still shows up as a drop.
    Show(m_Show_Obj, false);
    Show(m_Cool_Obj, false);
    CheckUse();
    Refresh();
    isStart = true;
}

void UI_BtnShowTime::FixedUpdate() {
    if (!isStart) return;
    CheckUse();
    // While the free use is on offer nothing counts down, and only a use found by CheckUse leaves
    // that state.
    if (!isCool) return;
    curTime -= Scene().GetClock().DeltaTime();
    if (isShow && m_ShowTime_Slider) m_ShowTime_Slider->SetValue(curTime);
    Refresh();
}

// The saved cool time only grows between uses, so a drop (or a fresh value while the button
// still offered the free use) is a use: free, paid, from the shop, or a level's reset. The
// button may have been hidden meanwhile, so the pause counts from the use itself.
void UI_BtnShowTime::CheckUse() {
    const float saved = UserData::GetCoolTime(itemName);
    // The -1 start value rules out a drop on the first call. Once isCool is set, the just-used
    // test no longer fires, so the first 5 seconds do not restart the pause on every step.
    const bool used = (lastCoolTime >= 0 && saved < lastCoolTime) || (saved <= kJustUsed && !isCool);
    lastCoolTime = saved;
    if (!used) return;
    isCool = true;
    isShow = false;
    // Uses the longest pause, not a random one. With y = 20, a use 12 seconds ago leaves 8
    // seconds; one 30 seconds ago gives 0, and Refresh then starts an offer at once.
    curTime = std::max(0.0f, noShowTimeScope.y - saved);
    Show(m_Cool_Obj, false);
    Show(m_Show_Obj, false);
    SetInteractable(false);
    clickType = Inert;
}

// The cases are tested in order: cooled down, offer just expired, pause still running, and
// otherwise an offer starting or continuing. With the defaults, a first call at a saved time of
// 100 finds curTime 0 and isShow false, so it goes straight to a 20 second offer.
void UI_BtnShowTime::Refresh() {
    if (UserData::GetCoolTime(itemName) >= coolTime) {
        isCool = false;
        Show(m_Cool_Obj, true);
        Show(m_Show_Obj, false);
        SetInteractable(true);
        clickType = Free;
        return;
    }
    isCool = true;
    Show(m_Cool_Obj, false);
    if (isShow && curTime <= 0) {
        Show(m_Show_Obj, false);
        isShow = false;
        // The offer ran out unused, so a new pause is drawn, between 10 and 20 seconds by default.
        curTime = Ctx().Rng().Range(noShowTimeScope.x, noShowTimeScope.y);
        SetInteractable(false);
        clickType = Inert;
        return;
    }
    if (!isShow && curTime > 0) {
        Show(m_Show_Obj, false);
        SetInteractable(false);
        clickType = Inert;
        return;
    }
    // Only the first step of an offer sets the timer. Later steps arrive with isShow already true
    // and keep the running countdown.
    if (!isShow) {
        isShow = true;
        curTime = showTime;
    }
    Show(m_Show_Obj, true);
    if (m_ShowTime_Slider) {
        m_ShowTime_Slider->SetMaxValue(showTime);
        m_ShowTime_Slider->SetValue(curTime);
    }
    SetInteractable(true);
    // Repeated on each step of the offer, so the look changes as soon as the balance reaches or
    // drops below the price.
    ChoosePrice();
}

void UI_BtnShowTime::ChoosePrice() {
    if (UserData::GetGold(GoldType::ADsGold) < goldPrice) {
        clickType = Video;
        Show(m_Free_Obj, true);
        Show(m_ADsGold_Obj, false);
        return;
    }
    clickType = ADsGold;
    Show(m_Free_Obj, false);
    Show(m_ADsGold_Obj, true);
    if (MM_GameManager::instance)
        MM_GameManager::instance->OnShowGold(static_cast<int>(GoldType::ADsGold), goldPrice, m_Gold_Img.Get(), m_Num_Text.Get());
}

void UI_BtnShowTime::SetInteractable(bool on) {
    // Disabling the button goes together with clickType Inert in the pause states, so a click that
    // still arrives has no effect.
    if (auto* button = Object().Get<platform::UiButton>()) button->interactable = on;
}

void UI_BtnShowTime::OnClick_Btn() {
    if (MM_GameManager::instance && MM_GameManager::instance->gameState == GameState::Result) return;
    if (!clickAction) return;  // nothing to deliver: never take the ad gold or show a video for it
    // The click does not change the cycle itself. The state moves on when CheckUse sees the saved
    // cool time drop.
    UI_BtnShow::PayAndDeliver(this, clickType, goldPrice, itemName, [this] { OnAction(); });
}

void UI_BtnShowTime::OnAction() {
    if (clickAction) clickAction();
}
