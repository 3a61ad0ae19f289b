// The shipped language files: complete, well formed, drawable by the shipped fonts, fitting
// their labels, and loaded by the game for each of the seven languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "data/TextNode.h"
#include "data/TextNode_2.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Template.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "render/FontAtlas.h"
#include "support/GameWorld.h"
#include "ui/UIManager.h"
#include "ui/UI_Loading.h"
#include "ui/UI_Main.h"

namespace fs = std::filesystem;

namespace {

// Pairs a file's name under assets/Language, without its extension, with the number the save
// stores for it.
struct Language {
    const char* name;
    int lang;  // the saved "lang" value
};
// The numbers must agree with UI_Config::LangResource, which the first test checks entry by entry.
// English is in the list too, so it goes through the same checks as the translations.
const Language kLanguages[] = {{"Chinese", 0},  {"English", 1}, {"TraditionalChinese", 2}, {"Spain", 3},
                               {"Portugal", 4}, {"Russian", 5}, {"Japanese", 6}};

// Tips are numbered from 0 after this prefix, so the first is txt_loading_info_0.
const char* const kTipPrefix = "txt_loading_info_";

// One language file as the game's loader reads it, plus what is wrong with its lines.
struct LangFile {
    // Holds each key once, with the text of its last line. Each entry in problems is a finished
    // message, so a test can report them all instead of stopping at the first.
    std::map<std::string, std::string> texts;
    std::vector<std::string> problems;
};

// Splits the file into key and text at each line's '=' and notes faults as it goes. Reading
// continues after a bad line, so one run lists everything wrong with a file. The file is opened in
// binary mode so that a carriage return reaches the check on every platform.
LangFile ReadLangFile(const std::string& name) {
    LangFile file;
    std::ifstream in(fs::path(GARRISON_SOURCE_DIR) / "assets/Language" / (name + ".txt"), std::ios::binary);
    // A missing file gives one problem and no texts, so the tests that compare keys also report
    // each key as missing.
    if (!in) {
        file.problems.push_back("file missing");
        return file;
    }
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    // A newline at the very end does not add a line, but a blank line does: "a=1\n" gives one
    // line, while "a=1\n\n" gives two, the second reported as empty.
    for (std::istringstream s(all.str()); std::getline(s, line, '\n');) lines.push_back(line);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const std::string at = fmt::format("line {}: ", i + 1);
        if (l.find('\r') != std::string::npos) file.problems.push_back(at + "carriage return (it would end up in the text)");
        // Only the first '=' separates, so a text may contain more of them: "a=b=c" is key a with
        // the text "b=c".
        const size_t eq = l.find('=');
        if (eq == std::string::npos) {
            file.problems.push_back(at + (l.empty() ? "empty line" : "no '='"));
            continue;
        }
        const std::string key = l.substr(0, eq), text = l.substr(eq + 1);
        if (key.empty() || key.find_first_of(" \t") != std::string::npos) file.problems.push_back(at + "bad key '" + key + "'");
        if (file.texts.count(key)) file.problems.push_back(at + "duplicate key " + key + " (the later line wins)");
        // The casts below matter for UTF-8: where char is signed, the bytes of a non-ASCII letter
        // are negative, and passing a negative value to isspace is undefined. A carriage return at
        // the end also counts as a space, so such a line is reported twice.
        if (text.empty()) file.problems.push_back(at + key + " has no text");
        else if (std::isspace(static_cast<unsigned char>(text.front())) || std::isspace(static_cast<unsigned char>(text.back())))
            file.problems.push_back(at + key + " starts or ends with a space");
        // On a label every '-' is a line break: one at an end or two together leave an empty line.
        if (!text.empty() && (text.front() == '-' || text.back() == '-' || text.find("--") != std::string::npos))
            file.problems.push_back(at + key + " has an empty line on its label");
        // Assigning instead of inserting makes the last of several duplicate lines win, as the
        // message above says.
        file.texts[key] = text;
    }
    return file;
}

// The result is sorted, which the set_difference calls in the first test depend on.
std::set<std::string> Keys(const LangFile& f) {
    std::set<std::string> keys;
    for (const auto& [k, v] : f.texts) keys.insert(k);
    return keys;
}

