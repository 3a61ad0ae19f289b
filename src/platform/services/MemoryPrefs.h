#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/services/PlatformPrefs.h"

namespace platform {

// The store without a disk: the test double, and the read mirror of SqlitePrefs, so both
// share one implementation of the typed-value rules.
class MemoryPrefs final : public PlatformPrefs {
public:
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    int GetInt(const std::string& key, int defaultValue = 0) const override;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    std::vector<PrefsEntry> Entries() const override;

    // Stores an entry as it stands (replacing any value of the key); used when loading a store.
    void Put(PrefsEntry entry);
    // The entry of a key, or null; valid until the next change.
    const PrefsEntry* Find(const std::string& key) const;
    size_t Size() const { return entries.size(); }

private:
    PrefsEntry& Slot(const std::string& key, PrefsType type);

    // std::map orders std::string keys bytewise, the same order SQLite's BINARY collation gives.
    std::map<std::string, PrefsEntry> entries;
};

}  // namespace platform
