/*
 * Runs an offer button whose price is chosen again on each fixed step from the ad gold balance.
 * ChoosePrice stores the outcome in clickType and switches the look to match; a click hands that
 * stored value to PayAndDeliver, which takes payment and then runs the action set through
 * SetClickAction.
 */
#include "ui/UI_BtnShow.h"

#include "data/GoldType.h"
#include "data/UserData.h"
#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "ui/UI_Top.h"
#include "services/GameAdvert.h"

namespace {
// References left unset in the editor are skipped, so a button may lack either look.
void Show(const platform::Ref<platform::SceneObject>& obj, bool shown) {
    if (obj) obj->SetActive(shown);
}
}  // namespace

void UI_BtnShow::DescribeFields(platform::FieldList& f) {
    f.Add("itemName", &UI_BtnShow::itemName);
    f.Add("m_Free_Obj", &UI_BtnShow::m_Free_Obj);
    f.Add("m_ADsGold_Obj", &UI_BtnShow::m_ADsGold_Obj);
    f.Add("m_Gold_Img", &UI_BtnShow::m_Gold_Img);
    f.Add("m_Num_Text", &UI_BtnShow::m_Num_Text);
    f.Add("goldPrice", &UI_BtnShow::goldPrice);
    f.Add("clickType", &UI_BtnShow::clickType);
    f.Add("isStart", &UI_BtnShow::isStart);
}

void UI_BtnShow::Awake() {
    // The listener is tied to this behaviour, so a click cannot reach it once it is gone.
    if (auto* button = Object().Get<platform::UiButton>())
        button->AddListener(platform::OwnedBy(this, [this] { OnClick_Btn(); }));
}

void UI_BtnShow::OnEnable() { Init(); }

void UI_BtnShow::Init() {
    ChoosePrice();
    isStart = true;
}

void UI_BtnShow::FixedUpdate() {
    if (isStart) ChoosePrice();
}

void UI_BtnShow::ChoosePrice() {
    // With goldPrice 1, a balance of 0 offers the video and a balance of 1 offers the ad gold
    // price. Equality counts as enough.
    if (UserData::GetGold(GoldType::ADsGold) < goldPrice) {
        clickType = Video;
        Show(m_Free_Obj, true);
        Show(m_ADsGold_Obj, false);
        return;
    }
    clickType = ADsGold;
    Show(m_Free_Obj, false);
    Show(m_ADsGold_Obj, true);
    if (MM_GameManager::instance)
        MM_GameManager::instance->OnShowGold(static_cast<int>(GoldType::ADsGold), goldPrice, m_Gold_Img.Get(), m_Num_Text.Get());
}

void UI_BtnShow::OnClick_Btn() {
    if (MM_GameManager::instance && MM_GameManager::instance->gameState == GameState::Result) return;
    if (!clickAction) return;  // nothing to deliver: never take the ad gold or show a video for it
    PayAndDeliver(this, clickType, goldPrice, itemName, [this] { OnAction(); });
}

void UI_BtnShow::PayAndDeliver(platform::Behaviour* owner, int _clickType, int _goldPrice, const std::string& _placement,
                               std::function<void()> _deliver) {
    switch (_clickType) {
        case ADsGold:
            // The balance is tested again by SubGold, so if it fell after the last ChoosePrice
            // nothing is delivered.
            if (UserData::SubGold(GoldType::ADsGold, _goldPrice)) {
                _deliver();
                // The counter is refreshed after delivery, so it also reflects any ad gold the
                // action itself changed.
                if (UI_Top::instance) UI_Top::instance->OnShow_ADsGold();
            }
            break;
        // Delivery happens later, from the video's reward callback. Without an advert service the
        // click does nothing.
        case Video:
            if (GameAdvert::instance)
                GameAdvert::instance->ShowRequestRewardBasedVideo(_placement, platform::OwnedBy(owner, std::move(_deliver)));
            break;
        case Free: _deliver(); break;
        // Inert lands here, so a click in that state neither charges nor delivers.
        default: break;
    }
}

void UI_BtnShow::OnAction() {
    // Tested again because time passes between the click and a video's reward, and the action may
    // have been cleared meanwhile.
    if (clickAction) clickAction();
}
