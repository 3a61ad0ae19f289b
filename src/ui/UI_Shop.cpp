/*
 * Sells two strikes, each for ad gold or for a rewarded video. Init picks the page and ShowPrice
 * picks which of the two pay buttons is visible. A gold click takes the price first, while a video
 * click delivers only when the ad service runs the reward callback, and both then meet in the same
 * OnBuy method. That method adds the cool time, starts the strike and closes the shop if it is
 * still showing.
 */
#include "ui/UI_Shop.h"

#include <functional>
#include <string>

#include "data/GoldType.h"
#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "services/GameAdvert.h"
#include "strikes/MM_Nbomb.h"
#include "strikes/MM_SupportWeapon.h"
#include "ui/UIManager.h"
#include "ui/UI_Top.h"

namespace {
// The owner is passed along so that the listener is tied to the panel through OwnedBy instead of
// being a bare callback.
void Bind(platform::Behaviour* owner, const platform::Ref<platform::SceneObject>& obj,
          std::function<void()> action) {
    if (!obj) return;
    if (auto* button = obj->Get<platform::UiButton>())
        button->AddListener(platform::OwnedBy(owner, std::move(action)));
}

void Show(const platform::Ref<platform::SceneObject>& obj, bool on) {
    if (obj) obj->SetActive(on);
}

// The reward runs later, from the ad service, so it is wrapped with its owner just like the button
// listeners.
void RequestVideo(platform::Behaviour* owner, const std::string& placement, std::function<void()> reward) {
    // No ads manager (a bare test world, or ads switched off): the offer does nothing.
    if (GameAdvert::instance)
        GameAdvert::instance->ShowRequestRewardBasedVideo(placement,
                                                          platform::OwnedBy(owner, std::move(reward)));
}
}  // namespace

void UI_Shop::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("m_UI_Obj_1", &UI_Shop::m_UI_Obj_1);
    f.Add("m_Close_Btn_Obj_1", &UI_Shop::m_Close_Btn_Obj_1);
    f.Add("m_ADsBuy_Btn_Obj_1", &UI_Shop::m_ADsBuy_Btn_Obj_1);
    f.Add("m_ADsGold_Btn_Obj_1", &UI_Shop::m_ADsGold_Btn_Obj_1);
    f.Add("m_Gold_Img_1", &UI_Shop::m_Gold_Img_1);
    f.Add("m_GoldNum_Text_1", &UI_Shop::m_GoldNum_Text_1);
    f.Add("buyPrice_1", &UI_Shop::buyPrice_1);
    f.Add("addTime_1", &UI_Shop::addTime_1);
    f.Add("m_UI_Obj_2", &UI_Shop::m_UI_Obj_2);
    f.Add("m_Close_Btn_Obj_2", &UI_Shop::m_Close_Btn_Obj_2);
    f.Add("m_ADsBuy_Btn_Obj_2", &UI_Shop::m_ADsBuy_Btn_Obj_2);
    f.Add("m_ADsGold_Btn_Obj_2", &UI_Shop::m_ADsGold_Btn_Obj_2);
    f.Add("m_Gold_Img_2", &UI_Shop::m_Gold_Img_2);
    f.Add("m_GoldNum_Text_2", &UI_Shop::m_GoldNum_Text_2);
    f.Add("buyPrice_2", &UI_Shop::buyPrice_2);
    f.Add("addTime_2", &UI_Shop::addTime_2);
}

void UI_Shop::Awake() {
    instance = this;
    Bind(this, m_Close_Btn_Obj_1, [this] { OnClick_Close_Btn(); });
    Bind(this, m_Close_Btn_Obj_2, [this] { OnClick_Close_Btn(); });
    Bind(this, m_ADsBuy_Btn_Obj_1, [this] { OnClick_ADsBuy_Btn_1(); });
    Bind(this, m_ADsGold_Btn_Obj_1, [this] { OnClick_ADsGold_Btn_1(); });
    Bind(this, m_ADsBuy_Btn_Obj_2, [this] { OnClick_ADsBuy_Btn_2(); });
    Bind(this, m_ADsGold_Btn_Obj_2, [this] { OnClick_ADsGold_Btn_2(); });
}

