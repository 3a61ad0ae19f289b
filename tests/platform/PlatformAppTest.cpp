/*
 * Checks what the application part of the platform accepts, refuses and passes on: device
 * language, calendar dates, web addresses and pause messages. Setters are observed through their
 * getters, while addresses and pause states are caught by a recording opener and a recording
 * behaviour. Refused input must change nothing and reach nobody.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Platform.h"

using namespace platform;

namespace {

TEST(PlatformAppLanguage, NamesAndLocaleCodesMapToLanguages) {
    struct Row {
        const char* input;
        const char* expected;  // nullptr: refused, unchanged
    };
    // The region decides the Chinese script, so zh_TW and zh_HK differ from zh_CN, and an encoding
    // suffix such as .UTF-8 makes no difference.
    const Row rows[] = {
        {"English", "English"},           {"Chinese", "Chinese"},
        {"ChineseTraditional", "ChineseTraditional"}, {"en_US", "English"},
        {"en_GB.UTF-8", "English"},       {"zh_CN", "ChineseSimplified"},
        {"zh_CN.UTF-8", "ChineseSimplified"}, {"zh_TW", "ChineseTraditional"},
        {"zh_HK", "ChineseTraditional"},  {"fr_FR", "French"},
        {"ja", "Japanese"},               {"xx_YY", nullptr},
        {"", nullptr},                    {"Klingon", nullptr},
    };
    for (const Row& row : rows) {
        PlatformApp app;
        // A value no row maps to, so a refused input such as xx_YY can be seen to leave the stored
        // language alone.
        app.SetDeviceLanguage("Unchanged");
        const bool ok = app.SetDeviceLanguageFrom(row.input);
        EXPECT_EQ(ok, row.expected != nullptr) << row.input;
        EXPECT_EQ(app.DeviceLanguage(), row.expected ? row.expected : "Unchanged") << row.input;
    }
}

TEST(PlatformAppDate, OnlyRealCalendarDatesAreAccepted) {
    for (const char* good : {"2027-01-01", "2024-02-29", "1999-12-31"}) EXPECT_TRUE(PlatformApp::IsValidDate(good)) << good;
    // 2027-04-31 has the right shape but April has 30 days; 2027-1-1 is a real day but lacks the
    // zero padding.
    for (const char* bad : {"2027-13-01", "2027-00-10", "2027-04-31", "27-01-01", "2027/01/01", "2027-1-1", ""})
        EXPECT_FALSE(PlatformApp::IsValidDate(bad)) << bad;
    PlatformApp app;
    app.SetToday("2027-03-07");
    EXPECT_EQ(app.Today(), "2027-03-07");
}

TEST(PlatformAppUrl, OnlyWebAddressesOpenAndTheyReachTheOpenerWhole) {
    PlatformApp app;
    std::vector<std::string> opened;
    app.SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string tricky = "https://store.example.com/app?id=1;rm -rf ~ && echo $(id)";
    EXPECT_TRUE(app.OpenUrl(tricky));
    EXPECT_FALSE(app.OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(app.OpenUrl("javascript:alert(1)"));
    // The scheme has to stand at the start; finding it later in the text is not enough.
    EXPECT_FALSE(app.OpenUrl("-n https://x"));
    // Stops here on a wrong count, because the next line reads the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], tricky) << "one argument, never parsed by a shell";
}

class PauseProbe : public Behaviour {
public:
    std::vector<bool> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused); }
};

TEST(PlatformAppPause, PauseAndResumeReachActiveBehavioursOnce) {
    Platform p{Platform::Options{}};
    PauseProbe* active = p.Scene().CreateObject("a")->Add<PauseProbe>();
    SceneObject* sleeping = p.Scene().CreateObject("b");
    PauseProbe* inactive = sleeping->Add<PauseProbe>();
    // Deactivated before the first message, so its list must stay empty through pause and resume.
    sleeping->SetActive(false);
    p.App().SendPause(true);
    p.App().SendPause(true);  // no change: no second message
    p.App().SendPause(false);
    EXPECT_EQ(active->seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(inactive->seen.empty());
}

}  // namespace
