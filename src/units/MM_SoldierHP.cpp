/*
 * Shows health on a slider and, on each update while isLookAt is set, turns the object toward the
 * main camera. The int OnShowCurHP converts its arguments and hands them to the float one, which
 * does nothing without a slider.
 */
#include "units/MM_SoldierHP.h"

#include "data/UI_Config.h"
#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiSlider.h"

void MM_SoldierHP::DescribeFields(platform::FieldList& f) {
    f.Add("m_HP_Slider", &MM_SoldierHP::m_HP_Slider);
    f.Add("isLookAt", &MM_SoldierHP::isLookAt);
}

void MM_SoldierHP::Update() {
    if (!isLookAt || !UI_Config::instance) return;
    if (platform::SceneObject* camera = UI_Config::instance->MainCamera.Get())
        Object().LookAt(camera->Position());
}

void MM_SoldierHP::OnShowCurHP(float _curHP, float _hp) {
    platform::UiSlider* slider = m_HP_Slider.Get();
    if (!slider) return;
    slider->SetMaxValue(_hp);
    slider->SetValue(_curHP);
}

void MM_SoldierHP::OnShowCurHP(int _curHP, int _hp) {
    OnShowCurHP(static_cast<float>(_curHP), static_cast<float>(_hp));
}
