#pragma once
#include "platform/core/Behaviour.h"

// Like TextNode, but sets its label each time its object becomes active, so it needs no
// collection and works in templates spawned during play.
class TextNode_2 : public platform::Behaviour {
public:
    void OnEnable() override;
};
