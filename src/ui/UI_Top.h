#pragma once
#include "platform/core/Ref.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class SceneObject;
class UiImage;
class UiText;
}  // namespace platform

// The top bar: the saved ad-gold balance and the button to the gold shop. It is opened as the
// companion of the panels that name it and stays up when they close.
class UI_Top : public UIParent {
public:
    static inline UI_Top* instance = nullptr;

    platform::Ref<platform::SceneObject> m_ADsGold_Obj;  // the counter; flying ad-gold icons land here
    platform::Ref<platform::UiImage> m_ADsGold_Img;
    platform::Ref<platform::UiText> m_ADsGoldNum_Text;
    platform::Ref<platform::SceneObject> m_AddADsGold_Btn_Obj;  // opens the gold shop

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // instance, button
    void OnDestroy() override;

    void OpenPanel() override;  // refresh the counter, then the companion

    void Init();
    void OnShow_ADsGold();
    void OnClick_ADsGold();
};