void UI_Shop::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UI_Shop::Init(int _type) {
    const bool page2 = _type == 2;
    // Both pages are hidden first, because the panel object is reused and may still show the page
    // from its last opening.
    Show(m_UI_Obj_1, false);
    Show(m_UI_Obj_2, false);
    if (page2) {
        Show(m_UI_Obj_2, true);
        ShowPrice(buyPrice_2, m_ADsBuy_Btn_Obj_2.Get(), m_ADsGold_Btn_Obj_2.Get(), m_Gold_Img_2.Get(),
                  m_GoldNum_Text_2.Get());
    } else {
        Show(m_UI_Obj_1, true);
        ShowPrice(buyPrice_1, m_ADsBuy_Btn_Obj_1.Get(), m_ADsGold_Btn_Obj_1.Get(), m_Gold_Img_1.Get(),
                  m_GoldNum_Text_1.Get());
    }
}

// One of the two ways to pay shows: ad gold when the balance covers the price, else the video.
void UI_Shop::ShowPrice(int price, platform::SceneObject* videoBtn, platform::SceneObject* goldBtn,
                        platform::UiImage* image, platform::UiText* text) {
    // An exact balance is enough: with a price of 1, a balance of 1 shows the gold button and 0
    // shows the video button.
    const bool canPay = UserData::GetGold(GoldType::ADsGold) >= price;
    if (videoBtn) videoBtn->SetActive(!canPay);
    if (goldBtn) goldBtn->SetActive(canPay);
    // The icon and number belong to the gold offer, so they are left untouched when the video is
    // shown.
    if (!canPay) return;
    // The manager fills in both icon and number; without it only the plain number can be shown.
    if (MM_GameManager::instance)
        MM_GameManager::instance->OnShowGold(static_cast<int>(GoldType::ADsGold), price, image, text);
    else if (text)
        text->text = std::to_string(price);
}

void UI_Shop::OnClick_Close_Btn() { UIManager::CloseUI(&Object(), false); }

void UI_Shop::OnClick_ADsBuy_Btn_1() {
    // Nothing is delivered here: OnBuy_Nbomb runs only as the reward, so a video that earns none
    // changes nothing.
    RequestVideo(this, "Nbomb", [this] { OnBuy_Nbomb(); });
}

void UI_Shop::OnClick_ADsBuy_Btn_2() {
    RequestVideo(this, "SupportWeapon", [this] { OnBuy_SupportWeapon(); });
}

void UI_Shop::OnClick_ADsGold_Btn_1() {
    // Without the strike there is nothing to deliver: keep the player's ad gold.
    if (!MM_Nbomb::instance) return;
    // A refused payment ends the purchase here, before anything is delivered. The balance is
    // checked again at this point because the button's visibility only reflects the moment Init
    // ran.
    if (!UserData::SubGold(GoldType::ADsGold, buyPrice_1)) return;
    // The top bar is up over the shop: it must not go on showing the gold just spent.
    if (UI_Top::instance) UI_Top::instance->OnShow_ADsGold();
    OnBuy_Nbomb();
}

void UI_Shop::OnClick_ADsGold_Btn_2() {
    // Same order as page 1: the strike must exist before gold is taken, because
    // OnBuy_SupportWeapon would skip a missing one without a refund.
    if (!MM_SupportWeapon::instance) return;
    if (!UserData::SubGold(GoldType::ADsGold, buyPrice_2)) return;
    if (UI_Top::instance) UI_Top::instance->OnShow_ADsGold();
    OnBuy_SupportWeapon();
}

void UI_Shop::OnBuy_Nbomb() {
    // The gold path has already checked the instance, but a video reward can arrive after the
    // strike has gone. The shop then still closes, with nothing started.
    if (MM_Nbomb* nbomb = MM_Nbomb::instance) {
        // The cool time is added before the attack starts, so the strike already has it when it
        // begins.
        nbomb->SetAddCoolTime(addTime_1);
        nbomb->OnStartAttack();
    }
    CloseIfShowing();
}

void UI_Shop::OnBuy_SupportWeapon() {
    if (MM_SupportWeapon* ship = MM_SupportWeapon::instance) {
        // Page 2 uses its own time, addTime_2, so the two strikes can be tuned apart.
        ship->SetAddCoolTime(addTime_2);
        ship->OnStart_GoAttack();
    }
    CloseIfShowing();
}

// A reward can land after the player closed the shop; closing again would take the current
// panel away from whatever is open now.
void UI_Shop::CloseIfShowing() {
    if (Object().ActiveInHierarchy()) UIManager::CloseUI(&Object(), false);
}
