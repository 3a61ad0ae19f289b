/*
 * Attaches a click listener to a button in Awake; a click raises the count and rewrites the label
 * from it. Start writes the label too, so it shows zero before the first click.
 */
#include "sandbox/SandboxCounterButton.h"

#include <spdlog/fmt/fmt.h>

#include "platform/core/FieldList.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiText.h"

using namespace platform;

void SandboxCounterButton::DescribeFields(FieldList& f) {
    f.Add("button", &SandboxCounterButton::button);
    f.Add("label", &SandboxCounterButton::label);
    f.Add("caption", &SandboxCounterButton::caption);
}

void SandboxCounterButton::Awake() {
    // The assigned button wins; with neither that nor one on this object, no listener is added and
    // the count stays put.
    if (!button) button = Object().Get<UiButton>();
    UiButton* target = button.Get();
    if (!target) return;
    // The button may outlive this behaviour: the listener checks first.
    Ref<SandboxCounterButton> self(this);
    target->AddListener([self] {
        if (SandboxCounterButton* counter = self.Get()) counter->OnClick();
    });
}

void SandboxCounterButton::OnClick() {
    ++clicks;
    Refresh();
}

void SandboxCounterButton::Refresh() {
    if (UiText* text = label.Get()) text->text = fmt::format("{}: {}", caption, clicks);
}
