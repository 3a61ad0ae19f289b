#pragma once
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class FieldList;
class SceneObject;
class UiImage;
class UiSlider;
class UiText;
}  // namespace platform

// A strike button. While the strike has cooled down it offers a free use. While it cools,
// it cycles: hidden for a pause drawn from noShowTimeScope, then an offer for showTime seconds
// (paid with ad gold or a rewarded video, with a countdown bar), then another pause, until the
// strike's own cool-down completes. The strike's saved cool time (seconds since its last use)
// drives the state, so the button needs no link to the strike itself.
class UI_BtnShowTime : public platform::Behaviour {
public:
    enum ClickType { Inert = 0, Free = 1, Video = 2, ADsGold = 3 };

    std::string itemName = "SupportWeapon";  // the strike's save name, also the video placement
    float showTime = 20;
    glm::vec2 noShowTimeScope{10, 20};  // pause between offers, drawn in [x, y]
    bool isShow = false;
    float curTime = 0;
    float coolTime = 300;
    bool isCool = false;
    platform::Ref<platform::SceneObject> m_Show_Obj;  // the offer
    platform::Ref<platform::UiSlider> m_ShowTime_Slider;
    platform::Ref<platform::SceneObject> m_Free_Obj;  // the video look of the offer
    platform::Ref<platform::SceneObject> m_ADsGold_Obj;
    platform::Ref<platform::UiImage> m_Gold_Img;
    platform::Ref<platform::UiText> m_Num_Text;
    int goldPrice = 1;
    int clickType = Inert;
    platform::Ref<platform::SceneObject> m_Cool_Obj;  // the free-use look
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

    // The cycle's state, refreshed from the saved cool time.
    void Refresh();

private:
    // A use (free, paid or by the shop) restarts the pause before the next offer.
    void CheckUse();
    void ChoosePrice();
    void SetInteractable(bool on);

    float lastCoolTime = -1;  // the saved cool time seen last step; below it means a new use
};
