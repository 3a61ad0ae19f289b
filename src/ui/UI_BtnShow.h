#pragma once
#include <functional>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
class UiImage;
class UiText;
}  // namespace platform

// Turns a button's action into an offer: paid with goldPrice ad gold while the balance covers
// it, otherwise earned by watching a rewarded video. Which of the two is rechecked every
// physics step, so the look follows the balance.
class UI_BtnShow : public platform::Behaviour {
public:
    // What a click does.
    enum ClickType { Inert = 0, Free = 1, Video = 2, ADsGold = 3 };

    std::string itemName = "SupportWeapon";  // placement name of the rewarded video
    platform::Ref<platform::SceneObject> m_Free_Obj;     // the video look
    platform::Ref<platform::SceneObject> m_ADsGold_Obj;  // the ad-gold price look
    platform::Ref<platform::UiImage> m_Gold_Img;
    platform::Ref<platform::UiText> m_Num_Text;
    int goldPrice = 1;
    int clickType = Inert;
    bool isStart = false;
    std::function<void()> clickAction;

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // binds the click
    void OnEnable() override;
    void FixedUpdate() override;

    void SetClickAction(std::function<void()> action) { clickAction = std::move(action); }
    void Init();
    void OnClick_Btn();
    void OnAction();
    // How every offer button is paid and delivers: ad gold spent then the action, a video whose
    // reward runs it (dropped if `owner` is gone by then), or free. The timed strike offers share it.
    static void PayAndDeliver(platform::Behaviour* owner, int _clickType, int _goldPrice, const std::string& _placement,
                              std::function<void()> _deliver);

private:
    void ChoosePrice();
};
