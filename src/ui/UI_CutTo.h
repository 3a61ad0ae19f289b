#pragma once
#include <cstdint>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class UiSlider;
}  // namespace platform

// The transition shown between two enemy bases of a level: a short pause, then a bar that
// fills, then the main HUD again. Type 2 continues the game manager's next-base sequence.
class UI_CutTo : public UIParent {
public:
    bool isStart = false;  // preparing: the bar is hidden and does not fill
    platform::Ref<platform::UiSlider> m_Slider;
    float loadingSpeed = 5;
    float maxValue = 10;
    float curValue = 0;
    int type = 1;  // 1 plain, 2 continue the next-base sequence when done

    static void DescribeFields(platform::FieldList& f);

    void Update() override;
    void OpenPanel() override;  // type 1, prepare, then the companion

    // Sets the type and prepares again (the game manager calls Init(2) right after opening).
    void Init(int _type);
    void OnClose();

private:
    platform::Routine IInit();

    uint64_t prepareRoutine = 0;
};
