#pragma once
#include "platform/core/Ref.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// The pause panel: opening it opens its companion; its close button closes it. The game
// itself goes on underneath.
class UI_Pause : public UIParent {
public:
    platform::Ref<platform::SceneObject> m_Close_Btn_Obj;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // binds the close button

    void Init() {}
    void OnClick_Close_Btn();
};
