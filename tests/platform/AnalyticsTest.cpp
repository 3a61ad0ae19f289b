/*
 * Checks an analytics sink that writes JSON lines, and a parser for service settings, through the
 * files and error text they produce. The sink tests share a fixture holding a path inside a
 * temporary directory; typically a test builds a sink there, logs events and reads the files back,
 * comparing them with the sink's counters. Attribution events depend on call order, init then
 * start then send, and several tests break that order on purpose. The parser tests pass JSON text
 * to a static parse function and look at either the returned fields or the message left in the
 * error argument.
 */
#include <gtest/gtest.h>
#include <spdlog/fmt/fmt.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/JsonLinesAnalytics.h"
#include "platform/services/ServiceSettings.h"
#include "support/TempDir.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;
using nlohmann::json;

// A file that is missing reads the same as an empty one: the stream copies nothing and the result
// is an empty string. Tests that expect no output rely on this, so they pass whether or not the
// sink created the file.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A newline at the end adds no empty entry, so "a\nb\n" gives two lines. Text after the last
// newline still counts as a line, which is how an unfinished record shows up.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every line of a sink's file must parse on its own.
std::vector<json> ReadJsonLines(const fs::path& file) {
    std::vector<json> out;
    for (const std::string& line : SplitLines(ReadText(file))) {
        // With exceptions turned off, a bad line comes back as a discarded value. It fails the
        // expectation but is still stored, so indexes in the result keep matching line numbers in
        // the file.
        json j = json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not a JSON line: " << line;
        out.push_back(j);
    }
    return out;
}

class AnalyticsJsonLines : public ::testing::Test {
protected:
    void SetUp() override {
        dir = unique.Path() / "analytics";  // the sinks make it themselves
    }

    testsupport::TempDir unique{"garrison-analytics"};
    fs::path dir;
};

// Not a real key: the shape of one, and distinctive enough to search for.
const std::string kDevKey = "Zq7RmX2pLk9VtB4nHc6WdY";

TEST_F(AnalyticsJsonLines, PlainEventsAreJsonLinesWrittenAsTheyHappen) {
    JsonLinesAnalytics analytics(dir);
    const fs::path file = dir / JsonLinesAnalytics::kEventsFile;
    ASSERT_TRUE(analytics.IsWritingEvents());

    analytics.LogEvent("GameLevel", "Win", "level_3_0");
    // Read while the service is alive: a line only in a buffer would be lost in a crash.
    std::vector<json> lines = ReadJsonLines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["seq"], 1);
    EXPECT_EQ(lines[0]["event"], "GameLevel");
    EXPECT_EQ(lines[0]["param"], "Win");
    EXPECT_EQ(lines[0]["value"], "level_3_0");
    EXPECT_TRUE(lines[0]["time"].is_string());

    // An int goes in here and a string of digits in the next call. The checks below need the JSON
    // type to follow the argument type, so 12 stays a number and "1" stays text.
    analytics.LogEvent("LoginDays", "PassLevel", 12);
    analytics.LogEvent("PlayerDeath", "PlayerDeath", "1");
    lines = ReadJsonLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["seq"], 2);
    EXPECT_EQ(lines[1]["event"], "LoginDays");
    EXPECT_TRUE(lines[1]["value"].is_number_integer()) << lines[1].dump();
    EXPECT_EQ(lines[1]["value"], 12);
    EXPECT_TRUE(lines[2]["value"].is_string()) << "\"1\" is text, not a number: " << lines[2].dump();
    EXPECT_EQ(lines[2]["seq"], 3);
    EXPECT_EQ(analytics.EventsLogged(), 3);
    // Fails only if the attribution file exists and has content. A sink may create the file early,
    // as long as logging plain events puts nothing in it.
    EXPECT_FALSE(fs::exists(dir / JsonLinesAnalytics::kAttributionFile) &&
                 !ReadText(dir / JsonLinesAnalytics::kAttributionFile).empty())
        << "plain events go to their own sink only";
}

