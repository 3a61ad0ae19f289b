/*
 * Eases a fill image toward the thrower's rest fraction, starting from empty, and takes the colour
 * from the same eased value so the two change together.
 */
#include "sandbox/SandboxBar.h"

#include <algorithm>

#include "sandbox/SandboxThrower.h"
#include "platform/core/FieldList.h"
#include "platform/core/PlatformScene.h"
#include "platform/ui/UiImage.h"

using namespace platform;

void SandboxBar::DescribeFields(FieldList& f) {
    f.Add("fill", &SandboxBar::fill);
    f.Add("thrower", &SandboxBar::thrower);
    f.Add("fillSpeed", &SandboxBar::fillSpeed);
    f.Add("lowColor", &SandboxBar::lowColor);
    f.Add("fullColor", &SandboxBar::fullColor);
}

void SandboxBar::Start() {
    shown = 0;
    if (UiImage* image = fill.Get()) {
        image->SetFillAmount(0);
        image->color = lowColor;
    }
}

void SandboxBar::Update() {
    const SandboxThrower* source = thrower.Get();
    target = source ? source->RestFraction() : 0.0f;
    const float step = fillSpeed * Scene().GetClock().DeltaTime();
    // The min and max stop the step at the target: with fillSpeed 2 a 0.1 s frame steps 0.2, so
    // 0.9 heading for 1 lands on 1.
    shown = target > shown ? std::min(target, shown + step) : std::max(target, shown - step);
    if (UiImage* image = fill.Get()) {
        image->SetFillAmount(shown);
        image->color = glm::mix(lowColor, fullColor, shown);
    }
}
