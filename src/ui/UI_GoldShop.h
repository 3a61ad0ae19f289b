#pragma once
#include "platform/core/Ref.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class SceneObject;
}  // namespace platform

// The gold shop, opened from the top bar: a list of gold packs, each granted for a rewarded
// video. It stays open across any number of grants.
class UI_GoldShop : public UIParent {
public:
    static inline UI_GoldShop* instance = nullptr;

    platform::Ref<platform::SceneObject> m_Close_Btn_Obj;
    platform::Ref<platform::SceneObject> m_GoldList_Tra;  // each child carries a UI_GoldShop_Item

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // instance, close button
    void OnDestroy() override;

    void OpenPanel() override;  // Init, then the companion

    void Init();
    void OnClick_Close_Btn();
};
