#pragma once
#include "data/GoldType.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
class UiImage;
class UiText;
}  // namespace platform

// One gold pack of the gold shop: what it shows is exactly what its video grants.
class UI_GoldShop_Item : public platform::Behaviour {
public:
    bool isAutoShow = true;  // fill the icon and amount from goldType and goldNum on open
    platform::Ref<platform::UiImage> m_Gold_Img;
    platform::Ref<platform::UiText> m_GoldNum_Text;
    platform::Ref<platform::SceneObject> m_ADsBuy_Btn_Obj;  // packs without it have no action
    GoldType goldType = GoldType::ADsGold;
    int goldNum = 10;
    int itemID = 0;  // index in the list, set by Init

    static void DescribeFields(platform::FieldList& f);

    void Start() override;  // button

    void Init(int _id);
    // "GoldItem_" + index + "_" + gold type name.
    std::string Placement() const;
    void OnClick_ADsBuy_Btn();
    void OnBuyGold();
};
