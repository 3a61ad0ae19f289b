#pragma once
#include <string>
#include <vector>

namespace platform {

enum class PrefsType { Int, Float, String };

// The word used for a type in the save file and by the save editor.
inline const char* PrefsTypeName(PrefsType type) {
    switch (type) {
        case PrefsType::Int: return "int";
        case PrefsType::Float: return "float";
        case PrefsType::String: return "string";
    }
    return "?";
}

// One stored key; only the field matching `type` is meaningful.
struct PrefsEntry {
    std::string key;
    PrefsType type;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue{};  // braces: lets PrefsEntry{key, type} leave it out without a warning

    bool operator==(const PrefsEntry&) const = default;
};

// The persistent key-value store of the save data. A key holds one value of one type; the latest
// set of any type replaces it, and a get of another type or of a missing key returns the caller's
// default. Every set and delete is written at once: there is no flush.
class PlatformPrefs {
public:
    virtual ~PlatformPrefs() = default;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
    virtual float GetFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    virtual std::vector<PrefsEntry> Entries() const = 0;  // sorted by key (byte order)
    // Count of writes that failed to commit (disk full, I/O error); the game logs each and keeps running.
    virtual int FailedWrites() const { return 0; }
    // Writes between BeginBatch and the matching CommitBatch reach the disk together or not at
    // all, so a move of gold from one key to another is never half saved. Batches nest; only
    // the outermost commits. Stores without a disk have nothing to group.
    virtual void BeginBatch() {}
    virtual void CommitBatch() {}
};

}  // namespace platform
