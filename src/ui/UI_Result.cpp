/*
 * Offers restart, next and close on the result panel, and each of them closes it through
 * UIManager. Only restart also touches the game, through the game manager's static instance.
 */
#include "ui/UI_Result.h"

#include "game/MM_GameManager.h"
#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "ui/UIManager.h"

namespace {
// Leaves a button unbound, without failing, when its slot is empty or its object has no UiButton.
void Bind(const platform::Ref<platform::SceneObject>& obj, std::function<void()> action) {
    if (!obj) return;
    if (auto* button = obj->Get<platform::UiButton>()) button->AddListener(std::move(action));
}
}  // namespace

void UI_Result::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("m_Restart_Btn_Obj", &UI_Result::m_Restart_Btn_Obj);
    f.Add("m_NextLevel_Btn_Obj", &UI_Result::m_NextLevel_Btn_Obj);
}

void UI_Result::Awake() {
    instance = this;
    Bind(m_Restart_Btn_Obj, [this] { OnClick_Restart_Btn(); });
    Bind(m_NextLevel_Btn_Obj, [this] { OnClick_Nextlevel_Btn(); });
}

void UI_Result::OnDestroy() {
    // Leaves the pointer alone if another panel has since taken it over.
    if (instance == this) instance = nullptr;
}

// The level object, the base and the gold on the ground stay as they are.
void UI_Result::OnClick_Restart_Btn() {
    UIManager::CloseUI(&Object(), false);
    if (MM_GameManager* gm = MM_GameManager::instance) {
        // The player is set up before the state returns to Playing. With no game manager the panel
        // just closes.
        gm->OnInit_Player();
        gm->gameState = GameState::Playing;
    }
}

void UI_Result::OnClick_Nextlevel_Btn() { UIManager::CloseUI(&Object(), false); }

void UI_Result::OnClick_Close_Btn() { UIManager::CloseUI(&Object(), false); }
