#pragma once

// Every panel's id; the value is also the index into the panel manager's tables.
enum class UIID : int {
    UI_None = 0,
    UI_Main = 1,
    UI_Top = 2,
    UI_Loading = 3,
    UI_Result = 4,
    UI_Setting = 5,
    UI_Pause = 6,
    UI_CutTo = 7,
    UI_Shop = 8,
    UI_GoldShop = 9,
    UI_Rate = 10,
    UI_Prompt = 11,
    UI_Relive = 12,
};
inline constexpr int kUIIDCount = 13;