// Collects brace groups such as {0} and printf forms such as %d or %%. Being a multiset, it
// ignores order but counts repeats: "{1} of {0}" equals "{0} of {1}", while a text that uses {0}
// twice differs from one that uses it once. A translation may therefore reorder its placeholders
// but not drop or add one.
std::multiset<std::string> Placeholders(const std::string& text) {
    static const std::regex pattern(R"(\{[^{}]*\}|%[-+0-9.]*[sdifuxXc%])");
    std::multiset<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
bool IsTipKey(const std::string& key) { return key.rfind(kTipPrefix, 0) == 0; }

// Turns UTF-8 into code points one sequence at a time. On a bad lead byte, a sequence cut off by
// the end of the string, or a bad following byte, it sets ok to false and returns what it has so
// far, so callers must look at ok first. An empty string is valid and gives no characters.
std::u32string Decode(const std::string& s, bool& ok) {
    std::u32string out;
    ok = true;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The leading bits of the first byte give the length of the sequence: 0 means one byte,
        // 110 two, 1110 three and 11110 four. Anything else, such as a following byte on its own,
        // gives 0 and is refused.
        const int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length is checked before the following bytes are read, which keeps the inner loop
        // inside the string.
        if (n == 0 || i + static_cast<size_t>(n) > s.size()) {
            ok = false;
            return out;
        }
        // The mask drops the length bits; for three bytes it is 0x7F >> 3 = 0x0F. The bytes E4 B8
        // AD start as 0x4, become 0x138 after the second byte and end as U+4E2D.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc >> 6) != 0x2) {
                ok = false;
                return out;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

// Calls visit(object) for every JSON object in a template or scene that has components.
template <class Visit>
void WalkObjects(const nlohmann::json& node, const Visit& visit) {
    if (node.is_object()) {
        // The visit comes before the descent, and an object without components is skipped but
        // still searched. Because every value is followed, nested objects are found under whatever
        // key holds them.
        if (node.contains("components") && node["components"].is_array()) visit(node);
        for (const auto& [k, v] : node.items()) WalkObjects(v, visit);
    } else if (node.is_array()) {
        for (const auto& v : node) WalkObjects(v, visit);
    }
}

// A "class" entry wins over "type", so a component that has both is known by its class. Anything
// without a usable name gives an empty string, which matches none of the types the caller looks
// for.
std::string ComponentType(const nlohmann::json& c) {
    if (!c.is_object()) return "";
    if (c.contains("class") && c["class"].is_string()) return c["class"];
    return c.contains("type") && c["type"].is_string() ? c["type"].get<std::string>() : "";
}

std::vector<fs::path> JsonAssets() {
    std::vector<fs::path> out;
    for (const char* dir : {"Prefabs", "Scenes"})
        for (const auto& e : fs::recursive_directory_iterator(fs::path(GARRISON_SOURCE_DIR) / "assets" / dir))
            if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path());
    // Directory iteration has no fixed order, so sorting keeps the reports the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

// The keys the content and the code ask for: every text-node label's name, the loading tips
// the loading panel draws from, and every key the code passes to GetTxt.
struct AskedKeys {
    // If several places ask for the same key, the last one found is kept. The value serves only to
    // say in a failure message where to look.
    std::map<std::string, std::string> keys;  // key -> who asks for it
    int tips = 0;
};

// Gathers keys from three places in turn: the JSON content, the numbered tips, and the C++
// sources. The tips come second because their number is known only after all the content has been
// read.
AskedKeys CollectAskedKeys() {
    AskedKeys asked;
    for (const fs::path& file : JsonAssets()) {
        std::ifstream in(file);
        const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
        const std::string where = fs::relative(file, fs::path(GARRISON_SOURCE_DIR) / "assets").string();
        if (root.is_discarded()) {
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is recorded and the scan moves on to the next file.
            ADD_FAILURE() << where << ": not JSON";
            continue;
        }
        WalkObjects(root, [&](const nlohmann::json& object) {
            for (const auto& c : object["components"]) {
                const std::string type = ComponentType(c);
                // For both label types the key is the name of the object that carries the
                // component, so renaming a label in a template changes the text it asks for.
                if (type == "TextNode" || type == "TextNode_2")
                    asked.keys[object.value("name", std::string())] = where + " label";
                // Keeps the largest count of any loading panel, so the keys cover the one that
                // draws from the most tips. A panel without the field counts as 0.
                if (type == "UI_Loading") asked.tips = std::max(asked.tips, c.value("infoSum", 0));
            }
        });
    }
    // A count of 3 asks for numbers 0, 1 and 2.
    for (int i = 0; i < asked.tips; ++i) asked.keys[kTipPrefix + std::to_string(i)] = "the loading panel's tips";

    // GetTxt("key") asks for a key; GetTxt("prefix" + ...) for a numbered family.
    static const std::regex call(R"re(GetTxt\(\s*"([^"]*)"\s*([)+]))re");
    // This searches source text, so it finds a key only where it is written as a literal inside
    // the call.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(GARRISON_SOURCE_DIR) / "src")) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        const std::string code = s.str();
        const std::string where = fs::relative(e.path(), fs::path(GARRISON_SOURCE_DIR)).string();
        for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
            const std::string key = (*it)[1];
            // A closing bracket after the literal means it is the whole key. A plus sign means it
            // is a prefix, and number 0 then stands for its family: a call with "txt_x_" + n asks
            // for txt_x_0. The tip prefix is left out because its numbers were added one by one
            // above.
            if ((*it)[2] == ")") asked.keys[key] = where;
            else if (key != kTipPrefix) asked.keys[key + "0"] = where;
        }
    }
    return asked;
}

// The two fonts the game ships, loaded the way the renderer loads them.
bool LoadShippedFonts(platform::FontAtlas& fonts, std::string& error) {
    platform::FontAtlasOptions options;
    // The tests ask for glyphs and sizes character by character, so the ASCII set need not be
    // prepared up front.
    options.bakeAsciiOnLoad = false;
    const fs::path dir = fs::path(GARRISON_ASSET_DIR) / "Fonts";
    return fonts.Load((dir / "DejaVuSans.ttf").string(), (dir / "wqy-microhei.ttc").string(), error, options);
}

TEST(LanguageFiles, EachOfTheSevenIsWellFormedAndHasExactlyTheEnglishKeysAndPlaceholders) {
    const LangFile english = ReadLangFile("English");
    // English is the standard for the other files, so a fault in it ends the test. The message is
    // built only on failure, so front() is not called on an empty list.
    ASSERT_TRUE(english.problems.empty()) << english.problems.front();
    ASSERT_FALSE(english.texts.empty());
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        EXPECT_EQ(UI_Config::LangResource(language.lang), std::string("Language/") + language.name)
            << "the game loads this file for saved language " << language.lang;
        const LangFile file = ReadLangFile(language.name);
        for (const std::string& p : file.problems) ADD_FAILURE() << p;

        const std::set<std::string> keys = Keys(file), want = Keys(english);
        std::vector<std::string> missing, extra;
        // The difference is taken in both directions: first the English keys this file lacks, then
        // its keys that English does not have.
        std::set_difference(want.begin(), want.end(), keys.begin(), keys.end(), std::back_inserter(missing));
        std::set_difference(keys.begin(), keys.end(), want.begin(), want.end(), std::back_inserter(extra));
        EXPECT_TRUE(missing.empty()) << "missing: " << fmt::format("{}", fmt::join(missing, ", "));
        EXPECT_TRUE(extra.empty()) << "not in English: " << fmt::format("{}", fmt::join(extra, ", "));

        for (const auto& [key, text] : file.texts) {
            const auto en = english.texts.find(key);
            // An extra key has already been reported above and has no English text to compare
            // with.
            if (en == english.texts.end()) continue;
            EXPECT_EQ(Placeholders(text), Placeholders(en->second)) << key << ": " << text;
            // Tips go to their label as they are, so a '-' there would show instead of breaking.
            if (IsTipKey(key)) {
                EXPECT_EQ(text.find('-'), std::string::npos) << key << ": " << text;
            }
        }
    }
}

