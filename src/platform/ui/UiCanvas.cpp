/*
 * Supplies the rectangle, pixel origin and unit scale that element layout starts from, each chosen
 * by mode. RootOf picks the canvas an element belongs to, and the layout in UiRect then reads the
 * other values from it. Enabling and disabling add the canvas to and remove it from the scene's
 * PlatformUi, if there is one.
 */
#include "platform/ui/UiCanvas.h"

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/ui/PlatformUi.h"
#include "platform/core/SceneObject.h"

namespace platform {

void UiCanvas::DescribeFields(FieldList& f) {
    f.Add("mode", &UiCanvas::mode);
    f.Add("sortOrder", &UiCanvas::sortOrder);
    f.Add("size", &UiCanvas::size);
    f.Add("pivot", &UiCanvas::pivot);
    f.Add("pixelsPerUnit", &UiCanvas::pixelsPerUnit);
    f.Add("faceCamera", &UiCanvas::faceCamera);
    f.Add("depthTest", &UiCanvas::depthTest);
}

void UiCanvas::OnEnable() {
    if (PlatformUi* ui = PlatformUi::For(Scene())) ui->AddCanvas(*this);
}

void UiCanvas::OnDisable() {
    if (PlatformUi* ui = PlatformUi::For(Scene())) ui->RemoveCanvas(*this);
}

// A screen canvas gives (-540, -960) to (540, 960); a world canvas of size (200, 50) with pivot
// (0, 0.5) gives (0, -25) to (200, 25).
UiArea UiCanvas::Rect() const {
    const glm::vec2 full = mode == Mode::ScreenSpace ? glm::vec2(kReferenceWidth, kReferenceHeight) : size;
    const glm::vec2 at = mode == Mode::ScreenSpace ? glm::vec2(0.5f) : pivot;
    UiArea rect;
    rect.min = -at * full;
    rect.max = rect.min + full;
    return rect;
}

glm::mat4 UiCanvas::BaseMatrix() const {
    if (mode == Mode::WorldSpace) return glm::mat4(1.0f);
    return glm::translate(glm::mat4(1.0f), glm::vec3(kReferenceWidth * 0.5f, kReferenceHeight * 0.5f, 0.0f));
}

float UiCanvas::UnitsPerPixel() const {
    if (mode == Mode::ScreenSpace) return 1.0f;
    return 1.0f / (pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f);
}

void UiCanvas::PlaceOnScreen() {
    if (mode != Mode::ScreenSpace) return;
    SceneObject& object = Object();
    // Canvas pixels are then world units, so element positions read as reference pixels.
    const glm::vec3 centre(kReferenceWidth * 0.5f, kReferenceHeight * 0.5f, 0.0f);
    // Each setter runs only on a real difference, so repeated layout calls leave a canvas already
    // in place untouched.
    if (!glm::all(glm::epsilonEqual(object.Position(), centre, 1e-3f))) object.SetPosition(centre);
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    if (!glm::all(glm::epsilonEqual(object.Rotation(), identity, 1e-6f))) object.SetRotation(identity);
    if (object.LocalScale() != glm::vec3(1.0f)) object.SetLocalScale(glm::vec3(1.0f));
}

// The walk goes on to the top instead of stopping at the first match, so the last one kept is the
// outermost. Returns null when no enabled canvas is found.
UiCanvas* UiCanvas::RootOf(const SceneObject& object) {
    UiCanvas* found = nullptr;
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (UiCanvas* canvas = o->Get<UiCanvas>(); canvas && canvas->Enabled()) found = canvas;
    return found;
}

}  // namespace platform
