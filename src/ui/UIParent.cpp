#include "ui/UIParent.h"

#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "ui/UIManager.h"

void UIParent::DescribeFields(platform::FieldList& f) {
    f.AddEnum("m_Top_UIID", &UIParent::m_Top_UIID, UIIDNames());
    f.AddEnum("siruiid", &UIParent::siruiid, UIIDNames());
    f.AddEnum("fromuiid", &UIParent::fromuiid, UIIDNames());
}

const std::vector<std::string>& UIParent::UIIDNames() {
    static const std::vector<std::string> names = {
        "UI_None",  "UI_Main",     "UI_Top",  "UI_Loading", "UI_Result", "UI_Setting", "UI_Pause",
        "UI_CutTo", "UI_Shop",     "UI_GoldShop", "UI_Rate", "UI_Prompt", "UI_Relive"};
    return names;
}

void UIParent::OpenPanel() {
    if (m_Top_UIID != UIID::UI_None) UIManager::OpenUI(m_Top_UIID, UIID::UI_None);
}

void UIParent::ClosePanel(bool isAnim) {
    if (!Object().ActiveInHierarchy()) return;
    // Hidden within the call when there is nothing to wait for: a routine that deactivates
    // its own object while it is still running would be stopped in the middle of its body.
    if (!isAnim) {
        Object().SetActive(false);
        return;
    }
    StartRoutine(IClosePanel(isAnim));
}

platform::Routine UIParent::IClosePanel(bool isAnim) {
    if (isAnim) co_await platform::WaitSeconds(0.5);
    Object().SetActive(false);
}

platform::SceneObject* UIParent::FindObj(const std::string& name) const {
    for (platform::SceneObject* child : Object().Children())
        if (child->Name() == name) return child;
    return nullptr;
}
