#pragma once
#include "platform/core/Behaviour.h"

namespace platform {
class FieldList;
}

// Marks one offer card of the strike shop; it carries no behaviour of its own.
class UI_Shop_Item : public platform::Behaviour {
public:
    static void DescribeFields(platform::FieldList&) {}
};
