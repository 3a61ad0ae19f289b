/*
 * Ties each UI behaviour class to the text name that scene and template files use for it. All the
 * work is one run of Register calls with no state kept here, and the headers are included because
 * each call needs the class itself as a template argument.
 */
#include "ui/UiBehaviours.h"

#include "platform/core/BehaviourTypes.h"
#include "ui/AddItem_Anim.h"
#include "ui/EasyAnimation_Enlarge.h"
#include "ui/EasyAnimation_Fade.h"
#include "ui/EasyAnimation_Move.h"
#include "ui/EasyAnimation_Rotate.h"
#include "ui/ObjectTimeDie.h"
#include "ui/UIAnimation.h"
#include "ui/UIManager.h"
#include "ui/UI_BtnShow.h"
#include "ui/UI_BtnShowTime.h"
#include "ui/UI_CutTo.h"
#include "ui/UI_GoldShop.h"
#include "ui/UI_GoldShop_Item.h"
#include "ui/UI_Loading.h"
#include "ui/UI_Main.h"
#include "ui/UI_Pause.h"
#include "ui/UI_Rate.h"
#include "ui/UI_Rate_Star_Item.h"
#include "ui/UI_Result.h"
#include "ui/UI_Setting.h"
#include "ui/UI_Shop.h"
#include "ui/UI_Shop_Item.h"
#include "ui/UI_Top.h"

// Call this before loading any scene or template that names one of these behaviours. A new
// behaviour needs both its include above and a line here.
void RegisterUiBehaviours() {
    // The string is the name stored in the data files and is separate from the class name.
    // Renaming the class in code can leave the string alone, but changing the string breaks files
    // that still use the old one.
    platform::BehaviourTypes::Register<ObjectTimeDie>("ObjectTimeDie");
    platform::BehaviourTypes::Register<UIAnimation>("UIAnimation");
    platform::BehaviourTypes::Register<EasyAnimation_Enlarge>("EasyAnimation_Enlarge");
    platform::BehaviourTypes::Register<EasyAnimation_Move>("EasyAnimation_Move");
    platform::BehaviourTypes::Register<EasyAnimation_Rotate>("EasyAnimation_Rotate");
    platform::BehaviourTypes::Register<EasyAnimation_Fade>("EasyAnimation_Fade");
    platform::BehaviourTypes::Register<AddItem_Anim>("AddItem_Anim");
    platform::BehaviourTypes::Register<UIManager>("UIManager");
    platform::BehaviourTypes::Register<UI_Main>("UI_Main");
    platform::BehaviourTypes::Register<UI_BtnShow>("UI_BtnShow");
    platform::BehaviourTypes::Register<UI_BtnShowTime>("UI_BtnShowTime");
    platform::BehaviourTypes::Register<UI_Loading>("UI_Loading");
    platform::BehaviourTypes::Register<UI_CutTo>("UI_CutTo");
    platform::BehaviourTypes::Register<UI_Result>("UI_Result");
    platform::BehaviourTypes::Register<UI_Setting>("UI_Setting");
    platform::BehaviourTypes::Register<UI_Pause>("UI_Pause");
    platform::BehaviourTypes::Register<UI_Top>("UI_Top");
    platform::BehaviourTypes::Register<UI_Shop>("UI_Shop");
    // Registered although it has no behaviour of its own, so that objects carrying this marker can
    // still be loaded by name.
    platform::BehaviourTypes::Register<UI_Shop_Item>("UI_Shop_Item");
    platform::BehaviourTypes::Register<UI_GoldShop>("UI_GoldShop");
    platform::BehaviourTypes::Register<UI_GoldShop_Item>("UI_GoldShop_Item");
    platform::BehaviourTypes::Register<UI_Rate>("UI_Rate");
    platform::BehaviourTypes::Register<UI_Rate_Star_Item>("UI_Rate_Star_Item");
}
