/*
 * Plays a timed transition: Init starts a routine that hides the bar for half a second, then
 * Update fills it and OnClose returns to the main panel. isStart hands control from the routine to
 * Update. With the defaults the bar needs 10 / 5 = 2 seconds, about 2.5 in total.
 */
#include "ui/UI_CutTo.h"

#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiSlider.h"
#include "ui/UIManager.h"

void UI_CutTo::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("isStart", &UI_CutTo::isStart);
    f.Add("m_Slider", &UI_CutTo::m_Slider);
    f.Add("loadingSpeed", &UI_CutTo::loadingSpeed);
    f.Add("maxValue", &UI_CutTo::maxValue);
    f.Add("curValue", &UI_CutTo::curValue);
    f.Add("type", &UI_CutTo::type);
}

void UI_CutTo::OpenPanel() {
    type = 1;
    Init(1);
    UIParent::OpenPanel();
}

// A new preparation replaces one still running, so the pause always counts from the last call.
void UI_CutTo::Init(int _type) {
    type = _type;
    if (prepareRoutine) StopRoutine(prepareRoutine);
    prepareRoutine = StartRoutine(IInit());
}

platform::Routine UI_CutTo::IInit() {
    isStart = true;
    if (m_Slider) m_Slider->Object().SetActive(false);
    curValue = 0;
    co_await platform::WaitSeconds(0.5);
    if (m_Slider) {
        m_Slider->Object().SetActive(true);
        m_Slider->SetMaxValue(maxValue);
        m_Slider->SetValue(curValue);
    }
    isStart = false;
    // Zero means no routine is pending, so a later Init does not try to stop one that has
    // finished.
    prepareRoutine = 0;
}

void UI_CutTo::Update() {
    if (isStart) return;
    // Tested before adding, so the full bar remains until the next update closes the panel.
    if (curValue >= maxValue) {
        OnClose();
        return;
    }
    curValue += Scene().GetClock().DeltaTime() * loadingSpeed;
    if (m_Slider) m_Slider->SetValue(curValue);
}

void UI_CutTo::OnClose() {
    UIManager::CloseUI(&Object(), false);
    UIManager::OpenUI(UIID::UI_Main, UIID::UI_None);
    // Comes last, so the main panel is already open when the game manager continues.
    if (type == 2 && MM_GameManager::instance) MM_GameManager::instance->OnGame_Next_2();
}
