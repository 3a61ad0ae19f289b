#pragma once
#include <memory>

#include "platform/core/Ref.h"
#include "ui/UIParent.h"

namespace platform {
class FieldList;
class SceneObject;
class UiSlider;
class UiText;
struct SceneLoad;
}  // namespace platform

// The loading screen: loads the scene of the level being played with a progress bar and a
// random tip (scene-loading mode), or just fills the bar in a fixed time (timed mode), then
// closes and opens the main HUD.
class UI_Loading : public UIParent {
public:
    platform::Ref<platform::SceneObject> m_Panel_Obj;
    platform::Ref<platform::UiSlider> m_Loading_Slider;
    platform::Ref<platform::UiText> m_LoadingInfo_Text;
    int infoSum = 0;  // tip i has the text key "txt_loading_info_" + i
    float loadingSpeed = 5;
    float maxValue = 10;
    float curValue = 0;
    bool isStart = false;
    int loadType = 0;  // 0 timed, 1 scene loading
    int loadID = 0;
    std::shared_ptr<platform::SceneLoad> async;

    static void DescribeFields(platform::FieldList& f);

    void Update() override;
    void OpenPanel() override;  // scene-loading mode, then the companion

    // 1 = scene-loading mode, anything else = timed mode.
    void Init(int _type);
    void OnClose();

    // The level being played: the saved campaign level, or the temporary level past the table.
    static int PlayedLevel();
    // The scene number of a level: the saved draw when its record has a scene type, else its own.
    static int SceneNumberOf(int level);
    // Shown progress of a smoothed load value: a load held at 0.9 reads as full.
    static float ShownProgress(float value) { return value * 10.0f / 9.0f; }

private:
    void OnInit_Type_1();
    void OnInit_Type_0();
    void ShowRandomTip();
    bool IsNetworkHeld() const;

    bool activationAllowed = false;  // the scene may activate; close once it has
};
