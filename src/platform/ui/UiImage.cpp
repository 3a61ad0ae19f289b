/*
 * Registers the image's fields by name and keeps the fill amount it reports within 0..1.
 */
#include "platform/ui/UiImage.h"

namespace platform {

namespace {

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // NaN too
    return v < 1.0f ? v : 1.0f;
}

}  // namespace

void UiImage::DescribeFields(FieldList& f) {
    f.Add("sprite", &UiImage::sprite);
    f.Add("color", &UiImage::color);
    f.Add("imageType", &UiImage::imageType);
    f.Add("fillMethod", &UiImage::fillMethod);
    f.Add("fillOrigin", &UiImage::fillOrigin);
    f.Add("fillClockwise", &UiImage::fillClockwise);
    f.Add("fillAmount", &UiImage::fillAmount);
    f.Add("raycastTarget", &UiImage::raycastTarget);
}

// Clamped on read as well as in SetFillAmount, because the registered field gives access to the
// raw member without passing through the setter.
float UiImage::FillAmount() const { return Clamp01(fillAmount); }

void UiImage::SetFillAmount(float amount) { fillAmount = Clamp01(amount); }

}  // namespace platform