TEST(LanguageFiles, EveryKeyTheContentAndTheCodeAskForExists) {
    const AskedKeys asked = CollectAskedKeys();
    // These three checks guard the scan itself. If it found nothing, the loop below would have
    // nothing to look for and the test would pass without checking anything.
    ASSERT_GT(asked.tips, 0) << "the loading panel draws its tips from the files";
    ASSERT_TRUE(asked.keys.count("txt_level")) << "the code's keys were not found: is the scan broken?";
    ASSERT_TRUE(asked.keys.count("txt_attack")) << "the labels' keys were not found: is the scan broken?";
    const LangFile english = ReadLangFile("English");
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        const LangFile file = ReadLangFile(language.name);
        for (const auto& [key, who] : asked.keys) EXPECT_TRUE(file.texts.count(key)) << key << " (asked for by " << who << ")";
    }
    // Tips are drawn by number: a gap would leave some tip never shown.
    int tips = 0;
    while (english.texts.count(kTipPrefix + std::to_string(tips))) ++tips;
    // tips is now the length of the unbroken run from 0. With numbers 0, 1 and 3 present the run
    // is 2, and 3 fails the "less than" check below. English alone is enough here, because the
    // first test holds the other files to the same keys.
    for (const auto& [key, text] : english.texts) {
        if (!IsTipKey(key)) continue;
        const std::string number = key.substr(std::string(kTipPrefix).size());
        // At most five digits are accepted, so the stoi below cannot overflow or throw.
        const bool digits = !number.empty() && number.size() < 6 &&
                            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
        EXPECT_TRUE(digits) << key << ": tips are numbered";
        if (digits) {
            EXPECT_LT(std::stoi(number), tips) << key << " after a gap";
        }
    }
}

