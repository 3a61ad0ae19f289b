// The browser's save wrapper asks for a copy to persistent storage after each write, and after
// a batch only once it is whole: a copy taken inside a batch would store half a gold move.
#include <gtest/gtest.h>

#include <memory>

#include "platform/services/MemoryPrefs.h"
#include "platform/services/PrefsBatch.h"
#include "web/SyncedPrefs.h"

namespace {

struct Synced {
    int copies = 0;
    std::unique_ptr<SyncedPrefs> prefs =
        std::make_unique<SyncedPrefs>(std::make_unique<platform::MemoryPrefs>(), [this] { ++copies; });
};

TEST(SyncedPrefs, EachWriteOutsideABatchIsCopied) {
    Synced s;
    s.prefs->SetInt("Gold_1", 3);
    s.prefs->SetFloat("f", 1.5f);
    s.prefs->SetString("s", "x");
    s.prefs->DeleteKey("s");
    EXPECT_EQ(s.copies, 4);
    EXPECT_EQ(s.prefs->GetInt("Gold_1"), 3);
}

TEST(SyncedPrefs, ANestedBatchIsCopiedOnceWhenTheOutermostCommits) {
    Synced s;
    {
        platform::PrefsBatch outer(*s.prefs);
        s.prefs->SetInt("Gold_1", 2);
        {
            platform::PrefsBatch inner(*s.prefs);
            s.prefs->SetInt("GoldSpent_1", 1);
        }
        EXPECT_EQ(s.copies, 0) << "copied before the batch was whole";
        s.prefs->SetInt("UnlockProgress_X", 1);
    }
    EXPECT_EQ(s.copies, 1);
    { platform::PrefsBatch empty(*s.prefs); }
    EXPECT_EQ(s.copies, 1) << "a batch without writes has nothing to copy";
    s.prefs->SetInt("Gold_1", 5);
    EXPECT_EQ(s.copies, 2);
}

}  // namespace
