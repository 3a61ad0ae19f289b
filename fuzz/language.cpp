// A language file: lines of key=text. Any bytes must read without harm, and labels show the
// text with '-' as line breaks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "data/TextNode.h"
#include "data/UI_Config.h"

GARRISON_FUZZ_START()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UI_Config::langtxt.clear();
    UI_Config::MergeLangText(text, "Language/Fuzz");
    for (const auto& [key, value] : UI_Config::langtxt) {
        // A key is cut at its line's first '=' and a text never runs into the next line.
        if (key.find('=') != std::string::npos || key.find('\n') != std::string::npos ||
            value.find('\n') != std::string::npos)
            fuzzsupport::Finding("a text ran across a line or a key across its '='", key + "=" + value);
        if (UI_Config::GetTxt(key) != value) fuzzsupport::Finding("GetTxt misses a key", key);
        const std::string label = TextNode::LabelText(value);
        if (label.size() != value.size() || label.find('-') != std::string::npos)
            fuzzsupport::Finding("a label text lost or kept a '-'", value);
    }
    return 0;
}
