#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {

class UiImage;

// A clickable element. The pointer reaches it through the topmost raycast target under the
// pointer: that target's object or its nearest ancestor with a button. A click fires on release
// when press and release both reach the same button and it is interactable (and active and
// enabled) at both moments. Its target image shows normalColor, pressedColor while the finger
// that pressed it is on it, or disabledColor while not interactable.
class UiButton : public Behaviour {
public:
    bool interactable = true;
    Ref<UiImage> targetImage;  // empty: the image on the button's own object
    glm::vec4 normalColor{1.0f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    static void DescribeFields(FieldList& f);

    void OnDisable() override;

    void AddListener(std::function<void()> listener);
    void RemoveAllListeners() { listeners.clear(); }
    size_t ListenerCount() const { return listeners.size(); }
    // Runs every listener once, as a click does. Listeners may add or remove listeners, or
    // destroy the button: the ones registered when the click began all run.
    void Click();

    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    bool IsPressed() const { return pressed; }
    UiImage* TargetImage() const;
    // The colour its state asks for (the UI service applies it to the target image).
    glm::vec4 StateColor() const;

private:
    friend class PlatformUi;
    std::vector<std::function<void()>> listeners;
    bool pressed = false;
};

}  // namespace platform
