#pragma once
#include "platform/core/Ref.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// The panel shown when the commander falls: restart rebuilds him at the base and plays on.
class UI_Result : public UIParent {
public:
    static inline UI_Result* instance = nullptr;

    platform::Ref<platform::SceneObject> m_Restart_Btn_Obj;
    platform::Ref<platform::SceneObject> m_NextLevel_Btn_Obj;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // instance, buttons
    void OnDestroy() override;

    void OnClick_Restart_Btn();
    void OnClick_Nextlevel_Btn();
    void OnClick_Close_Btn();
};
