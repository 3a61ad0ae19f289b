// Content written to break the readers: numbers beyond the double range, trees nested far past
// any real one, values too deep to serialise. Every case must end in the one-line error of the
// reader, never in an abort or a stack overflow.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DataWorld.h"
#include "data/GameTools.h"
#include "data/LevelConfig.h"
#include "data/XJson.h"
#include "platform/core/BehaviourTypes.h"
#include "platform/core/PlatformResources.h"
#include "platform/core/Template.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/services/ServiceSettings.h"

// A field whose reader forgot its type checks, as a new behaviour's might: the loader must
// still turn the library's exception into its one-line error.
struct CarelessField {
    int value = 0;
};

namespace platform {
// The specialisation has to be declared before any code that would instantiate the codec for
// CarelessField.
template <>
struct FieldCodec<CarelessField> {
    static bool Load(const nlohmann::json& j, CarelessField& out, FieldLoadContext&, std::string&) {
        // For an empty object, at() throws because the key is absent, so the function neither
        // returns false nor fills the error string. The loader around it has to catch the
        // exception and word the error itself.
        out.value = j.at("needed").get<int>();
        return true;
    }
    static void Copy(const CarelessField& src, CarelessField& dst, const FieldCopyContext&) { dst = src; }
    static nlohmann::json Dump(const CarelessField& v) { return v.value; }
};
}  // namespace platform

