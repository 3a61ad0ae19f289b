/*
 * Starts UI_Config on the fixture's platform and checks what it leaves behind: device settings,
 * saved values, label texts and loaded templates, then the haptic and ad-pause calls. A test first
 * puts its saves, files and device values in place, because StartConfig acts on them, and then
 * reads the results through the statics of UI_Config and UserData. Restart() begins again with the
 * saves kept, Restart(false) with none. The day check needs a Frame after StartConfig, since it
 * runs in the start step and not at creation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataWorld.h"
#include "data/DataBehaviours.h"
#include "data/TextNode.h"
#include "data/TextNode_2.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "platform/core/Template.h"
#include "platform/ui/UiText.h"

namespace {

using StartupTest = DataWorld;

TEST_F(StartupTest, CreationSetsUpTheDeviceAndMarksLoadingDone) {
    struct Case {
        int sound;
        float volume;
    };
    for (const Case& c : {Case{1, 1.0f}, Case{0, 0.0f}}) {
        Restart(false);
        Prefs().SetInt("sound", c.sound);
        // Half volume matches neither expected value, so a start that leaves the volume untouched
        // fails both cases.
        World().Audio().SetGlobalVolume(0.5f);
        UI_Config* config = StartConfig();
        EXPECT_EQ(UI_Config::instance, config);
        EXPECT_TRUE(UI_Config::IsLoadedDone()) << UI_Config::loadError;
        EXPECT_TRUE(UI_Config::loadError.empty());
        EXPECT_EQ(App().GetSleepTimeout(), platform::PlatformApp::SleepTimeout::NeverSleep);
        EXPECT_TRUE(App().IsInvariantCulture());
        EXPECT_EQ(World().Audio().GlobalVolume(), c.volume) << "sound " << c.sound;
    }
}

TEST_F(StartupTest, FirstStartChoosesTheLanguageFromTheDevice) {
    struct Case {
        const char* device;
        int lang;
        const char* attack;
    };
    // Of these device languages just ChineseSimplified and Chinese select 0; ChineseTraditional,
    // French and Japanese get 1, the same as English.
    const std::vector<Case> cases = {
        {"English", 1, "Attack"}, {"ChineseSimplified", 0, "进攻"},
        {"Chinese", 0, "进攻"},   {"ChineseTraditional", 1, "Attack"},
        {"French", 1, "Attack"},  {"Japanese", 1, "Attack"},
    };
    for (const Case& c : cases) {
        // Drops the saves, so that each case is a first start; with them kept, the language of the
        // first case would stay for the rest.
        Restart(false);
        App().SetDeviceLanguage(c.device);
        StartConfig();
        ASSERT_TRUE(UI_Config::IsLoadedDone()) << UI_Config::loadError;
        EXPECT_EQ(UserData::GetLang(), c.lang) << c.device;
        // The start leaves this flag at 1, and a later start that finds it set keeps the saved
        // language instead of asking the device.
        EXPECT_EQ(UserData::GetFirstLoginGame(), 1) << c.device;
        EXPECT_EQ(UI_Config::GetTxt("txt_attack"), c.attack) << c.device;
    }
}

TEST_F(StartupTest, LaterStartsKeepTheSavedLanguage) {
    App().SetDeviceLanguage("ChineseSimplified");
    StartConfig();
    ASSERT_EQ(UserData::GetLang(), 0);
    // Keeps the saves, so the next start finds language 0 and must ignore the device, which by
    // then says English and would give 1.
    Restart();
    App().SetDeviceLanguage("English");
    StartConfig();
    EXPECT_EQ(UserData::GetLang(), 0) << "the device is asked only on the first start";
    EXPECT_EQ(UI_Config::GetTxt("txt_attack"), "进攻");
}

TEST_F(StartupTest, DeleteAllMakesEveryStartAFirstStart) {
    Prefs().SetInt("FirstLoginGame", 1);
    Prefs().SetInt("lang", 0);
    Prefs().SetInt("recentlevel", 5);
    Prefs().SetInt("Gold_1", 9);
    Prefs().SetInt("LoginDays", 4);
    // This is the date the fixture's device reports. Had the save survived, the day check would
    // find the same day and leave LoginDays at 4; after the wipe there is no saved day, so the
    // count goes from 0 to 1.
    Prefs().SetString("today", "2024-03-07");
    StaticData::deleteall = 1;
    StartConfig();
    Frame();
    EXPECT_EQ(UserData::GetLang(), 1) << "chosen again from the (English) device";
    EXPECT_EQ(UserData::GetRecentLevel(), 1);
    EXPECT_EQ(UserData::GetGold(1), 0);
    EXPECT_EQ(UserData::GetLoginDays(), 1) << "the first day is counted again";
    EXPECT_EQ(UserData::GetFirstGame(), 1);
}

TEST_F(StartupTest, DayCheckCountsEachNewCalendarDayOnce) {
    StartConfig();
    EXPECT_EQ(UserData::GetLoginDays(), 0) << "the day check belongs to the start step";
    Frame();
    EXPECT_EQ(UserData::GetLoginDays(), 1);
    EXPECT_EQ(UserData::GetFirstGame(), 1);
    EXPECT_EQ(UserData::GetToday(), "2024-03-07");

    Scene().SendApplicationPause(true);
    Scene().SendApplicationPause(false);
    Frame();
    EXPECT_EQ(UserData::GetLoginDays(), 1) << "resuming on the same day counts nothing";

    // A new date is noticed at the next resume: SendApplicationPause(true) must leave the count at
    // 1, and the call with false raises it to 2 and saves the new date.
    App().SetToday("2024-03-08");
    Scene().SendApplicationPause(true);
    EXPECT_EQ(UserData::GetLoginDays(), 1) << "pausing does nothing";
    Scene().SendApplicationPause(false);
    EXPECT_EQ(UserData::GetLoginDays(), 2);
    EXPECT_EQ(UserData::GetFirstGame(), 2);
    EXPECT_EQ(UserData::GetToday(), "2024-03-08");
    Scene().SendApplicationPause(false);
    EXPECT_EQ(UserData::GetLoginDays(), 2) << "exactly one per new day";

    Restart();
    StartConfig();
    Frame();
    EXPECT_EQ(UserData::GetLoginDays(), 2) << "a restart on the same day counts nothing";
    // The check asks for a different date, not a later one: going from 2024-03-08 to 2024-03-01
    // raises the count from 2 to 3.
    App().SetToday("2024-03-01");
    Scene().SendApplicationPause(false);
    EXPECT_EQ(UserData::GetLoginDays(), 3) << "a clock moved back is a new day too";
}

// ---------------------------------------------------------------- texts

platform::SceneObject* Label(platform::PlatformScene& scene, const std::string& name,
                             platform::SceneObject* parent, const std::string& initial = "") {
    platform::SceneObject* o = scene.CreateObject(name, parent);
    o->Add<platform::UiText>()->text = initial;
    return o;
}

std::string TextOf(platform::SceneObject* o) { return o->Get<platform::UiText>()->text; }

TEST_F(StartupTest, TextNodesUnderTheConfigGetTheirTextsInactiveOnesIncluded) {
    platform::SceneObject* canvas = Scene().CreateObject("Canvas");
    canvas->SetActive(false);  // built first, created at once below: like a scene load
    platform::SceneObject* two = Label(Scene(), "txt_two", canvas);
    two->Add<TextNode>();
    platform::SceneObject* panel = Scene().CreateObject("Panel", canvas);
    panel->SetActive(false);
    platform::SceneObject* attack = Label(Scene(), "txt_attack", panel);
    attack->Add<TextNode>();
    platform::SceneObject* unknown = Label(Scene(), "txt_unknown", canvas, "placeholder");
    unknown->Add<TextNode>();
    // Shares its key with the label in the panel but has no parent, so it tells collecting by
    // hierarchy apart from collecting by name.
    platform::SceneObject* outside = Label(Scene(), "txt_attack", nullptr, "outside");
    outside->Add<TextNode>();
    // Added while the canvas is inactive, so collecting the nodes waits for SetActive(true) and
    // finds the whole tree.
    UI_Config* config = canvas->Add<UI_Config>();
    canvas->SetActive(true);

    ASSERT_TRUE(UI_Config::IsLoadedDone());
    EXPECT_EQ(config->textnodes.size(), 3u);
    EXPECT_EQ(TextOf(two), "first\nsecond") << "a hyphen is a line break on a label";
    EXPECT_EQ(UI_Config::GetTxt("txt_two"), "first-second") << "but stays in the text";
    EXPECT_EQ(TextOf(attack), "Attack") << "inactive nodes are collected too";
    EXPECT_EQ(TextOf(unknown), "") << "a missing key gives an empty label";
    EXPECT_EQ(TextOf(outside), "outside") << "only nodes under the config are collected";

    // Changing the language rewrites the collected labels at once and also saves the choice,
    // without a new start.
    UI_Config::SetLang(0);
    EXPECT_EQ(TextOf(two), "第一\n第二");
    EXPECT_EQ(TextOf(attack), "进攻");
    EXPECT_EQ(UserData::GetLang(), 0);
}

TEST_F(StartupTest, TextNode2SetsItsLabelEachTimeItIsEnabled) {
    StartConfig();
    platform::SceneObject* label = Label(Scene(), "txt_two", nullptr, "x");
    label->SetActive(false);
    label->Add<TextNode_2>();
    EXPECT_EQ(TextOf(label), "x") << "nothing while inactive";
    label->SetActive(true);
    EXPECT_EQ(TextOf(label), "first\nsecond");
    // Overwrites the label by hand; if the component set its text just once, this value would
    // survive the next enabling.
    label->Get<platform::UiText>()->text = "changed";
    label->SetActive(false);
    label->SetActive(true);
    EXPECT_EQ(TextOf(label), "first\nsecond");
}

TEST_F(StartupTest, LanguageFileLinesFollowTheKeyEqualsTextRules) {
    // One line per rule: the split is at the first '=', so b holds x=y; a carriage return stays
    // part of the text; a line starting with '=' is stored under the empty key; and a repeated key
    // takes its last text, so a ends as "later".
    Write("Language/English.txt",
          "a=1\nb=x=y\nc=with cr\r\nno equals sign\n\nd=\n=empty key\ntxt_two=only in English\na=later\n");
    StartConfig();
    ASSERT_TRUE(UI_Config::IsLoadedDone()) << UI_Config::loadError;
    struct Case {
        const char* key;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"a", "later"},    {"b", "x=y"},           {"c", "with cr\r"}, {"d", ""},
        {"", "empty key"}, {"no equals sign", ""}, {"missing", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UI_Config::GetTxt(c.key), c.text) << '"' << c.key << '"';
    // GetTxt gives an empty text both for d, which has none, and for a key that does not exist, so
    // the map itself is asked. The lookups above must not have inserted anything either.
    EXPECT_EQ(UI_Config::langtxt.count("no equals sign"), 0u) << "a line without '=' adds no key";
    EXPECT_EQ(UI_Config::langtxt.size(), 6u);

    // The second file is laid over the first: it has its own txt_two, which replaces the English
    // one, but no b, so b keeps its text.
    UI_Config::SetLang(0);
    EXPECT_EQ(UI_Config::GetTxt("txt_two"), "第一-第二");
    EXPECT_EQ(UI_Config::GetTxt("b"), "x=y") << "loading a language keeps keys the file lacks";
}

TEST_F(StartupTest, UnknownSavedLanguageFallsBackToTheDefaultFile) {
    Prefs().SetInt("FirstLoginGame", 1);
    Prefs().SetInt("lang", 42);
    StartConfig();
    ASSERT_TRUE(UI_Config::IsLoadedDone()) << UI_Config::loadError;
    EXPECT_EQ(UI_Config::GetTxt("txt_attack"), "Attack");
    EXPECT_EQ(UserData::GetLang(), 42) << "the save is not rewritten";
    EXPECT_EQ(UI_Config::LangResource(3), "Language/Spain");
    EXPECT_EQ(UI_Config::LangResource(-1), "Language/English");
}

TEST_F(StartupTest, StartSceneFileBuildsTheConfigWithItsFields) {
    // The scene file names its components by type, so the types must be registered before it is
    // loaded.
    RegisterDataBehaviours();
    platform::BehaviourTypes::Register<platform::UiText>("UiText");
    // The value "@Main Camera" refers to the object of that name and ends up in the MainCamera
    // field. Hidden is inactive, so its label also proves that nodes in switched-off branches are
    // filled.
    Write("Scenes/Start.json", R"([
        {"name": "Main Camera"},
        {"name": "Canvas", "components": [{"type": "UI_Config", "MainCamera": "@Main Camera"}],
         "children": [
            {"name": "txt_attack", "components": [{"type": "UiText", "text": "?"}, {"type": "TextNode"}]},
            {"name": "Hidden", "active": false, "children": [
                {"name": "txt_two", "components": [{"type": "UiText"}, {"type": "TextNode"}]}]}]}])");
    std::string error;
    ASSERT_TRUE(Scene().LoadStartScene("Start", error)) << error;
    ASSERT_TRUE(UI_Config::IsLoadedDone()) << UI_Config::loadError;
    ASSERT_NE(UI_Config::instance, nullptr);
    ASSERT_TRUE(UI_Config::instance->MainCamera);
    EXPECT_EQ(UI_Config::instance->MainCamera->Name(), "Main Camera");
    platform::SceneObject* canvas = &UI_Config::instance->Object();
    EXPECT_EQ(TextOf(canvas->Find("txt_attack")), "Attack");
    EXPECT_EQ(TextOf(canvas->Find("Hidden/txt_two")), "first\nsecond");
}

TEST_F(StartupTest, LoadObjReturnsTemplatesAndNothingForBadPaths) {
    Write("Prefabs/Level/Level_1.json", R"({"name": "Level_1", "children": [{"name": "GameWin"}]})");
    StartConfig();
    const platform::Template* t = UI_Config::LoadObj("Prefabs/Level/Level_1");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name(), "Level_1");
    EXPECT_EQ(UI_Config::LoadObj("Prefabs/Level/Level_1"), t) << "loaded once";
    EXPECT_EQ(UI_Config::LoadObj("Prefabs/Level/Level_9"), nullptr);
    EXPECT_EQ(UI_Config::LoadObj("../outside"), nullptr);
}

// ---------------------------------------------------------------- feedback

using FeedbackTest = DataWorld;
using Kind = platform::PlatformHaptics::Kind;

TEST_F(FeedbackTest, ShakeTypesMapToHapticKindsOnlyWhileVibrationIsOn) {
    const std::vector<Kind> expected = {Kind::Vibrate,     Kind::Default,      Kind::Selection,
                                        Kind::Success,     Kind::Warning,      Kind::Failure,
                                        Kind::LightImpact, Kind::MediumImpact, Kind::HeavyImpact};
    // Eleven calls go in and nine records come out, in call order, so the position in expected is
    // the type number: 3 is Success, 8 is HeavyImpact.
    for (int type = -1; type <= 9; ++type) UI_Config::PlayShakeType(type);
    EXPECT_EQ(World().Haptics().Played(), expected) << "types 0..8 in order; -1 and 9 play nothing";

    World().Haptics().ClearRecord();
    UI_Config::PlayShake_Vibrate();
    UI_Config::PlayShake_Selection();
    UI_Config::PlayShake_Success();
    UI_Config::PlayShake_Warning();
    UI_Config::PlayShake_Failure();
    UI_Config::PlayShake_LightImpact();
    UI_Config::PlayShake_MediumImpact();
    UI_Config::PlayShake_HeavyImpact();
    EXPECT_EQ(World().Haptics().Played(),
              (std::vector<Kind>{Kind::Vibrate, Kind::Selection, Kind::Success, Kind::Warning, Kind::Failure,
                                 Kind::LightImpact, Kind::MediumImpact, Kind::HeavyImpact}));

    World().Haptics().ClearRecord();
    // With vibration off, both ways in, by number and by name, must record nothing.
    UserData::CloseShake();
    UI_Config::PlayShakeType(3);
    UI_Config::PlayShake_HeavyImpact();
    EXPECT_TRUE(World().Haptics().Played().empty());
}

TEST_F(FeedbackTest, AdPauseMutesAndSlowsThenRestores) {
    UI_Config::IsPauseSound_True();
    EXPECT_EQ(World().Audio().GlobalVolume(), 0.0f);
    EXPECT_FLOAT_EQ(Scene().GetClock().TimeScale(), 0.1f);
    UI_Config::IsPauseSound_False();
    EXPECT_EQ(World().Audio().GlobalVolume(), 1.0f);
    EXPECT_FLOAT_EQ(Scene().GetClock().TimeScale(), 1.0f);

    // The volume comes back from the player's sound setting and is not simply put to 1, whereas
    // the time scale returns to 1 in either case.
    UserData::CloseSound();
    UI_Config::IsPauseSound_True();
    UI_Config::IsPauseSound_False();
    EXPECT_EQ(World().Audio().GlobalVolume(), 0.0f) << "sound switched off stays off";
    EXPECT_FLOAT_EQ(Scene().GetClock().TimeScale(), 1.0f);
}

}  // namespace
