#include "platform/ui/UiButton.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/UiImage.h"

namespace platform {

void UiButton::DescribeFields(FieldList& f) {
    f.Add("interactable", &UiButton::interactable);
    f.Add("targetImage", &UiButton::targetImage);
    f.Add("normalColor", &UiButton::normalColor);
    f.Add("pressedColor", &UiButton::pressedColor);
    f.Add("disabledColor", &UiButton::disabledColor);
}

void UiButton::OnDisable() {
    pressed = false;
    // A switched-off button leaves its image as drawn without it.
    if (UiImage* image = TargetImage()) image->SetTint(glm::vec4(1.0f));
}

void UiButton::AddListener(std::function<void()> listener) {
    if (listener) listeners.push_back(std::move(listener));
}

void UiButton::Click() {
    // A copy: a listener may change the list or destroy the button (the destroy is deferred,
    // but the vector must not be touched while it is walked).
    const std::vector<std::function<void()>> calls = listeners;
    for (const auto& call : calls) call();
}

UiImage* UiButton::TargetImage() const {
    if (UiImage* image = targetImage.Get()) return image;
    return Object().Get<UiImage>();
}

glm::vec4 UiButton::StateColor() const {
    if (!interactable) return disabledColor;
    return pressed ? pressedColor : normalColor;
}

}  // namespace platform