TEST(LanguageFiles, TheShippedFontsDrawEveryCharacter) {
    platform::FontAtlas fonts;
    std::string error;
    ASSERT_TRUE(LoadShippedFonts(fonts, error)) << error;
    // The fixture itself: a character neither font has must be caught.
    ASSERT_EQ(fonts.GlyphFor(U'\U00013000').glyphIndex, 0) << "the check cannot see a missing glyph";

    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        // Looping over a member of the returned LangFile keeps the whole temporary alive until the
        // loop ends.
        for (const auto& [key, text] : ReadLangFile(language.name).texts) {
            bool ok = false;
            const std::u32string chars = Decode(text, ok);
            ASSERT_TRUE(ok) << key << ": not UTF-8";
            for (const char32_t c : chars) {
                // A space has nothing to draw, and on a label a '-' turns into a line break
                // instead of a character.
                if (c == U' ' || c == U'-') continue;
                EXPECT_NE(fonts.GlyphFor(c).glyphIndex, 0)
                    << key << ": U+" << fmt::format("{:04X}", static_cast<uint32_t>(c)) << " is in neither font";
            }
        }
    }
}

// ---------------------------------------------------------------- in the game

class LanguageGameTest : public GameWorld {
protected:
    // The device language stays English for every boot, so another language on screen can only
    // have come from the save.
    void Configure() override { options.language = "English"; }

    bool HudShowing() {
        // The panel must exist, be active together with its parents, and have set its instance
        // pointer, which the HUD test uses as soon as this returns true.
        platform::SceneObject* hud = UIManager::GetUi(UIID::UI_Main);
        return hud && hud->ActiveInHierarchy() && UI_Main::instance;
    }
};

// A label's own rectangle, worked out from its template's anchors down from the reference screen.
platform::UiArea AreaOf(const platform::SceneObject& object) {
    // Works by recursion: the parent's area is found first, and this object's rectangle is then
    // placed in it. The recursion ends at the root, which takes its canvas's area if it has one
    // and the 1080x1920 reference screen otherwise.
    const platform::SceneObject* parent = object.Parent();
    platform::UiArea parentArea;
    if (parent) parentArea = AreaOf(*parent);
    else if (const platform::UiCanvas* canvas = object.Get<platform::UiCanvas>()) return canvas->Rect();
    else parentArea = platform::UiArea{glm::vec2(0.0f), glm::vec2(1080.0f, 1920.0f)};
    // An object without a rectangle passes its parent's area through unchanged, so plain grouping
    // objects do not disturb the result.
    const platform::UiRect* rect = object.Get<platform::UiRect>();
    return rect ? rect->RectIn(parentArea) : parentArea;
}

