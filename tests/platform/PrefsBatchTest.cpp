// A batch of store writes reaches the disk whole or not at all, even when the process dies
// in the middle of it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/services/PrefsBatch.h"
#include "platform/services/SqlitePrefs.h"

namespace {

namespace fs = std::filesystem;
using platform::PrefsBatch;
using platform::SqlitePrefs;

struct Scratch {
    fs::path path;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "garrison-batch-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

enum class Death { AfterCommit, BeforeNestedBatch, AfterNestedBatch };

struct Case {
    const char* name;
    Death death;
    bool keysSaved;
};

const Case kCases[] = {
    {"committed", Death::AfterCommit, true},
    {"killed after the batch's first write", Death::BeforeNestedBatch, false},
    {"killed after a nested batch ended", Death::AfterNestedBatch, false},
};

// The child moves 5 gold from one key to another in a batch and dies at the chosen point
// without closing the store, as a killed game does.
int MoveGoldAndDie(const fs::path& dir, Death death) {
    std::string error;
    std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(dir, error);
    if (!prefs) return 10;
    {
        PrefsBatch outer(*prefs);
        prefs->SetInt("Gold_1", 0);
        if (death == Death::BeforeNestedBatch) _exit(0);
        {
            PrefsBatch inner(*prefs);  // only the outermost batch commits
            prefs->SetInt("UnlockProgress_X", 5);
        }
        if (death == Death::AfterNestedBatch) _exit(0);
    }
    prefs.release();  // no close: the commit alone must have saved it
    _exit(0);
}

TEST(PrefsBatch, ABatchIsSavedWholeOrNotAtAll) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        {
            std::string error;
            std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(dir.path, error);
            ASSERT_TRUE(prefs) << error;
            prefs->SetInt("Gold_1", 5);
        }
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) MoveGoldAndDie(dir.path, c.death);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

        std::string error;
        std::unique_ptr<SqlitePrefs> prefs = SqlitePrefs::Open(dir.path, error);
        ASSERT_TRUE(prefs) << error;
        EXPECT_EQ(prefs->GetInt("Gold_1", -1), c.keysSaved ? 0 : 5);
        EXPECT_EQ(prefs->HasKey("UnlockProgress_X"), c.keysSaved);
        EXPECT_EQ(prefs->FailedWrites(), 0);
    }
}

}  // namespace
