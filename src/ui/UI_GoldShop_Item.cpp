/*
 * Shows one pack's amount and grants it after a rewarded video. Init gives the pack its index, a
 * click asks the advert service for a video under a placement built from that index, and the
 * reward callback ends in OnBuyGold. The same goldType and goldNum feed both the display and the
 * grant.
 */
#include "ui/UI_GoldShop_Item.h"

#include <string>

#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "services/GameAdvert.h"

void UI_GoldShop_Item::DescribeFields(platform::FieldList& f) {
    f.Add("isAutoShow", &UI_GoldShop_Item::isAutoShow);
    f.Add("m_Gold_Img", &UI_GoldShop_Item::m_Gold_Img);
    f.Add("m_GoldNum_Text", &UI_GoldShop_Item::m_GoldNum_Text);
    f.Add("m_ADsBuy_Btn_Obj", &UI_GoldShop_Item::m_ADsBuy_Btn_Obj);
    f.AddEnum("goldType", &UI_GoldShop_Item::goldType, {"None", "Gold_1", "Gold_2", "ADsGold"});
    f.Add("goldNum", &UI_GoldShop_Item::goldNum);
    f.Add("itemID", &UI_GoldShop_Item::itemID);
}

void UI_GoldShop_Item::Start() {
    if (!m_ADsBuy_Btn_Obj) return;
    if (auto* button = m_ADsBuy_Btn_Obj->Get<platform::UiButton>())
        button->AddListener(platform::OwnedBy(this, [this] { OnClick_ADsBuy_Btn(); }));
}

void UI_GoldShop_Item::Init(int _id) {
    // Set before the early return, because packs that fill in their own look still need the index
    // for their placement.
    itemID = _id;
    if (!isAutoShow) return;
    if (MM_GameManager::instance)
        MM_GameManager::instance->OnShowGold(static_cast<int>(goldType), goldNum, m_Gold_Img.Get(),
                                             m_GoldNum_Text.Get());
    else if (m_GoldNum_Text)
        m_GoldNum_Text->text = std::to_string(goldNum);
}

// After Init(2) the placement starts with "GoldItem_2_", so packs of the same gold type stay
// distinct.
std::string UI_GoldShop_Item::Placement() const {
    return "GoldItem_" + std::to_string(itemID) + "_" + GoldTypeName(goldType);
}

void UI_GoldShop_Item::OnClick_ADsBuy_Btn() {
    // Without an advert service the click does nothing, and no gold is granted.
    if (!GameAdvert::instance) return;
    GameAdvert::instance->ShowRequestRewardBasedVideo(Placement(),
                                                      platform::OwnedBy(this, [this] { OnBuyGold(); }));
}

void UI_GoldShop_Item::OnBuyGold() {
    if (MM_GameManager::instance) {
        MM_GameManager::instance->OnAddGoldAnim(static_cast<int>(goldType), goldNum, Object().Position(), {});
        // Leaves here so that the direct payment below cannot run as well.
        return;
    }
    // No game manager to fly icons: the watched video still pays the saved balance. Carried
    // kinds need the commander, who exists only with the game manager.
    if (goldType == GoldType::ADsGold) UserData::AddGold(goldType, goldNum);
}