namespace {

// Exposes the careless field to templates under the key "careless". Once registered by name, a
// component entry of this type leads the loader into the throwing Load above.
class CarelessBehaviour : public platform::Behaviour {
public:
    CarelessField careless;
    static void DescribeFields(platform::FieldList& f) { f.Add("careless", &CarelessBehaviour::careless); }
};

// Phones and browsers give a thread about 1 MB; the sanitizers' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSmallStack = 8u << 20;
#else
constexpr size_t kSmallStack = 1u << 20;
#endif

// Runs `body` on a thread with a small stack and waits for it.
void OnSmallStack(const std::function<void()>& body) {
    // The stack size belongs to the attributes given at creation, so it has to be set before
    // pthread_create.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kSmallStack);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so this lambda captures nothing and receives
    // the body through the void pointer. The cast back restores the const that the call below
    // removes.
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    // A failed assertion returns from this helper only. The calling test goes on with the body not
    // run, so callers start from values that fail their later checks.
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    // The thread uses the caller's body and the locals it captured by reference. Joining before
    // the return keeps them alive, and lets the caller read the results without a lock.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// `depth` objects, each the only child of the one before.
std::string Chain(int depth, const std::string& innermost = "") {
    // Built with loops, so the text itself needs no deep stack. Chain(2) gives N0 holding N1 with
    // an empty children list; innermost, if given, goes into the last list and adds a level of its
    // own.
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"name\": \"N" + std::to_string(i) + "\", \"children\": [";
    text += innermost;
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
}

// NestedArrays(3) gives [[[1]]].
std::string NestedArrays(int depth, const std::string& inner = "1") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

using HostileInputTest = DataWorld;

enum class Reader { Table, Template, Scene, Services, Ads, Project };

// The strings in expected are pieces that must all occur somewhere in the error; their order is
// not checked.
struct HostileCase {
    const char* what;
    Reader reader;
    std::string text;
    std::vector<std::string> expected;
};

// Runs the reader on `text` (written to the file it reads); the error, or nothing on success.
std::optional<std::string> Read(platform::Platform& ctx, Reader reader, const std::string& text,
                                const std::function<void(const std::string&, const std::string&)>& write) {
    std::string error;
    switch (reader) {
        case Reader::Table: {
            // This replaces the valid level table of the fixture, and it stays replaced for the
            // rest of the test.
            write("Config/LevelConfig.json", text);
            LevelConfig out;
            if (GameTools::readJson("Config/LevelConfig", out, error)) return std::nullopt;
            break;
        }
        case Reader::Template:
            write("Prefabs/Hostile.json", text);
            if (ctx.Resources().LoadTemplate("Prefabs/Hostile", error)) return std::nullopt;
            break;
        case Reader::Scene: {
            write("Scenes/Hostile.json", text);
            std::vector<platform::SceneObject*> roots;
            if (ctx.Resources().BuildScene("Hostile", roots, error)) {
                // A scene that loads after all is taken down again, so its objects do not linger
                // into the next case.
                for (platform::SceneObject* r : roots) ctx.Scene().Destroy(r);
                return std::nullopt;
            }
            break;
        }
        // The last three readers take the text directly. The file name is only a label for their
        // messages, so nothing is written and ctx is not used.
        case Reader::Services:
            if (platform::ServiceSettings::Parse(text, "Services.json", error)) return std::nullopt;
            break;
        case Reader::Ads:
            if (platform::LocalAdNetwork::ParseAdsSettings(text, "Ads.json", error)) return std::nullopt;
            break;
        case Reader::Project:
            if (platform::PhysicsLayers::Parse(text, "Project.json", error)) return std::nullopt;
            break;
    }
    // Reached only when the reader refused the text. If it left the error empty, the caller still
    // gets a value, and the search for the expected pieces then fails.
    return error;
}

TEST_F(HostileInputTest, EveryJsonLibraryErrorBecomesTheReadersOneLineError) {
    platform::BehaviourTypes::Register<CarelessBehaviour>("CarelessBehaviour");
    // The remaining settings are filled in so that the oversized number is what the reader objects
    // to.
    const std::string validServices =
        R"("androidPackageId": "studio.game", "iosAppId": "123", "rateUrl": "https://example.org/g")";
    // Syntax errors are located by line and column of the number's first character: in the first
    // case 1e309 starts at column 13 of the second line, hence 2:13. The careless field fails
    // after parsing, when positions in the text are gone, so its error carries a JSON pointer
    // instead.
    const std::vector<HostileCase> cases = {
        {"table number beyond double",
         Reader::Table,
         "{\"levels\": [\n  {\"level\": 1e309}]}",
         {"LevelConfig.json:2:13: number overflow parsing '1e309'"}},
        {"table negative number beyond double",
         Reader::Table,
         "{\"levels\": [{\"sceneID\": -1e400}]}",
         {"LevelConfig.json:1:25:", "number overflow"}},
        {"template position beyond double",
         Reader::Template,
         R"({"name": "H", "position": [0, 1e309, 0]})",
         {"Hostile.json:1:31: number overflow parsing '1e309'"}},
        {"scene scale beyond double",
         Reader::Scene,
         R"([{"name": "A", "scale": 2e308}])",
         {"Hostile.json:1:", "number overflow parsing '2e308'"}},
        {"a field reader that misses a check",
         Reader::Template,
         R"({"name": "H", "children": [{"name": "C", "components": [{"type": "CarelessBehaviour", "careless": {}}]}]})",
         {"Hostile.json: /children/0/components/0/careless:", "key 'needed' not found"}},
        {"services number beyond double",
         Reader::Services,
         "{\"attributionDevKey\": 1e309, " + validServices + "}",
         {"Services.json:1:23: number overflow"}},
        {"ads number beyond double",
         Reader::Ads,
         R"({"fillRate": 1e999})",
         {"Ads.json:1:", "number overflow"}},
        {"project number beyond double",
         Reader::Project,
         R"({"layers": [1e309]})",
         {"Project.json", "1e309"}},
    };
    // Read is a free function and Write is a protected member of the fixture, so the access is
    // passed along as a callable.
    auto write = [this](const std::string& file, const std::string& text) { Write(file, text); };
    for (const HostileCase& c : cases) {
        const std::optional<std::string> error = Read(World(), c.reader, c.text, write);
        // This has to stop the test, because the lines below dereference the optional.
        ASSERT_TRUE(error.has_value()) << c.what << ": hostile content was accepted";
        for (const std::string& piece : c.expected)
            EXPECT_NE(error->find(piece), std::string::npos) << c.what << ": " << *error;
        EXPECT_EQ(error->find('\n'), std::string::npos) << c.what << ": one line: " << *error;
    }
}

TEST_F(HostileInputTest, NestingBeyondTheLimitStopsWithOneLineOnASmallStack) {
    const std::string tooDeep =
        "objects nested more than " + std::to_string(platform::PlatformResources::kMaxObjectDepth) + " deep";
    std::string chainOfTemplates;  // Prefabs/T0 is an instance of T1, and so on, 17 files deep
    // With a limit of 16 the loop writes T0 to T16. T16 is a plain object and the others are
    // instances of the next file, so the seventeenth file is the one that breaks the limit.
    for (size_t i = 0; i <= platform::PlatformResources::kMaxTemplateNesting; ++i)
        Write("Prefabs/T" + std::to_string(i) + ".json",
              i == platform::PlatformResources::kMaxTemplateNesting
                  ? "{\"name\": \"Last\"}"
                  : "{\"template\": \"Prefabs/T" + std::to_string(i + 1) + "\", \"name\": \"T\"}");
    // At 60 objects this template is within the limit of 64 by itself. Placed inside a chain of 10
    // it would reach 70, which is the case that adds the depth of the instance to the template's
    // own.
    Write("Prefabs/Tall.json", Chain(60));
    // The two 100,000-level values are wrong in type as well as deep, so the error wants to quote
    // them. The quote has to be cut: 37 brackets and three dots make 40 characters.
    const std::vector<HostileCase> cases = {
        {"a template 20,000 objects deep",
         Reader::Template,
         Chain(20000),
         {"Hostile.json: /children/0/children/0/", tooDeep}},
        {"a scene 20,000 objects deep",
         Reader::Scene,
         "[" + Chain(20000) + "]",
         {"Hostile.json: /0/children/0/", tooDeep}},
        {"a template instance that ends too deep",
         Reader::Scene,
         "[" + Chain(10, R"({"template": "Prefabs/Tall", "name": "I"})") + "]",
         {"/template: " + tooDeep + " with the template's own 60"}},
        {"templates nested too many files deep",
         Reader::Scene,
         R"([{"template": "Prefabs/T0", "name": "R"}])",
         {"Prefabs/T16: templates nested more than 16 files deep (starting from Prefabs/T0)"}},
        {"a wrong layer nested 100,000 deep",
         Reader::Template,
         R"({"name": "H", "layer": )" + NestedArrays(100000) + "}",
         {"Hostile.json: /layer: unknown layer [[[[[[[[[[", "..."}},
        {"a wrong setting nested 100,000 deep",
         Reader::Services,
         R"({"attributionDevKey": "abcdefghijklmnopqrstuv", "androidPackageId": )" + NestedArrays(100000) +
             R"(, "iosAppId": "1", "rateUrl": "https://example.org/g"})",
         {"Services.json: /androidPackageId: expected a string, got " + std::string(37, '[') + "..."}},
    };
    auto write = [this](const std::string& file, const std::string& text) { Write(file, text); };
    for (const HostileCase& c : cases) {
        std::optional<std::string> error;
        // Writing the file and reading it both happen on the small stack. Should the thread fail
        // to start, error stays empty and the next assertion reports it.
        OnSmallStack([&] { error = Read(World(), c.reader, c.text, write); });
        ASSERT_TRUE(error.has_value()) << c.what << ": hostile content was accepted";
        for (const std::string& piece : c.expected)
            EXPECT_NE(error->find(piece), std::string::npos) << c.what << ": " << *error;
        EXPECT_EQ(error->find('\n'), std::string::npos) << c.what << ": one line";
        // The pointer of the deepest object allowed and the chain of template files stay short.
        EXPECT_LT(error->size(), 4096u) << c.what << ": the message stays bounded";
    }

    // Up to the limits, content loads: 64 objects deep, and 16 template files deep.
    Write("Prefabs/Limit.json", Chain(platform::PlatformResources::kMaxObjectDepth));
    Write("Prefabs/T0.json", R"({"template": "Prefabs/T1", "name": "T"})");
    // Ending the chain here leaves T0 to T15, exactly 16 files; T16 is no longer reached.
    Write("Prefabs/T15.json", R"({"name": "Last"})");
    std::string error;
    const platform::Template* limit = nullptr;
    const platform::Template* nested = nullptr;
    OnSmallStack([&] {
        limit = World().Resources().LoadTemplate("Prefabs/Limit", error);
        // The second load is skipped when the first fails, so error still describes the first
        // failure.
        if (limit) nested = World().Resources().LoadTemplate("Prefabs/T0", error);
    });
    ASSERT_NE(limit, nullptr) << error;
    ASSERT_NE(nested, nullptr) << error;
    // The name given by the instance wins over the one in the innermost file, which is "Last".
    EXPECT_EQ(nested->Name(), "T");

    // The worst the limits let through: every file's deepest object an instance of the next
    // file, 16 files deep. The stack holds all of those loaders at once before the error unwinds.
    const int chain = platform::PlatformResources::kMaxObjectDepth - 1;
    // The loop writes W0 to W15, and W15 names a W16 that does not exist. The expected error is
    // about nesting, so the limit has to be checked before the file is looked up.
    for (size_t i = 0; i < platform::PlatformResources::kMaxTemplateNesting; ++i)
        Write("Prefabs/W" + std::to_string(i) + ".json",
              Chain(chain, "{\"template\": \"Prefabs/W" + std::to_string(i + 1) + "\", \"name\": \"I\"}"));
    // Starts as true so that a load that did not run counts as a failure.
    bool worstLoaded = true;
    OnSmallStack([&] { worstLoaded = World().Resources().LoadTemplate("Prefabs/W0", error) != nullptr; });
    EXPECT_FALSE(worstLoaded);
    EXPECT_NE(error.find("templates nested more than 16 files deep"), std::string::npos)
        << error.substr(0, 300);

    // The generic codec refuses nesting past 512; 500 levels fit the same stack, both ways.
    std::optional<XJsonValue::Table> decoded;
    std::optional<std::string> encoded;
    OnSmallStack([&] {
        // The enclosing object adds one level to the 500 arrays, which still leaves room below
        // 512.
        decoded = XJson::jsonDecode("{\"a\": " + NestedArrays(500) + "}");
        if (decoded) encoded = XJson::jsonEncode(*decoded);
    });
    ASSERT_TRUE(decoded.has_value());
    ASSERT_TRUE(encoded.has_value());
    // Counting the opening brackets shows that no level was lost on the way in or out.
    EXPECT_EQ(std::count(encoded->begin(), encoded->end(), '['), 500);
}

TEST(JsonPreviewTest, ShortValuesReadAsJsonAndLongOnesAreCutWithoutSerialisingThemWhole) {
    struct Case {
        std::string json;
        std::string expected;  // empty: the head of the value's compact text, cut with "..."
    };
    std::string manyOnes;
    for (int i = 0; i < 30; ++i) manyOnes += "1,";
    // The limit of 40 includes the dots, so 37 characters of the value remain. For the long string
    // that is the opening quote and 36 letters; for the long key it is the brace, the quote and 35
    // letters.
    const std::vector<Case> cases = {
        {"5", "5"},
        {"-2.5", "-2.5"},
        {"null", "null"},
        {"\"a \\\"quoted\\\" word\"", "\"a \\\"quoted\\\" word\""},
        {R"({"a": [1, {"b": true}], "c": "x"})", R"({"a":[1,{"b":true}],"c":"x"})"},
        {"[]", "[]"},
        {"\"" + std::string(100, 'x') + "\"", "\"" + std::string(36, 'x') + "..."},
        {"[" + manyOnes + "1]", ""},
        {R"([{"k": "v", "list": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]}])", ""},
        {NestedArrays(200000), std::string(37, '[') + "..."},
        {"{\"" + std::string(500, 'k') + "\": 1}", "{\"" + std::string(35, 'k') + "..."},
    };
    for (const Case& c : cases) {
        const nlohmann::json value = nlohmann::json::parse(c.json);
        std::string preview;
        // Only the preview runs on the small stack; parsing and the comparison text stay on the
        // test's own thread.
        OnSmallStack([&] { preview = platform::PlatformResources::JsonPreview(value, 40); });
        // dump() recurses through the value, so the 200,000-level case states its expected text
        // instead of having it computed here.
        const std::string expected = c.expected.empty() ? value.dump().substr(0, 37) + "..." : c.expected;
        EXPECT_EQ(preview, expected) << c.json.substr(0, 60);
        EXPECT_LE(preview.size(), 40u);
    }
}

}  // namespace
