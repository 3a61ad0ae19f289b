// The generic JSON codec: any text decodes or is refused without harm, and whatever it
// decodes writes back to a text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "data/AppJsonExtensions.h"
#include "data/XJson.h"

namespace {

// Bytes the encoder writes as themselves or as a short escape that decodes back to them;
// any other byte goes out as \uXXXX, which the decoder keeps as a markup entity instead.
bool Survives(const std::string& text) {
    for (unsigned char c : text)
        if (!((c >= 32 && c <= 126) || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r'))
            return false;
    return true;
}

std::string NumberText(double number) {
    const std::string text = XJson::jsonEncode(XJsonValue(number)).value_or("<unencodable>");
    return text;
}

// The first decode against the decode of its encoding: same shape and kinds; texts whose
// bytes survive are equal, numbers are equal to 15 significant digits.
bool SameAfterRoundTrip(const XJsonValue& first, const XJsonValue& again, std::string& where) {
    if (first.GetKind() != again.GetKind()) return where = "kind", false;
    switch (first.GetKind()) {
        case XJsonValue::Kind::Number:
            if (NumberText(*first.AsNumber()) != NumberText(*again.AsNumber()))
                return where = "number " + NumberText(*first.AsNumber()) + " vs " + NumberText(*again.AsNumber()),
                       false;
            return true;
        case XJsonValue::Kind::Text:
            if (Survives(*first.AsText()) && *first.AsText() != *again.AsText()) return where = "text", false;
            return true;
        case XJsonValue::Kind::List: {
            const auto& a = *first.AsList();
            const auto& b = *again.AsList();
            if (a.size() != b.size()) return where = "list size", false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!SameAfterRoundTrip(a[i], b[i], where)) return where = "[" + std::to_string(i) + "]" + where, false;
            return true;
        }
        case XJsonValue::Kind::Table: {
            const auto& a = *first.AsTable();
            const auto& b = *again.AsTable();
            // Keys that do not survive may merge with others; only whole-surviving tables compare entry by entry.
            bool keysSurvive = true;
            for (const auto& [key, value] : a) keysSurvive = keysSurvive && Survives(key);
            if (!keysSurvive) return true;
            if (a.Size() != b.Size()) return where = "table size", false;
            auto ib = b.begin();
            for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
                if (ia->first != ib->first) return where = "key " + ia->first, false;
                if (!SameAfterRoundTrip(ia->second, ib->second, where)) return where = "/" + ia->first + where, false;
            }
            return true;
        }
        default:
            if (!(first == again)) return where = "literal", false;
            return true;
    }
}

}  // namespace

GARRISON_FUZZ_START()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::optional<XJsonValue::Table> first = AppJsonExtensions::hashtableFromJsonHash(input);
    if (!first) {
        if (XJson::lastDecodeSuccessful()) fuzzsupport::Finding("a refused text reports success", input);
        const std::string snippet = XJson::getLastErrorSnippet();
        if (snippet.size() > 21) fuzzsupport::Finding("error snippet longer than 21 bytes", snippet);
        return 0;
    }
    if (!XJson::lastDecodeSuccessful()) fuzzsupport::Finding("a decoded text reports failure", input);
    // Everything the decoder makes is finite and of a writable kind, so it must encode.
    const std::optional<std::string> encoded = AppJsonExtensions::toJsonString(*first);
    if (!encoded) fuzzsupport::Finding("a decoded table does not encode", input);
    std::optional<XJsonValue::Table> again = XJson::jsonDecode(*encoded);
    if (!again) fuzzsupport::Finding("the encoder's own text does not decode", *encoded);
    std::string where;
    if (!SameAfterRoundTrip(XJsonValue(*first), XJsonValue(*again), where))
        fuzzsupport::Finding("decode, encode, decode changed the value", where + "\n" + *encoded);
    // From the second round on nothing may change at all: text and value are a fixed point.
    const std::optional<std::string> second = XJson::jsonEncode(*again);
    if (!second) fuzzsupport::Finding("a decoded table does not encode", *encoded);
    const std::optional<XJsonValue::Table> third = XJson::jsonDecode(*second);
    if (!third || !(*third == *again) || XJson::jsonEncode(*third) != second)
        fuzzsupport::Finding("the encoding is not stable", *encoded + "\n" + *second);
    return 0;
}
