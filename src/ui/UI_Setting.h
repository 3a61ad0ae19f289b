#pragma once
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Ref.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class SceneObject;
class UiImage;
}  // namespace platform

// The settings panel: the sound and vibration switches, each saved at once.
class UI_Setting : public UIParent {
public:
    platform::Ref<platform::SceneObject> m_Close_Btn_Obj;
    platform::Ref<platform::SceneObject> m_Sound_Obj;
    platform::Ref<platform::UiImage> m_Sound_Img;
    platform::Ref<platform::SceneObject> m_Sound_Btn_Obj;  // child 0 shown when on, child 1 when off
    std::vector<platform::Sprite> m_Sound_Sprites;         // [0] on, [1] off
    platform::Ref<platform::SceneObject> m_Shake_Obj;
    platform::Ref<platform::UiImage> m_Shake_Img;
    platform::Ref<platform::SceneObject> m_Shake_Btn_Obj;
    std::vector<platform::Sprite> m_Shake_Sprites;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // buttons
    void OpenPanel() override;

    void Init();
    void OnInit_Sound();
    void OnInit_Shake();
    void OnClick_Sound_Btn();
    void OnClick_Shake_Btn();
    void OnClick_Close_Btn();
};
