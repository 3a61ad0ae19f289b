#pragma once
#include "platform/core/Behaviour.h"

namespace platform {
class FieldList;
}

// One star of the rate prompt's row; tapping it chooses it.
class UI_Rate_Star_Item : public platform::Behaviour {
public:
    int id = 0;  // index in the row

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;  // button

    void Init(int _id);
    void SetLit(bool lit);  // child 1 is the lit look
    void OnClick_StarItem_Btn();
};
