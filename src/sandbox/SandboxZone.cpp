/*
 * Filters trigger callbacks down to the walker, turns them into counters and an inside flag, and
 * redraws the label and the decal from those. Anything else returns before the state changes, so
 * the display depends on the walker alone.
 */
#include "sandbox/SandboxZone.h"

#include <spdlog/fmt/fmt.h>

#include "sandbox/SandboxWalker.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/core/FieldList.h"
#include "platform/visual/GroundDecal.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiText.h"

using namespace platform;

void SandboxZone::DescribeFields(FieldList& f) {
    f.Add("label", &SandboxZone::label);
    f.Add("decal", &SandboxZone::decal);
    f.Add("idleColor", &SandboxZone::idleColor);
    f.Add("insideColor", &SandboxZone::insideColor);
}

bool SandboxZone::IsWalker(const Collider& other) {
    // A collider attached to a body is judged by that body's object alone. The parent search below
    // is only for colliders without a body.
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
    // The colour is picked from the flag on every refresh, so Start also puts the idle colour on
    // the decal before anyone has entered.
    if (GroundDecal* ground = decal.Get()) ground->color = inside ? insideColor : idleColor;
}