TEST_F(LanguageGameTest, EveryLabelTextFitsItsLabelInEveryLanguage) {
    platform::FontAtlas fonts;
    std::string error;
    ASSERT_TRUE(LoadShippedFonts(fonts, error)) << error;

    // One text to be measured: where it is used, its key, its font size and the room it has. The
    // list is built once and then checked against every language.
    struct Label {
        std::string where, key;
        float fontSize;
        glm::vec2 size;
        bool asItStands;  // set straight from GetTxt, '-' and all
    };
    std::vector<Label> labels;
    for (const fs::path& file : JsonAssets()) {
        const fs::path rel = fs::relative(file, fs::path(GARRISON_SOURCE_DIR) / "assets");
        // Scene files are left out, since only prefabs can be loaded as templates here.
        if (*rel.begin() != "Prefabs") continue;
        // Resources are named without their extension, so Prefabs/UI/UI_Main.json is loaded as
        // Prefabs/UI/UI_Main.
        std::string resource = rel.string();
        resource.resize(resource.size() - 5);  // the ".json"
        const platform::Template* t = Ctx().Resources().LoadTemplate(resource, error);
        ASSERT_NE(t, nullptr) << error;
        for (platform::UiText* text : t->Root()->GetAllInChildren<platform::UiText>(true)) {
            const platform::SceneObject& object = text->Object();
            if (object.Get<TextNode>() || object.Get<TextNode_2>())
                labels.push_back({resource + ":" + object.Name(), object.Name(), text->fontSize, AreaOf(object).Size(), false});
        }
        // A loading panel shows one of its tips at a time in a single text, so every tip is listed
        // against that same rectangle. A panel with no text assigned is skipped.
        for (UI_Loading* loading : t->Root()->GetAllInChildren<UI_Loading>(true))
            if (platform::UiText* tip = loading->m_LoadingInfo_Text.Get())
                for (int i = 0; i < loading->infoSum; ++i)
                    labels.push_back({resource + ": tip", kTipPrefix + std::to_string(i), tip->fontSize,
                                      AreaOf(tip->Object()).Size(), true});
    }
    // Without any labels the loops below would pass while checking nothing.
    ASSERT_FALSE(labels.empty());

    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        const LangFile file = ReadLangFile(language.name);
        for (const Label& label : labels) {
            const auto it = file.texts.find(label.key);
            if (it == file.texts.end()) continue;  // reported by the key tests
            // Measures what the player would see: a label's text after its '-' signs have become
            // line breaks, which makes it narrower but taller, and a tip exactly as the file has
            // it.
            const std::string shown = label.asItStands ? it->second : TextNode::LabelText(it->second);
            const glm::vec2 need = fonts.Measure(shown, label.fontSize);
            // One unit of slack in each direction absorbs rounding: a label 300 wide accepts a
            // text of 301 but not one of 301.5.
            EXPECT_TRUE(need.x <= label.size.x + 1.0f && need.y <= label.size.y + 1.0f)
                << label.where << " '" << it->second << "' needs " << need.x << " x " << need.y << ", has "
                << label.size.x << " x " << label.size.y;
        }
    }
}

TEST_F(LanguageGameTest, TheGameStartsInEachSavedLanguageAndTheHudShowsItsTexts) {
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        // A second start: the saved language wins over the device's English.
        options.save = {SavedInt("FirstLoginGame", 1), SavedInt("lang", language.lang)};
        // Boot starts the game from the options, so the save has to be filled in before this call.
        // Each language gets a start of its own.
        Boot();
        ASSERT_TRUE(RunUntil([&] { return HudShowing(); }, 30)) << "the HUD opens";
        EXPECT_EQ(UserData::GetLang(), language.lang);

        // Not const, because the level check below looks up its text with operator[].
        LangFile file = ReadLangFile(language.name);
        // Besides checking the game, this confirms that ReadLangFile reads a file as the game's
        // loader does, which the other tests take for granted.
        for (const auto& [key, text] : file.texts) EXPECT_EQ(UI_Config::GetTxt(key), text) << key;

        UI_Main* hud = UI_Main::instance;
        ASSERT_NE(hud->m_Level_Text.Get(), nullptr);
        // The save holds no level, so the game begins at level 1 and the caption is the translated
        // word followed by " 1".
        EXPECT_EQ(hud->m_Level_Text->text, file.texts["txt_level"] + " 1");
        // The attack button shows once the commander is on the start pad.
        hud->OnShow_StartAttackBtn(true);
        // Gives the button that was just shown a frame to fill in its caption before the captions
        // are read.
        Frames(1);
        std::set<std::string> shown;
        for (TextNode_2* node : UIManager::GetUi(UIID::UI_Main)->GetAllInChildren<TextNode_2>(false)) {
            const platform::UiText* label = node->Object().Get<platform::UiText>();
            const auto text = file.texts.find(node->Object().Name());
            // Both lookups are checked before the comparison below uses them, so a label without a
            // text component or without a key in the file is reported by name.
            ASSERT_NE(label, nullptr) << node->Object().Name();
            ASSERT_NE(text, file.texts.end()) << node->Object().Name();
            EXPECT_EQ(label->text, TextNode::LabelText(text->second)) << node->Object().Name();
            shown.insert(node->Object().Name());
        }
        // The loop above accepts whatever labels it finds, even none at all, so this makes sure
        // the attack button was among them.
        EXPECT_TRUE(shown.count("txt_attack")) << "the attack button's caption is a language text";
    }
}

}  // namespace
