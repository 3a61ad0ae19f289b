#pragma once
#include "platform/services/PlatformPrefs.h"

namespace platform {

// One batch for the life of the scope.
class PrefsBatch {
public:
    explicit PrefsBatch(PlatformPrefs& prefs) : prefs(prefs) { prefs.BeginBatch(); }
    ~PrefsBatch() { prefs.CommitBatch(); }
    PrefsBatch(const PrefsBatch&) = delete;
    PrefsBatch& operator=(const PrefsBatch&) = delete;

private:
    PlatformPrefs& prefs;
};

}  // namespace platform
