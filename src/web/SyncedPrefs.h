#pragma once
#include <functional>
#include <memory>

#include "platform/services/PlatformPrefs.h"

// The save store with a hook after every write: in the browser the file lives in memory until
// it is copied to persistent storage, so each committed set or delete asks for that copy. Inside
// a batch the copy waits for the batch's commit: a copy taken half-way would hold half a move.
class SyncedPrefs final : public platform::PlatformPrefs {
public:
    SyncedPrefs(std::unique_ptr<platform::PlatformPrefs> inner, std::function<void()> afterWrite)
        : inner(std::move(inner)), afterWrite(std::move(afterWrite)) {}

    void SetInt(const std::string& key, int value) override { inner->SetInt(key, value); Written(); }
    void SetFloat(const std::string& key, float value) override { inner->SetFloat(key, value); Written(); }
    void SetString(const std::string& key, const std::string& value) override {
        inner->SetString(key, value);
        Written();
    }
    int GetInt(const std::string& key, int d = 0) const override { return inner->GetInt(key, d); }
    float GetFloat(const std::string& key, float d = 0.0f) const override { return inner->GetFloat(key, d); }
    std::string GetString(const std::string& key, const std::string& d = "") const override {
        return inner->GetString(key, d);
    }
    bool HasKey(const std::string& key) const override { return inner->HasKey(key); }
    void DeleteKey(const std::string& key) override { inner->DeleteKey(key); Written(); }
    void DeleteAll() override { inner->DeleteAll(); Written(); }
    std::vector<platform::PrefsEntry> Entries() const override { return inner->Entries(); }
    int FailedWrites() const override { return inner->FailedWrites(); }
    void BeginBatch() override {
        ++batchDepth;
        inner->BeginBatch();
    }
    void CommitBatch() override {
        inner->CommitBatch();
        if (batchDepth > 0 && --batchDepth == 0 && writtenInBatch) {
            writtenInBatch = false;
            afterWrite();
        }
    }

private:
    void Written() {
        if (batchDepth > 0) writtenInBatch = true;
        else afterWrite();
    }

    int batchDepth = 0;
    bool writtenInBatch = false;
    std::unique_ptr<platform::PlatformPrefs> inner;
    std::function<void()> afterWrite;
};
