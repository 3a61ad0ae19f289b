/*
 * Registers a label's text, font size, colours, alignment, pointer blocking and outline with a
 * FieldList under their member names.
 */
#include "platform/ui/UiText.h"

namespace platform {

void UiText::DescribeFields(FieldList& f) {
    f.Add("text", &UiText::text);
    f.Add("fontSize", &UiText::fontSize);
    f.Add("color", &UiText::color);
    f.Add("align", &UiText::align);
    f.Add("raycastTarget", &UiText::raycastTarget);
    f.Add("outlineColor", &UiText::outlineColor);
    f.Add("outlineWidth", &UiText::outlineWidth);
}

}  // namespace platform
