/*
 * Checks that creating a renderer fails with a message that names the cause when GL functions or
 * asset files are missing or malformed. Each case picks an asset directory and a GL loader and
 * passes them to TryCreate, which turns the outcome into a string that is empty on success.
 * Directories built by MakeAssets hold just the files a case asks for.
 */
#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RenderTestSupport.h"
#include "support/TempDir.h"

namespace rendertest {
namespace {

namespace fs = std::filesystem;

// Hides one GL entry point, as a driver that lacks it would.
const char* hiddenFunction = nullptr;
// A loader passed as a plain function carries no state, so the name to hide lives in a global that
// is set before the call. Names are compared by content, not by pointer.
void* LoaderWithout(const char* name) {
    if (hiddenFunction && std::string(name) == hiddenFunction) return nullptr;
    return SDL_GL_GetProcAddress(name);
}
void* EmptyLoader(const char*) { return nullptr; }

class RendererCreateTest : public RendererFixture {
protected:
    // An asset directory with the real fonts and the given sprite files.
    fs::path MakeAssets(const std::vector<std::pair<std::string, std::string>>& sprites, bool fonts = true) {
        const fs::path dir = unique.Path() / ("assets" + std::to_string(++made));
        fs::create_directories(dir / "Sprites");
        if (fonts) {
            fs::create_directories(dir / "Fonts");
            for (const char* f : {"DejaVuSans.ttf", "wqy-microhei.ttc"})
                fs::copy_file(fs::path(GARRISON_ASSET_DIR) / "Fonts" / f, dir / "Fonts" / f);
        }
        // The unnamed stream closes at the end of each statement, so the text is on disk before a
        // renderer reads it.
        for (const auto& [name, text] : sprites) std::ofstream(dir / "Sprites" / name) << text;
        return dir;
    }
    // The global outlives the fixture, so a name left set would still be hidden in the next test.
    void TearDown() override { hiddenFunction = nullptr; }
    std::string TryCreate(const fs::path& assets, GlProcLoader loader = &SDL_GL_GetProcAddress) {
        RendererOptions options;
        options.assetDirectory = assets.string();
        std::string error;
        auto r = Renderer::Create(options, loader, error);
        // A renderer and an error exclude each other: null must come with a message, and success
        // must leave the message empty.
        EXPECT_EQ(r == nullptr, !error.empty());
        return r ? std::string() : error;
    }
    testsupport::TempDir unique{"garrison-render-assets"};
    // Numbers the directories within one test (assets1, assets2), so files of an earlier call
    // never mix into a later one.
    int made = 0;
};

TEST_F(RendererCreateTest, MissingGlFunctionsAreNamed) {
    hiddenFunction = "glDrawElementsInstanced";
    std::string error = TryCreate(GARRISON_ASSET_DIR, &LoaderWithout);
    EXPECT_NE(error.find("glDrawElementsInstanced"), std::string::npos) << error;
    // The message lists what is missing, not every function: glClear was found, so it must not
    // appear.
    EXPECT_EQ(error.find("glClear"), std::string::npos) << error;

    error = TryCreate(GARRISON_ASSET_DIR, &EmptyLoader);
    EXPECT_NE(error.find("glActiveTexture"), std::string::npos) << error;
    EXPECT_FALSE(TryCreate(GARRISON_ASSET_DIR, nullptr).empty());
}

TEST_F(RendererCreateTest, BrokenAssetsStopCreationWithTheirPlace) {
    fs::path noFonts = MakeAssets({}, false);
    std::string error = TryCreate(noFonts);
    EXPECT_NE(error.find("DejaVuSans.ttf"), std::string::npos) << error;

    // The good sprite sits beside the bad one to show that the error picks out the right file.
    // Bad.json lacks only the radius of its first layer, hence the path /layers/0/radius.
    fs::path badSprite = MakeAssets({{"Good.json", R"({"layers":[{"shape":"circle","center":[50,50],"radius":10}]})"},
                                     {"Bad.json", R"({"layers":[{"shape":"circle","center":[50,50]}]})"}});
    error = TryCreate(badSprite);
    EXPECT_NE(error.find("Bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/layers/0/radius"), std::string::npos) << error;

    fs::path fine = MakeAssets({{"Good.json", R"({"layers":[{"shape":"circle","center":[50,50],"radius":10}]})"}});
    EXPECT_EQ(TryCreate(fine), "");
}

}  // namespace
}  // namespace rendertest
