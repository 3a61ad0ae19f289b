#pragma once
#include "platform/core/Ref.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class SceneObject;
class UiImage;
class UiText;
}  // namespace platform

// The strike shop: offered while a strike cools down, it restarts the strike at once for ad
// gold or a rewarded video. Page 1 sells the nuclear strike, page 2 the gunship. Openers call
// Init with the page right after UIManager::OpenUI(UI_Shop, UI_None).
class UI_Shop : public UIParent {
public:
    static inline UI_Shop* instance = nullptr;

    platform::Ref<platform::SceneObject> m_UI_Obj_1;
    platform::Ref<platform::SceneObject> m_Close_Btn_Obj_1;
    platform::Ref<platform::SceneObject> m_ADsBuy_Btn_Obj_1;   // rewarded video
    platform::Ref<platform::SceneObject> m_ADsGold_Btn_Obj_1;  // ad gold
    platform::Ref<platform::UiImage> m_Gold_Img_1;
    platform::Ref<platform::UiText> m_GoldNum_Text_1;
    int buyPrice_1 = 1;
    float addTime_1 = 600.0f;  // cool time added to the strike when bought

    platform::Ref<platform::SceneObject> m_UI_Obj_2;
    platform::Ref<platform::SceneObject> m_Close_Btn_Obj_2;
    platform::Ref<platform::SceneObject> m_ADsBuy_Btn_Obj_2;
    platform::Ref<platform::SceneObject> m_ADsGold_Btn_Obj_2;
    platform::Ref<platform::UiImage> m_Gold_Img_2;
    platform::Ref<platform::UiText> m_GoldNum_Text_2;
    int buyPrice_2 = 1;
    float addTime_2 = 600.0f;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // instance, buttons
    void OnDestroy() override;

    // Shows page 2 for 2 and page 1 for anything else, with the price state of the saved balance.
    void Init(int _type);

    void OnClick_Close_Btn();
    void OnClick_ADsBuy_Btn_1();
    void OnClick_ADsGold_Btn_1();
    void OnClick_ADsBuy_Btn_2();
    void OnClick_ADsGold_Btn_2();
    void OnBuy_Nbomb();
    void OnBuy_SupportWeapon();

private:
    void ShowPrice(int price, platform::SceneObject* videoBtn, platform::SceneObject* goldBtn,
                   platform::UiImage* image, platform::UiText* text);
    void CloseIfShowing();
};
