/*
 * Encodes single code points as UTF-8 and implements the table's ordered storage and key lookup.
 * Position is the search behind Set and both Find overloads: it scans entries until a hash index
 * exists and asks the index from then on. Set keeps keys unique and the index in step with
 * entries.
 */
#include "data/XJsonValue.h"

namespace {

constexpr size_t NOT_FOUND = static_cast<size_t>(-1);

std::string Utf8(char32_t codePoint) {
    // The replacement comes before the length is chosen, so an invalid value is written as the
    // three bytes of U+FFFD. A valid U+20AC takes that same branch and gives E2 82 AC.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
    std::string text;
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return text;
}

}  // namespace

XJsonValue::XJsonValue(char32_t codePoint) : data(Utf8(codePoint)) {}

size_t XJsonValue::Table::Position(const std::string& key) const {
    if (index) {
        const auto found = index->find(key);
        return found == index->end() ? NOT_FOUND : found->second;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].first == key) return i;
    return NOT_FOUND;
}

void XJsonValue::Table::RebuildIndex() {
    index.reset();
    if (entries.size() < INDEX_FROM) return;
    index = std::make_unique<std::unordered_map<std::string, size_t>>();
    index->reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) index->emplace(entries[i].first, i);
}

void XJsonValue::Table::Set(std::string key, XJsonValue value) {
    const size_t at = Position(key);
    if (at != NOT_FOUND) {
        entries[at].second = std::move(value);
        return;
    }
    // Must come before the entry is added: the current size is the new entry's position, and key
    // is moved from on the next line.
    if (index) index->emplace(key, entries.size());
    entries.emplace_back(std::move(key), std::move(value));
    if (!index && entries.size() >= INDEX_FROM) RebuildIndex();
}

// The pointer refers into the entries vector, so a later Set that adds a key may leave it
// dangling.
const XJsonValue* XJsonValue::Table::Find(const std::string& key) const {
    const size_t at = Position(key);
    return at == NOT_FOUND ? nullptr : &entries[at].second;
}

XJsonValue* XJsonValue::Table::Find(const std::string& key) {
    const size_t at = Position(key);
    return at == NOT_FOUND ? nullptr : &entries[at].second;
}
