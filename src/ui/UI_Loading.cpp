/*
 * Fills the loading bar and hands over to the main HUD. The OnInit methods prepare one of two
 * modes and set isStart last; Update then advances curValue until the mode's end condition holds
 * and calls OnClose. In scene mode the bar follows the load, and the scene is held back until the
 * bar looks full. In timed mode no load is kept and only time counts.
 */
#include "ui/UI_Loading.h"

#include <algorithm>
#include <string>

#include "data/StaticData.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "platform/core/FieldList.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "ui/UIManager.h"

void UI_Loading::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("m_Panel_Obj", &UI_Loading::m_Panel_Obj);
    f.Add("m_Loading_Slider", &UI_Loading::m_Loading_Slider);
    f.Add("m_LoadingInfo_Text", &UI_Loading::m_LoadingInfo_Text);
    f.Add("infoSum", &UI_Loading::infoSum);
    f.Add("loadingSpeed", &UI_Loading::loadingSpeed);
    f.Add("maxValue", &UI_Loading::maxValue);
    f.Add("curValue", &UI_Loading::curValue);
    f.Add("isStart", &UI_Loading::isStart);
    f.Add("loadType", &UI_Loading::loadType);
    f.Add("loadID", &UI_Loading::loadID);
}

int UI_Loading::PlayedLevel() {
    const int level = UserData::GetRecentLevel();
    // With 30 level records, level 30 plays its own record and level 31 plays the temporary level.
    if (level > static_cast<int>(UI_Config::levelConfig.levels.size())) return UserData::GetTemporaryLevel();
    return level;
}

int UI_Loading::SceneNumberOf(int level) {
    const LevelData* data = UI_Config::GetLevelData(level);
    if (!data) {
        // Not a state the game reaches with sound tables; the drawn scene is at least a real one.
        spdlog::error("UI_Loading: no level record {}; loading the drawn scene", level);
        return UserData::GetRecentLoadID();
    }
    return data->sceneType != 0 ? UserData::GetRecentLoadID() : data->sceneID;
}

void UI_Loading::OpenPanel() {
    // Opening always selects scene mode, so a caller that wants timed mode must call Init after
    // this.
    loadType = 1;
    OnInit_Type_1();
    UIParent::OpenPanel();
}

void UI_Loading::Init(int _type) {
    loadType = _type == 1 ? 1 : 0;
    if (loadType == 1) OnInit_Type_1();
    else OnInit_Type_0();
}

void UI_Loading::OnInit_Type_1() {
    isStart = false;
    activationAllowed = false;
    loadID = SceneNumberOf(PlayedLevel());
    const std::string name = "GameScene_" + std::to_string(loadID);
    // Reopened while its own load still runs: follow that load, a second one would be refused.
    if (!async || async->isDone || async->name != name) async = Scene().LoadSceneAsync(name);
    async->allowActivation = false;  // the bar decides when the scene may appear
    if (!async->error.empty()) spdlog::error("UI_Loading: GameScene_{} not loaded: {}", loadID, async->error);
    ShowRandomTip();
    curValue = 0;
    if (auto* slider = m_Loading_Slider.Get()) {
        slider->SetMaxValue(1);
        slider->SetValue(0);
    }
    isStart = true;
}

void UI_Loading::OnInit_Type_0() {
    isStart = false;
    // Lets go of a load from an earlier scene-mode run; timed mode never looks at it.
    async.reset();
    ShowRandomTip();
    curValue = 0;
    if (auto* slider = m_Loading_Slider.Get()) {
        slider->SetMaxValue(maxValue);
        slider->SetValue(0);
    }
    isStart = true;
}

void UI_Loading::ShowRandomTip() {
    if (infoSum <= 0 || !m_LoadingInfo_Text) return;
    // The text keys run from 0 to infoSum - 1, taking the upper bound as excluded.
    const int tip = Ctx().Rng().RangeInt(0, infoSum);
    m_LoadingInfo_Text->text = UI_Config::GetTxt("txt_loading_info_" + std::to_string(tip));
}

bool UI_Loading::IsNetworkHeld() const {
    return StaticData::detectionNetwork == 1 && !Ctx().App().InternetReachable();
}

void UI_Loading::Update() {
    // While the network check holds, neither mode moves on, so the panel cannot close either.
    if (!isStart || IsNetworkHeld()) return;
    const float dt = Scene().GetClock().DeltaTime();
    if (loadType == 1) {
        if (!async) return;
        // The scene activates at the start of the frame after it is allowed to; the HUD opens
        // once it is there, so the game is built into the new level scene.
        if (activationAllowed) {
            if (async->isDone) {
                isStart = false;
                OnClose();
            }
            return;
        }
        // Closes a share of the remaining gap each frame: at dt 0.02 the share is 0.04. The clamp
        // to 1 stops a frame longer than half a second from overshooting the real progress.
        curValue += (async->progress - curValue) * std::min(1.0f, std::max(0.0f, 2.0f * dt));
        const float shown = ShownProgress(curValue);
        if (auto* slider = m_Loading_Slider.Get()) slider->SetValue(shown);
        // Smoothing only creeps towards the held 0.9, so waiting for exactly 1 could stall. The
        // limit is met at a curValue of about 0.8955, since 0.8955 * 10 / 9 = 0.995.
        if (shown >= 0.995f) {
            async->allowActivation = true;
            activationAllowed = true;
        }
        return;
    }
    // Tested before adding time, so the full bar stays for one more update. With the defaults, 10
    // at 5 per second takes about two seconds.
    if (curValue >= maxValue) {
        isStart = false;
        OnClose();
        return;
    }
    curValue += dt * loadingSpeed;
    if (auto* slider = m_Loading_Slider.Get()) slider->SetValue(curValue);
}

void UI_Loading::OnClose() {
    UIManager::CloseUI(&Object(), false);
    UIManager::OpenUI(UIID::UI_Main, UIID::UI_None);
}
