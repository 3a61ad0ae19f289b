#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class UiSlider;
}  // namespace platform

// A world-space bar over a unit (or a barracks' build progress) that keeps facing the camera.
class MM_SoldierHP : public platform::Behaviour {
public:
    platform::Ref<platform::UiSlider> m_HP_Slider;
    bool isLookAt = true;

    static void DescribeFields(platform::FieldList& f);

    void Update() override;

    // The bar's maximum becomes `_hp`, then its value `_curHP`.
    void OnShowCurHP(float _curHP, float _hp);
    void OnShowCurHP(int _curHP, int _hp);
};
