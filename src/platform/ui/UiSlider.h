#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/ui/UiRect.h"

namespace platform {

// A value between min and max shown by a fill rectangle and a handle, and, while interactable,
// set by pressing or dragging the pointer along it. The value is always clamped into the range
// (min above max is read as the range between them) and rounded when wholeNumbers is set.
//
// Visuals follow the value: the fill's anchors span 0 .. value along the direction (a Filled
// image on the fill gets the fill amount instead), the handle's anchors sit at the value. The
// track the pointer is read along is the handle's parent, else the fill's parent, else the
// slider's own rectangle.
class UiSlider : public Behaviour {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    bool interactable = true;
    Direction direction = Direction::LeftToRight;
    Ref<UiRect> fillRect;
    Ref<UiRect> handleRect;

    static void DescribeFields(FieldList& f);

    void Awake() override;

    float MinValue() const { return minValue; }
    float MaxValue() const { return maxValue; }
    bool WholeNumbers() const { return wholeNumbers; }
    float Value() const { return value; }
    // 0 at min, 1 at max; 0 when the range is empty.
    float NormalizedValue() const;

    // Each setter re-clamps the value and tells the listeners when it changed.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool v);
    void SetValue(float v);
    void SetNormalizedValue(float t);
    void SetValueWithoutNotify(float v);

    void AddListener(std::function<void(float)> listener);
    void RemoveAllListeners() { listeners.clear(); }

    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
    // Lays the fill and the handle out from the value.
    void UpdateVisuals();
    // The object whose rectangle is the track.
    const SceneObject& Track() const;
    // Sets the value from a point in the track's own pixel space.
    void SetFromTrackPoint(glm::vec2 local, const UiArea& track);

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);

    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    bool wholeNumbers = false;
    std::vector<std::function<void(float)>> listeners;
};

}  // namespace platform
