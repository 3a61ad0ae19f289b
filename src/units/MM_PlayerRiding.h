#pragma once
#include "units/MM_Player.h"

namespace platform {
class FieldList;
}

// The commander on his mount: the commander in every respect (steering, stack, firing,
// regeneration) with the mount's own unit row, model and weapons, except that his death
// also loses the mount and leaves a regular commander where he fell.
class MM_PlayerRiding : public MM_Player {
public:
    static void DescribeFields(platform::FieldList& f) { MM_Player::DescribeFields(f); }

    void SetSoldierState(SoldierState _state, float _time) override;
    void OnDeath() override;
};
