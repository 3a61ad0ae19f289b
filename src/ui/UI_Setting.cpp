/*
 * Shows two saved on/off settings and flips them on a tap. UserData holds the only copy of each
 * state: the click handlers change it there, then the OnInit methods read it back and redraw
 * through ShowSwitch. Opening the panel runs the same redraw first, so it appears with the saved
 * state.
 */
#include "ui/UI_Setting.h"

#include "data/UserData.h"
#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "ui/UIManager.h"

namespace {
void Bind(const platform::Ref<platform::SceneObject>& obj, std::function<void()> action) {
    // A slot left empty in the scene data costs only that button; the others still bind.
    if (!obj) return;
    if (auto* button = obj->Get<platform::UiButton>()) button->AddListener(std::move(action));
}

// Sprite [0] and button child 0 when on, sprite [1] and child 1 when off.
void ShowSwitch(bool on, platform::UiImage* image, const std::vector<platform::Sprite>& sprites,
                platform::SceneObject* button) {
    const size_t look = on ? 0 : 1;
    // A list with too few sprites leaves the image as it was: with one sprite, switching off asks
    // for index 1 and changes nothing.
    if (image && look < sprites.size()) image->sprite = sprites[look];
    if (!button) return;
    // The two children are checked separately, so a button with a single child still shows or
    // hides its on look.
    if (button->ChildCount() > 0) button->Child(0)->SetActive(on);
    if (button->ChildCount() > 1) button->Child(1)->SetActive(!on);
}
}  // namespace

void UI_Setting::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("m_Close_Btn_Obj", &UI_Setting::m_Close_Btn_Obj);
    f.Add("m_Sound_Obj", &UI_Setting::m_Sound_Obj);
    f.Add("m_Sound_Img", &UI_Setting::m_Sound_Img);
    f.Add("m_Sound_Btn_Obj", &UI_Setting::m_Sound_Btn_Obj);
    f.Add("m_Sound_Sprites", &UI_Setting::m_Sound_Sprites);
    f.Add("m_Shake_Obj", &UI_Setting::m_Shake_Obj);
    f.Add("m_Shake_Img", &UI_Setting::m_Shake_Img);
    f.Add("m_Shake_Btn_Obj", &UI_Setting::m_Shake_Btn_Obj);
    f.Add("m_Shake_Sprites", &UI_Setting::m_Shake_Sprites);
}

void UI_Setting::Awake() {
    Bind(m_Close_Btn_Obj, [this] { OnClick_Close_Btn(); });
    Bind(m_Sound_Btn_Obj, [this] { OnClick_Sound_Btn(); });
    Bind(m_Shake_Btn_Obj, [this] { OnClick_Shake_Btn(); });
}

void UI_Setting::OpenPanel() {
    // Both switches are redrawn before the base class opens the panel, since the settings may have
    // changed while it was closed.
    OnInit_Sound();
    OnInit_Shake();
    UIParent::OpenPanel();
}

void UI_Setting::Init() {
    OnInit_Sound();
    OnInit_Shake();
}

void UI_Setting::OnInit_Sound() {
    ShowSwitch(UserData::IsOpenSound(), m_Sound_Img.Get(), m_Sound_Sprites, m_Sound_Btn_Obj.Get());
}

void UI_Setting::OnInit_Shake() {
    ShowSwitch(UserData::IsOpenShake(), m_Shake_Img.Get(), m_Shake_Sprites, m_Shake_Btn_Obj.Get());
}

void UI_Setting::OnClick_Sound_Btn() {
    if (UserData::IsOpenSound()) UserData::CloseSound();
    else UserData::OpenSound();
    // Redraws from UserData rather than from a local flag, so the switch shows what was actually
    // stored.
    OnInit_Sound();
}

void UI_Setting::OnClick_Shake_Btn() {
    if (UserData::IsOpenShake()) UserData::CloseShake();
    else UserData::OpenShake();
    OnInit_Shake();
}

void UI_Setting::OnClick_Close_Btn() { UIManager::CloseUI(&Object(), false); }
