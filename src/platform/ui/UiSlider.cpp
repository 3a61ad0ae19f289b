/*
 * Keeps a value within a range and shows it through the anchors of a fill and a handle, or through
 * a filled image's amount. After Awake, the setters go through Set, which clamps, stores, updates
 * the visuals and only then calls the listeners. A pointer position enters at SetFromTrackPoint,
 * becomes a 0..1 fraction along the track and is mapped to the range by SetNormalizedValue.
 */
#include "platform/ui/UiSlider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/ui/UiImage.h"

namespace platform {

void UiSlider::DescribeFields(FieldList& f) {
    f.Add("interactable", &UiSlider::interactable);
    f.Add("direction", &UiSlider::direction);
    f.Add("fillRect", &UiSlider::fillRect);
    f.Add("handleRect", &UiSlider::handleRect);
    f.Add("minValue", &UiSlider::minValue);
    f.Add("maxValue", &UiSlider::maxValue);
    f.Add("wholeNumbers", &UiSlider::wholeNumbers);
    f.Add("value", &UiSlider::value);
}

void UiSlider::Awake() {
    value = Clamp(value);  // a loaded value may lie outside the loaded range
    UpdateVisuals();
}

// The limits are sorted first because std::clamp needs them in order and minValue may exceed
// maxValue. Rounding comes before clamping, so the result stays in range even when a limit is
// fractional.
float UiSlider::Clamp(float v) const {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    if (wholeNumbers) v = std::round(v);
    return std::clamp(v, lo, hi);
}

float UiSlider::NormalizedValue() const {
    if (minValue == maxValue) return 0.0f;
    // Reversed limits work too: with min 10 and max 0, a value of 7.5 gives -2.5 / -10 = 0.25.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void UiSlider::Set(float v, bool notify) {
    const float next = Clamp(v);
    // An unchanged value stops here, with no redraw and no listener calls.
    if (next == value) return;
    value = next;
    UpdateVisuals();
    if (!notify) return;
    const std::vector<std::function<void(float)>> calls = listeners;  // listeners may edit the list
    for (const auto& call : calls) call(value);
}

void UiSlider::SetMinValue(float v) {
    minValue = v;
    Set(value, true);
    // Needed even when Set changes nothing, because the fraction depends on the limits: value 5 in
    // 0..10 shows 0.5, but after raising the minimum to 4 it shows 1/6.
    UpdateVisuals();
}

void UiSlider::SetMaxValue(float v) {
    maxValue = v;
    Set(value, true);
    UpdateVisuals();
}

void UiSlider::SetWholeNumbers(bool v) {
    wholeNumbers = v;
    Set(value, true);
}

void UiSlider::SetValue(float v) { Set(v, true); }

void UiSlider::SetNormalizedValue(float t) {
    if (std::isnan(t)) t = 0.0f;
    Set(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f), true);
}

void UiSlider::SetValueWithoutNotify(float v) { Set(v, false); }

void UiSlider::AddListener(std::function<void(float)> listener) {
    if (listener) listeners.push_back(std::move(listener));
}

void UiSlider::UpdateVisuals() {
    const int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const float t = NormalizedValue();
    if (UiRect* fill = fillRect.Get()) {
        // Both axes are reset to full stretch first, so a changed direction leaves no old anchors
        // behind. At t 0.25, LeftToRight then sets the right anchor to 0.25 and RightToLeft the
        // left one to 0.75.
        fill->anchorMin = glm::vec2(0.0f);
        fill->anchorMax = glm::vec2(1.0f);
        UiImage* image = fill->Object().Get<UiImage>();
        if (image && image->imageType == UiImage::Type::Filled) {
            image->SetFillAmount(t);
        } else if (reverse) {
            fill->anchorMin[axis] = 1.0f - t;
        } else {
            fill->anchorMax[axis] = t;
        }
    }
    if (UiRect* handle = handleRect.Get()) {
        handle->anchorMin = glm::vec2(0.0f);
        handle->anchorMax = glm::vec2(1.0f);
        handle->anchorMin[axis] = handle->anchorMax[axis] = reverse ? 1.0f - t : t;
    }
}

// Fill and handle anchors are fractions of their parent's rectangle, so that parent is the track
// to measure the pointer in; the handle's comes first.
const SceneObject& UiSlider::Track() const {
    if (UiRect* handle = handleRect.Get(); handle && handle->Object().Parent())
        return *handle->Object().Parent();
    if (UiRect* fill = fillRect.Get(); fill && fill->Object().Parent()) return *fill->Object().Parent();
    return Object();
}

void UiSlider::SetFromTrackPoint(glm::vec2 local, const UiArea& track) {
    const int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const float length = track.Size()[axis];
    // A track without length leaves the value as it is and avoids a division by zero.
    if (!(length > 0.0f)) return;
    float t = std::clamp((local[axis] - track.min[axis]) / length, 0.0f, 1.0f);
    // Mirrors the reversal in UpdateVisuals: on a track from -100 to 100, a point at 50 gives
    // 0.75, or 0.25 when reversed.
    if (reverse) t = 1.0f - t;
    SetNormalizedValue(t);
}

}  // namespace platform
