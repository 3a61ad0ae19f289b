#pragma once
#include <string>

#include "platform/core/Behaviour.h"

// A label whose text is the language text keyed by its own object's name ("-" becomes a
// line break). UI_Config collects every TextNode under its object once, at start-up, and
// refreshes them whenever the language is set; a node created later is not refreshed
// (use TextNode_2 in templates spawned during play).
class TextNode : public platform::Behaviour {
public:
    void UpdateText();

    // The label text for a language text: each "-" is a line break.
    static std::string LabelText(const std::string& text);
};
