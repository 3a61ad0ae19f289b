/*
 * Passes a tap on one star to the current prompt as that star's row index; the prompt in turn
 * numbers the stars through Init and lights them through SetLit.
 */
#include "ui/UI_Rate_Star_Item.h"

#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "ui/UI_Rate.h"

void UI_Rate_Star_Item::DescribeFields(platform::FieldList& f) { f.Add("id", &UI_Rate_Star_Item::id); }

void UI_Rate_Star_Item::Awake() {
    if (auto* button = Object().Get<platform::UiButton>())
        button->AddListener(platform::OwnedBy(this, [this] { OnClick_StarItem_Btn(); }));
}

void UI_Rate_Star_Item::Init(int _id) {
    id = _id;
    SetLit(false);
}

void UI_Rate_Star_Item::SetLit(bool lit) {
    // Index 1 needs at least two children; with fewer the call does nothing.
    if (Object().ChildCount() > 1) Object().Child(1)->SetActive(lit);
}

void UI_Rate_Star_Item::OnClick_StarItem_Btn() {
    if (UI_Rate::instance) UI_Rate::instance->OnClickStarItem(id);
}
