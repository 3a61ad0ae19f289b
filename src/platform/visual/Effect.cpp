/*
 * Ages an effect by the scene clock's delta and, once the duration is reached, destroys or
 * deactivates its object.
 */
#include "platform/visual/Effect.h"

#include "platform/core/Platform.h"

namespace platform {

void Effect::OnEnable() {
    // Restarting from zero lets a deactivated effect play in full when its object is activated
    // again.
    elapsed = 0;
    seed = Ctx().Rng().Value01();
}

void Effect::Update() {
    elapsed += Scene().GetClock().DeltaTime();
    if (elapsed < duration) return;
    if (destroyWhenDone) Scene().Destroy(&Object());
    else Object().SetActive(false);
}

void Effect::DescribeFields(FieldList& f) {
    f.AddEnum("kind", &Effect::kind, {"Flash", "Burst", "Smoke", "Ring"});
    f.Add("size", &Effect::size);
    f.Add("color", &Effect::color);
    f.Add("duration", &Effect::duration);
    f.Add("groundAligned", &Effect::groundAligned);
    f.Add("destroyWhenDone", &Effect::destroyWhenDone);
}

}  // namespace platform