TEST_F(AnalyticsJsonLines, AttributionRecordsInitAndStartAndDropsEventsSentBeforeStart) {
    JsonLinesAnalytics analytics(dir);
    // Sent before init, while the same event two lines down is sent after init but before start.
    // Both count as dropped, which gives the 2 expected here and again in the start record.
    analytics.SendAttributionEvent("FirstEvent", {{"Game", "1"}});
    analytics.InitAttribution(kDevKey, "com.studio.game");
    analytics.SendAttributionEvent("FirstEvent", {{"Game", "1"}});
    EXPECT_EQ(analytics.DroppedBeforeStart(), 2);
    analytics.StartAttribution();
    analytics.StartAttribution();  // a second start adds nothing
    analytics.SendAttributionEvent("GameLevel", {{"Win", "level_3_0"}});
    analytics.SendAttributionEvent("LoginDays", {{"PassLevel", "12"}});

    const std::vector<json> lines = ReadJsonLines(dir / JsonLinesAnalytics::kAttributionFile);
    // Four lines are init, start and the two events sent afterwards. The dropped events and the
    // second start leave no line of their own.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["kind"], "init");
    EXPECT_EQ(lines[0]["appId"], "com.studio.game");
    EXPECT_EQ(lines[1]["kind"], "start");
    EXPECT_EQ(lines[1]["droppedBeforeStart"], 2);
    EXPECT_EQ(lines[2]["kind"], "event");
    EXPECT_EQ(lines[2]["event"], "GameLevel");
    EXPECT_EQ(lines[2]["values"], json({{"Win", "level_3_0"}}));
    EXPECT_EQ(lines[3]["values"]["PassLevel"], "12") << "attribution values stay text";
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["seq"], i + 1);
    EXPECT_EQ(analytics.DroppedBeforeStart(), 2);
    EXPECT_EQ(analytics.AttributionEventsSent(), 2);
}

TEST_F(AnalyticsJsonLines, StartWithoutInitStartsNothing) {
    JsonLinesAnalytics analytics(dir);
    // Without an init the start is ignored, so the event that follows is handled as one sent too
    // early: it raises the dropped count to 1 and writes nothing.
    analytics.StartAttribution();
    analytics.SendAttributionEvent("FirstEvent", {{"Game", "1"}});
    EXPECT_FALSE(analytics.IsAttributionStarted());
    EXPECT_EQ(analytics.DroppedBeforeStart(), 1);
    EXPECT_TRUE(ReadText(dir / JsonLinesAnalytics::kAttributionFile).empty());
}

TEST_F(AnalyticsJsonLines, DeveloperKeyIsWrittenOnlyAsAFingerprint) {
    {
        // The inner block destroys the sink before the files are searched, so anything it writes
        // while shutting down is covered too.
        JsonLinesAnalytics analytics(dir);
        analytics.InitAttribution(kDevKey, "com.studio.game");
        analytics.StartAttribution();
        analytics.SendAttributionEvent("FirstEvent", {{"FirstAttack", "1"}});
        analytics.LogEvent("FirstEvent", "FirstAttack", "1");
    }
    for (const char* name : {JsonLinesAnalytics::kEventsFile, JsonLinesAnalytics::kAttributionFile}) {
        SCOPED_TRACE(name);
        const std::string text = ReadText(dir / name);
        EXPECT_EQ(text.find(kDevKey), std::string::npos);
        // Everything after the first four characters, the 18 that the fingerprint must leave out.
        // This alone would miss a prefix that is too long but incomplete, which is why the next
        // check looks for the first eight characters.
        EXPECT_EQ(text.find(kDevKey.substr(4)), std::string::npos) << "no more than the fingerprint's prefix";
        EXPECT_EQ(text.find(kDevKey.substr(0, 8)), std::string::npos);
    }
    const std::vector<json> lines = ReadJsonLines(dir / JsonLinesAnalytics::kAttributionFile);
    ASSERT_FALSE(lines.empty());
    // The fingerprint is a short prefix, three dots and the key's length. The prefix shrinks with
    // the key: four characters shown of 22, two of 8 and none of 3.
    EXPECT_EQ(lines[0]["devKey"], "Zq7R...(22)");
    EXPECT_EQ(JsonLinesAnalytics::KeyFingerprint("abc"), "...(3)") << "a short key shows no characters";
    EXPECT_EQ(JsonLinesAnalytics::KeyFingerprint("abcdefgh"), "ab...(8)");
}

