/*
 * Counts how often walkers enter, stay in and leave a trigger zone and shows it as text and ground
 * colour. Each trigger callback drops colliders that IsWalker rejects, updates the shared counters
 * or `inside`, then has Refresh redraw both.
 */
#include "app/SandboxZone.h"

#include <spdlog/fmt/fmt.h>

#include "app/SandboxWalker.h"
#include "platform/Body.h"
#include "platform/Collider.h"
#include "platform/FieldList.h"
#include "platform/GroundDecal.h"
#include "platform/SceneObject.h"
#include "platform/UiText.h"

using namespace platform;

void SandboxZone::DescribeFields(FieldList& f) {
    f.Add("label", &SandboxZone::label);
    f.Add("decal", &SandboxZone::decal);
    f.Add("idleColor", &SandboxZone::idleColor);
    f.Add("insideColor", &SandboxZone::insideColor);
}

// A collider with a body is judged by the body's object alone; only one without a body looks for a
// walker through GetInParent.
bool SandboxZone::IsWalker(const Collider& other) {
    if (const Body* body = other.AttachedBody()) return body->Object().Get<SandboxWalker>() != nullptr;
    return other.Object().GetInParent<SandboxWalker>() != nullptr;
}

void SandboxZone::OnTriggerEnter(Collider& other) {
    if (!IsWalker(other)) return;
    ++enters;
    inside = true;
    Refresh();
}

void SandboxZone::OnTriggerStay(Collider& other) {
    if (!IsWalker(other)) return;
    ++stays;
    Refresh();
}

void SandboxZone::OnTriggerExit(Collider& other) {
    if (!IsWalker(other)) return;
    ++exits;
    inside = false;
    Refresh();
}

void SandboxZone::Refresh() {
    if (UiText* text = label.Get()) text->text = fmt::format("in {}  stay {}  out {}", enters, stays, exits);
    if (GroundDecal* ground = decal.Get()) ground->color = inside ? insideColor : idleColor;
}
