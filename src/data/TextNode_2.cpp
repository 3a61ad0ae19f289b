/*
 * Looks the label's text up again on each enable, so it shows the texts loaded by then.
 */
#include "data/TextNode_2.h"

#include "data/TextNode.h"
#include "data/UI_Config.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiText.h"

void TextNode_2::OnEnable() {
    if (platform::UiText* label = Object().Get<platform::UiText>())
        label->text = TextNode::LabelText(UI_Config::GetTxt(Object().Name()));
}