TEST_F(AnalyticsJsonLines, FilesThatCannotBeOpenedCostOneWarningEachAndEventsStillCount) {
    // A regular file where the data directory should be: nothing can be created under it.
    fs::create_directories(dir);
    const fs::path blocked = dir / "not-a-directory";
    // The temporary stream closes at the end of this statement, so the file is already on disk
    // when the sink tries to use its path as a directory.
    std::ofstream(blocked) << "x";

    // Room for 32 messages is far more than the two expected, so a warning repeated for each event
    // would show up in the count instead of being pushed out of the ring.
    auto ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32);
    auto logger = std::make_shared<spdlog::logger>("analytics-test", ring);
    logger->set_level(spdlog::level::warn);
    // The default logger is shared by the whole process, so it has to be put back for later tests.
    // The block in between uses only EXPECT checks, because a failing ASSERT would return from the
    // test before the restore.
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(logger);
    {
        JsonLinesAnalytics analytics(blocked);
        EXPECT_FALSE(analytics.IsWritingEvents());
        EXPECT_FALSE(analytics.IsWritingAttribution());
        for (int i = 0; i < 5; ++i) analytics.LogEvent("OnClick", "Button", i);
        analytics.InitAttribution(kDevKey, "com.studio.game");
        analytics.StartAttribution();
        analytics.SendAttributionEvent("OnClick", {{"Button", "Start"}});
        // The counters track accepted calls, not lines written: five events and one attribution
        // event count although neither file could be opened.
        EXPECT_EQ(analytics.EventsLogged(), 5);
        EXPECT_EQ(analytics.AttributionEventsSent(), 1);
    }
    spdlog::set_default_logger(previous);

    const std::vector<std::string> warnings = ring->last_formatted();
    // Messages come back oldest first, so the two checks below also fix the order: the events file
    // is reported before the attribution file.
    ASSERT_EQ(warnings.size(), 2u) << "one warning per sink, not one per event";
    EXPECT_NE(warnings[0].find(JsonLinesAnalytics::kEventsFile), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find(JsonLinesAnalytics::kAttributionFile), std::string::npos) << warnings[1];
}

TEST_F(AnalyticsJsonLines, LaterRunsAppendAndMendALineAKilledRunLeftUnfinished) {
    const fs::path file = dir / JsonLinesAnalytics::kEventsFile;
    {
        JsonLinesAnalytics analytics(dir);
        analytics.LogEvent("OnClick", "OpenUI", "UI_Shop");
        analytics.LogEvent("OnClick", "OpenUI", "UI_Main");
    }
    // Imitates a process that died in the middle of its third record: the text has no closing
    // brace and no newline.
    std::ofstream(file, std::ios::app | std::ios::binary) << R"({"seq":3,"ev)";
    {
        JsonLinesAnalytics analytics(dir);
        analytics.LogEvent("OnClick", "OpenUI", "UI_Set");
    }
    // Split as plain text, since the JSON reader would report the broken third line as a failure.
    const std::vector<std::string> lines = SplitLines(ReadText(file));
    // Two whole records, the fragment and the new record. Had the new run written straight after
    // the fragment, the two would share a line, leaving three lines and a last one that does not
    // parse.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(json::parse(lines[0])["value"], "UI_Shop") << "earlier runs' lines are kept";
    const json last = json::parse(lines[3], nullptr, false);
    ASSERT_FALSE(last.is_discarded()) << lines[3];
    EXPECT_EQ(last["value"], "UI_Set");
    // The fragment still takes up number 3, so the record after it gets 4.
    EXPECT_EQ(last["seq"], 4);
}

TEST_F(AnalyticsJsonLines, TextThatIsNotUtf8StillMakesAValidLine) {
    JsonLinesAnalytics analytics(dir);
    // The bytes 0xff and 0xfe cannot occur in UTF-8, and the JSON library's default serialisation
    // throws on them. What stands in for them is left open: only the leading "Shop" is checked,
    // and the next event shows that the sink still works.
    analytics.LogEvent("OnClick", "Button", std::string("Shop\xff\xfe"));
    analytics.LogEvent("OnClick", "Button", "after");
    const std::vector<json> lines = ReadJsonLines(dir / JsonLinesAnalytics::kEventsFile);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["value"].get<std::string>().rfind("Shop", 0), 0u);
    EXPECT_EQ(lines[1]["value"], "after");
}

// ---- Services.json ----

json ValidServicesJson() {
    // The accepted baseline. The failing cases below each change one key of it, so the reported
    // error can only come from that change.
    return json{{"attributionDevKey", kDevKey},
                {"androidPackageId", "com.studio.garrison"},
                {"iosAppId", "1234567890"},
                {"rateUrl", "https://store.example.com/apps/garrison"}};
}

TEST(ServiceSettingsParse, ShippedFileParses) {
    // Reads the real asset from the directory the build defines. Only the key length and the
    // address scheme are checked, so the values themselves can change without touching this test.
    const std::string text = ReadText(fs::path(GARRISON_ASSET_DIR) / "Settings" / "Services.json");
    ASSERT_FALSE(text.empty()) << "assets/Settings/Services.json is missing from the build";
    std::string error;
    std::optional<ServiceSettings> s = ServiceSettings::Parse(text, "Services.json", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->attributionDevKey.size(), ServiceSettings::kDevKeyLength);
    EXPECT_EQ(s->rateUrl.rfind("https://", 0), 0u);
}

