#include "ui/UI_Pause.h"

#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "ui/UIManager.h"

void UI_Pause::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("m_Close_Btn_Obj", &UI_Pause::m_Close_Btn_Obj);
}

void UI_Pause::Awake() {
    if (!m_Close_Btn_Obj) return;
    if (auto* button = m_Close_Btn_Obj->Get<platform::UiButton>()) button->AddListener([this] { OnClick_Close_Btn(); });
}

// A panel that cannot be closed would trap the player, so its button closes it.
void UI_Pause::OnClick_Close_Btn() { UIManager::CloseUI(&Object(), false); }
