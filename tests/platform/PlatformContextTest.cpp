/*
 * Checks that one platform context at most exists at a time. Breaking the rule, or asking for the
 * context when none exists, must end the process with a readable message.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Platform.h"

using namespace platform;

namespace {

// Death tests re-run the statement in a fresh process, so no context leaks into other tests.
class PlatformContextDeath : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PlatformContextDeath, ASecondContextStopsTheProgramWithAClearMessageInEveryBuild) {
    EXPECT_DEATH(
        {
            Platform first{Platform::Options{}};
            Platform second{Platform::Options{}};
        },
        "only one Platform context may exist at a time");
}

TEST_F(PlatformContextDeath, ReachingTheContextWhenThereIsNoneStopsTheProgram) {
    ASSERT_FALSE(Platform::HasCurrent());
    EXPECT_DEATH(Platform::Current(), "no Platform context");
}

TEST(PlatformContext, ContextsOneAfterAnotherAreFine) {
    for (int i = 0; i < 2; ++i) {
        // Destroyed at the end of each pass, which frees the place for the next one.
        auto p = std::make_unique<Platform>(Platform::Options{});
        EXPECT_EQ(&Platform::Current(), p.get());
    }
    EXPECT_FALSE(Platform::HasCurrent());
}

}  // namespace
