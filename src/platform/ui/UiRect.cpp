/*
 * Turns anchors, pivot, size and anchored position into a rectangle and a local position.
 * Rectangles are worked out down the parent chain from the root canvas, and matrices are
 * multiplied along the same chain into canvas pixel space; neither is cached, so a query walks the
 * parents again. ApplyLayout writes the object's local position and remembers it in writtenLocal,
 * which is how the next layout tells a move made by other code from its own.
 */
#include "platform/ui/UiRect.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/SceneObject.h"
#include "platform/ui/UiCanvas.h"

namespace platform {

namespace {

float UnitsPerPixelOf(const UiCanvas* root) { return root ? root->UnitsPerPixel() : 1.0f; }

// The parent's rectangle comes first because anchors are fractions of it. The root canvas ends the
// recursion; without one, the topmost object lays out in an empty area, where sizeDelta alone
// gives it a size.
UiArea RectWithin(const SceneObject& object, const UiCanvas* root) {
    if (root && &root->Object() == &object) return root->Rect();
    const SceneObject* parent = object.Parent();
    const UiArea parentRect = parent ? RectWithin(*parent, root) : UiArea{};
    if (const UiRect* rect = object.Get<UiRect>()) return rect->RectIn(parentRect);
    return parentRect;
}

// The parent's matrix stands on the left, so a point goes through the element's own placement
// first. At the root canvas, BaseMatrix takes the place of the object's own transform.
glm::mat4 MatrixWithin(const SceneObject& object, const UiCanvas* root, float unitsPerPixel) {
    if (root && &root->Object() == &object) return root->BaseMatrix();
    const glm::mat4 local = UiRect::LocalPixelMatrix(object, unitsPerPixel);
    const SceneObject* parent = object.Parent();
    return parent ? MatrixWithin(*parent, root, unitsPerPixel) * local : local;
}

}  // namespace

void UiRect::DescribeFields(FieldList& f) {
    f.Add("anchorMin", &UiRect::anchorMin);
    f.Add("anchorMax", &UiRect::anchorMax);
    f.Add("pivot", &UiRect::pivot);
    f.Add("anchoredPosition", &UiRect::anchoredPosition);
    f.Add("sizeDelta", &UiRect::sizeDelta);
}

void UiRect::Awake() {
    UiCanvas* root = UiCanvas::RootOf(Object());
    if (root && &root->Object() == &Object()) return;  // a root canvas places itself
    // Place the canvas too (not in its own OnEnable: code may still switch it to world space
    // after adding it), so positions read right after a spawn are reference pixels.
    if (root) root->PlaceOnScreen();
    const SceneObject* parent = Object().Parent();
    ApplyLayout(parent ? RectOf(*parent) : UiArea{}, UnitsPerPixelOf(root));
}

// With a parent spanning x -540..540, anchors at 0 and 0.5 give lo -540 and hi 0; pivot 0.5 lands
// on -270, and an anchoredPosition of 10 makes it -260.
glm::vec2 UiRect::PivotIn(const UiArea& parentRect) const {
    const glm::vec2 size = parentRect.Size();
    const glm::vec2 lo = parentRect.min + anchorMin * size;
    const glm::vec2 hi = parentRect.min + anchorMax * size;
    return lo + (hi - lo) * pivot + anchoredPosition;
}

// With the same anchors the span is 540, so a sizeDelta of -40 gives width 500, from -250 to 250
// around a centred pivot. The anchored position plays no part here, since the origin is the pivot
// itself.
UiArea UiRect::RectIn(const UiArea& parentRect) const {
    const glm::vec2 span = (anchorMax - anchorMin) * parentRect.Size();
    const glm::vec2 size = span + sizeDelta;
    UiArea rect;
    rect.min = -pivot * size;
    rect.max = rect.min + size;
    return rect;
}

void UiRect::ApplyLayout(const UiArea& parentRect, float unitsPerPixel) {
    if (!(unitsPerPixel > 0.0f)) unitsPerPixel = 1.0f;
    SceneObject& object = Object();
    const glm::vec3 local = object.LocalPosition();
    // Before the first layout, placed is false, so the object's initial position does not
    // overwrite the configured anchoredPosition. Only x and y are compared, because z is passed
    // through unchanged.
    if (placed && (local.x != writtenLocal.x || local.y != writtenLocal.y)) {
        // Someone moved the object directly (a tween, a joystick): keep that place.
        const glm::vec2 size = parentRect.Size();
        const glm::vec2 lo = parentRect.min + anchorMin * size;
        const glm::vec2 hi = parentRect.min + anchorMax * size;
        // The inverse of PivotIn: if the anchors put the pivot at -270 and the object was moved to
        // x -200 at one unit per pixel, anchoredPosition becomes 70.
        anchoredPosition = glm::vec2(local) / unitsPerPixel - (lo + (hi - lo) * pivot);
    }
    const glm::vec2 at = PivotIn(parentRect) * unitsPerPixel;
    const glm::vec3 target(at.x, at.y, local.z);
    if (target != local) object.SetLocalPosition(target);
    writtenLocal = target;
    placed = true;
}

UiArea UiRect::Rect() const { return RectOf(Object()); }

void UiRect::SetAnchoredPosition(glm::vec2 value) {
    anchoredPosition = value;
    // An explicit anchored position wins over an older direct move not yet laid out.
    writtenLocal = Object().LocalPosition();
    placed = true;
    const SceneObject* parent = Object().Parent();
    ApplyLayout(parent ? RectOf(*parent) : UiArea{}, UnitsPerPixelOf(UiCanvas::RootOf(Object())));
}

void UiRect::SetSize(glm::vec2 size) {
    const SceneObject* parent = Object().Parent();
    const UiArea parentRect = parent ? RectOf(*parent) : UiArea{};
    // The pivot's place does not depend on sizeDelta, so the object need not be laid out again
    // here. With an anchor span of 540, asking for 500 stores -40.
    sizeDelta = size - (anchorMax - anchorMin) * parentRect.Size();
}

std::array<glm::vec3, 4> UiRect::WorldCorners() const {
    const UiCanvas* root = UiCanvas::RootOf(Object());
    glm::mat4 toWorld = CanvasMatrixOf(Object());
    // On a world canvas the matrix so far ends in canvas pixels, so these are scaled to world
    // units before the canvas object's own placement applies. Screen canvas pixels already are
    // world units.
    if (root && root->mode == UiCanvas::Mode::WorldSpace)
        toWorld = root->Object().LocalToWorld() *
                  glm::scale(glm::mat4(1.0f), glm::vec3(root->UnitsPerPixel())) * toWorld;
    const UiArea r = Rect();
    const glm::vec2 corners[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
    std::array<glm::vec3, 4> out;
    for (int i = 0; i < 4; ++i) out[i] = glm::vec3(toWorld * glm::vec4(corners[i], 0.0f, 1.0f));
    return out;
}

UiArea UiRect::RectOf(const SceneObject& object) { return RectWithin(object, UiCanvas::RootOf(object)); }

glm::mat4 UiRect::CanvasMatrixOf(const SceneObject& object) {
    const UiCanvas* root = UiCanvas::RootOf(object);
    return MatrixWithin(object, root, UnitsPerPixelOf(root));
}

// A point is scaled, then rotated, then moved, so the pivot at the origin stays fixed under scale
// and rotation.
glm::mat4 UiRect::LocalPixelMatrix(const SceneObject& object, float unitsPerPixel) {
    if (!(unitsPerPixel > 0.0f)) unitsPerPixel = 1.0f;
    glm::mat4 m = glm::translate(glm::mat4(1.0f), object.LocalPosition() / unitsPerPixel);
    m *= glm::mat4_cast(object.LocalRotation());
    return glm::scale(m, object.LocalScale());
}

}  // namespace platform
