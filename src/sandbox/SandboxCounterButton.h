#pragma once
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {
class UiButton;
class UiText;
}  // namespace platform

// Counts the clicks of a screen button and shows "<caption>: <count>" on a label.
class SandboxCounterButton : public platform::Behaviour {
public:
    platform::Ref<platform::UiButton> button;  // empty: the button on this object
    platform::Ref<platform::UiText> label;
    std::string caption = "Taps";

    static void DescribeFields(platform::FieldList& f);

    void Awake() override;
    void Start() override { Refresh(); }

    int clicks = 0;  // read by the tests

private:
    void OnClick();
    void Refresh();
};
