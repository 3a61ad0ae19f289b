/*
 * Numbers the packs each time the shop opens and closes the panel from its button. OpenPanel runs
 * Init ahead of the base class, so the packs already have their index and amount when the base
 * part opens.
 */
#include "ui/UI_GoldShop.h"

#include "platform/core/FieldList.h"
#include "platform/core/OwnedBy.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "ui/UIManager.h"
#include "ui/UI_GoldShop_Item.h"

void UI_GoldShop::DescribeFields(platform::FieldList& f) {
    UIParent::DescribeFields(f);
    f.Add("m_Close_Btn_Obj", &UI_GoldShop::m_Close_Btn_Obj);
    f.Add("m_GoldList_Tra", &UI_GoldShop::m_GoldList_Tra);
}

void UI_GoldShop::Awake() {
    instance = this;
    if (m_Close_Btn_Obj)
        if (auto* button = m_Close_Btn_Obj->Get<platform::UiButton>())
            button->AddListener(platform::OwnedBy(this, [this] { OnClick_Close_Btn(); }));
}

void UI_GoldShop::OnDestroy() {
    // Clears the pointer only if it is still this panel's: another panel whose Awake ran later
    // keeps its own.
    if (instance == this) instance = nullptr;
}

void UI_GoldShop::OpenPanel() {
    Init();
    UIParent::OpenPanel();
}

void UI_GoldShop::Init() {
    if (!m_GoldList_Tra) return;
    // The id is the child position, so a child without the component still uses up a number.
    for (int i = 0; i < m_GoldList_Tra->ChildCount(); ++i)
        if (auto* item = m_GoldList_Tra->Child(i)->Get<UI_GoldShop_Item>()) item->Init(i);
}

void UI_GoldShop::OnClick_Close_Btn() { UIManager::CloseUI(&Object(), false); }
