/*
 * Sets a label's text from the language text stored under its object's name; an object without a
 * UiText is left alone.
 */
#include "data/TextNode.h"

#include "data/UI_Config.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiText.h"

std::string TextNode::LabelText(const std::string& text) {
    std::string label = text;
    for (char& c : label)
        if (c == '-') c = '\n';
    return label;
}

void TextNode::UpdateText() {
    if (platform::UiText* label = Object().Get<platform::UiText>())
        label->text = LabelText(UI_Config::GetTxt(Object().Name()));
}