TEST(ServiceSettingsParse, ReadsEveryField) {
    std::string error;
    std::optional<ServiceSettings> s =
        ServiceSettings::Parse(ValidServicesJson().dump(), "Services.json", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->attributionDevKey, kDevKey);
    EXPECT_EQ(s->androidPackageId, "com.studio.garrison");
    EXPECT_EQ(s->iosAppId, "1234567890");
    EXPECT_EQ(s->rateUrl, "https://store.example.com/apps/garrison");
}

TEST(ServiceSettingsParse, BadFilesFailWithOneLineNamingFilePointerAndReason) {
    const std::string badKey =
        "Services.json: /attributionDevKey: expected a 22-character token of letters and digits";
    struct Case {
        const char* key;
        json value;  // null: remove the key
        std::string error;
    };
    // The first four keys are one character short, one too long, the right length with a dash in
    // it, and not a string. They share one message because it must not repeat the value, while
    // most other messages quote what they got.
    const Case cases[] = {
        {"attributionDevKey", "Zq7RmX2pLk9VtB4nHc6Wd", badKey},
        {"attributionDevKey", "Zq7RmX2pLk9VtB4nHc6WdYY", badKey},
        {"attributionDevKey", "Zq7RmX2pLk9-tB4nHc6WdY", badKey},
        {"attributionDevKey", 1234, badKey},
        {"androidPackageId", "garrison",
         "Services.json: /androidPackageId: expected a package id such as studio.game (dot-separated names), "
         "got "
         "\"garrison\""},
        {"androidPackageId", "com..garrison",
         "Services.json: /androidPackageId: expected a package id such as studio.game (dot-separated names), "
         "got "
         "\"com..garrison\""},
        {"androidPackageId", "com.1studio",
         "Services.json: /androidPackageId: expected a package id such as studio.game (dot-separated names), "
         "got "
         "\"com.1studio\""},
        {"iosAppId", "12ab",
         "Services.json: /iosAppId: expected the numeric app id as a string of digits, got \"12ab\""},
        {"iosAppId", 1234,
         "Services.json: /iosAppId: expected the numeric app id as a string of digits, got 1234"},
        {"rateUrl", "javascript:alert(1)",
         "Services.json: /rateUrl: expected an http(s) address with a host and no spaces or quotes, got "
         "\"javascript:alert(1)\""},
        {"rateUrl", "file:///etc/passwd",
         "Services.json: /rateUrl: expected an http(s) address with a host and no spaces or quotes, got "
         "\"file:///etc/passwd\""},
        {"rateUrl", "https://store.example.com/a b",
         "Services.json: /rateUrl: expected an http(s) address with a host and no spaces or quotes, got "
         "\"https://store.example.com/a b\""},
        {"rateUrl", "https:///path",
         "Services.json: /rateUrl: expected an http(s) address with a host and no spaces or quotes, got "
         "\"https:///path\""},
        {"rateUrl", "", "Services.json: /rateUrl: must not be empty"},
        {"iosAppID", "1", "Services.json: /iosAppID: unknown key"},
        {"iosAppId", nullptr, "Services.json: /: missing required key \"iosAppId\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} = {}", c.key, c.value.dump()));
        json j = ValidServicesJson();
        // Null stands for removal, since assigning it would leave the key present with a null
        // value. The misspelt "iosAppID" case adds a key beside the correct one, so it reports an
        // unknown key, not a missing one.
        if (c.value.is_null())
            j.erase(c.key);
        else
            j[c.key] = c.value;
        std::string error;
        EXPECT_FALSE(ServiceSettings::Parse(j.dump(2), "Services.json", error));
        EXPECT_EQ(error, c.error);
        // Limited to string values because reading a number as a string would throw.
        if (c.value.is_string() && std::string(c.key) == "attributionDevKey") {
            EXPECT_EQ(error.find(c.value.get<std::string>()), std::string::npos)
                << "a key, even a wrong one, is never quoted";
        }
    }
}

TEST(ServiceSettingsParse, SyntaxErrorsNameLineAndColumn) {
    std::string error;
    EXPECT_FALSE(ServiceSettings::Parse("{\n  \"iosAppId\": \"1\"\n  \"rateUrl\": \"https://a.example\"\n}",
                                        "Services.json", error));
    // The position is where the parser stopped: the end of the unexpected token.
    EXPECT_EQ(error.rfind("Services.json:3:11: syntax error", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

}  // namespace
