/*
 * Keeps typed preferences in an in-memory map, one entry per key. Setters go through Slot, which
 * resets the entry before one value field is written; getters go through Find and return the
 * caller's default unless the stored type matches exactly.
 */
#include "platform/services/MemoryPrefs.h"

#include <utility>

namespace platform {

// Returns a reference into the map for the setter to fill in at once.
PrefsEntry& MemoryPrefs::Slot(const std::string& key, PrefsType type) {
    // A set of another type replaces the value whole, so no stale field of the old type survives.
    PrefsEntry& entry = entries[key];
    entry = PrefsEntry{key, type};
    return entry;
}

void MemoryPrefs::SetInt(const std::string& key, int value) { Slot(key, PrefsType::Int).intValue = value; }

void MemoryPrefs::SetFloat(const std::string& key, float value) {
    Slot(key, PrefsType::Float).floatValue = value;
}

void MemoryPrefs::SetString(const std::string& key, const std::string& value) {
    Slot(key, PrefsType::String).stringValue = value;
}

const PrefsEntry* MemoryPrefs::Find(const std::string& key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

// No conversion between types: after SetFloat("a", 2) this returns defaultValue, although
// HasKey("a") is true.
int MemoryPrefs::GetInt(const std::string& key, int defaultValue) const {
    const PrefsEntry* entry = Find(key);
    return entry && entry->type == PrefsType::Int ? entry->intValue : defaultValue;
}

float MemoryPrefs::GetFloat(const std::string& key, float defaultValue) const {
    const PrefsEntry* entry = Find(key);
    return entry && entry->type == PrefsType::Float ? entry->floatValue : defaultValue;
}

std::string MemoryPrefs::GetString(const std::string& key, const std::string& defaultValue) const {
    const PrefsEntry* entry = Find(key);
    return entry && entry->type == PrefsType::String ? entry->stringValue : defaultValue;
}

bool MemoryPrefs::HasKey(const std::string& key) const { return entries.count(key) != 0; }

void MemoryPrefs::DeleteKey(const std::string& key) { entries.erase(key); }

void MemoryPrefs::DeleteAll() { entries.clear(); }

// Returns copies in key order, so later changes to the store do not affect the list.
std::vector<PrefsEntry> MemoryPrefs::Entries() const {
    std::vector<PrefsEntry> list;
    list.reserve(entries.size());
    for (const auto& [key, entry] : entries) list.push_back(entry);
    return list;
}

void MemoryPrefs::Put(PrefsEntry entry) {
    // Copied out first, because the entry is moved into the map together with its own key field.
    std::string key = entry.key;
    entries.insert_or_assign(std::move(key), std::move(entry));
}

}  // namespace platform
