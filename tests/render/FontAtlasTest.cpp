/*
 * Checks text handling from bytes to placed glyphs: UTF-8 decoding, then an atlas that takes
 * glyphs from a primary font or a fallback, measures and lays out text, and packs bitmaps into a
 * limited number of pages. The atlas tests work on real font files, so most numeric checks are
 * relations or loose bounds rather than exact glyph sizes. Loading comes first in the tests that
 * need glyphs, and looking up a glyph can add its bitmap and mark page rows dirty. The last tests
 * cover loading that fails, where the error text must name the offending file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "render/FontAtlas.h"
#include "render/Utf8.h"
#include "support/TempDir.h"

namespace platform {
namespace {

TEST(Utf8Test, DecodesTextAndReplacesBrokenBytes) {
    struct Case {
        const char* name;
        std::string input;
        std::u32string expected;
    };
    const char32_t R = kReplacementChar;
    // The broken inputs give one replacement per bad byte, so a cut-off three-byte sequence with
    // two bytes left yields two. C0 AF would decode to 2F, ED A0 80 to D800 and F4 90 80 80 to
    // 110000, none of which is valid in that form. A bad lead byte must not swallow the ASCII
    // after it. When adding cases, note that a hex escape takes in all hex digits that follow, so
    // a letter from a to f right after one needs a split literal.
    const Case cases[] = {
        {"ascii", "Gold", U"Gold"},
        {"two, three and four bytes", "\xC3\xBC\xE9\xA9\xBB\xF0\x9F\x98\x80", U"\u00FC\u9A7B\U0001F600"},
        {"stray continuation byte", "a\x80z", std::u32string{U'a', R, U'z'}},
        {"sequence cut off at the end", "ab\xE9\xA9", std::u32string{U'a', U'b', R, R}},
        {"overlong slash", "\xC0\xAF", std::u32string{R, R}},
        {"surrogate half", "\xED\xA0\x80", std::u32string{R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", std::u32string{R, R, R, R}},
        {"lead byte followed by ascii", "\xE9x", std::u32string{R, U'x'}},
        {"empty", "", U""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.input), c.expected) << c.name;
}

class FontAtlasTest : public ::testing::Test {
protected:
    // Reports the loader's error here and also returns the result, because gtest's ASSERT macros
    // cannot be used in a function that returns a value. Callers wrap it in ASSERT_TRUE to stop
    // the test.
    bool Load(FontAtlas& atlas, FontAtlasOptions options = {}) {
        std::string error;
        bool ok = atlas.Load(std::string(GARRISON_ASSET_DIR) + "/Fonts/DejaVuSans.ttf",
                             std::string(GARRISON_ASSET_DIR) + "/Fonts/wqy-microhei.ttc", error, options);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
};

TEST_F(FontAtlasTest, FallsBackPerGlyphForCjk) {
    FontAtlas atlas;
    ASSERT_TRUE(Load(atlas));
    EXPECT_EQ(atlas.GlyphFor(U'G').font, 0);
    EXPECT_EQ(atlas.GlyphFor(U'\u00E9').font, 0);
    // The reference is still in use when another glyph is looked up below, so it has to survive
    // that lookup.
    const FontAtlas::Glyph& cjk = atlas.GlyphFor(U'\u9A7B');  // 驻
    EXPECT_EQ(cjk.font, 1);
    EXPECT_TRUE(cjk.hasBitmap);
    EXPECT_GT(cjk.advance, atlas.GlyphFor(U'i').advance);
    // In neither font: the primary font's missing-glyph box, still drawn so the gap shows.
    const FontAtlas::Glyph& none = atlas.GlyphFor(U'\U0010FFFD');
    EXPECT_EQ(none.font, 0);
    // Index 0 is the missing-glyph entry in a TrueType font.
    EXPECT_EQ(none.glyphIndex, 0);
    // A space has nothing to draw but must still move the pen.
    EXPECT_FALSE(atlas.GlyphFor(U' ').hasBitmap);
    EXPECT_GT(atlas.GlyphFor(U' ').advance, 0.0f);
}

TEST_F(FontAtlasTest, MeasuresLinesAtTheFontSize) {
    FontAtlas atlas;
    ASSERT_TRUE(Load(atlas));
    glm::vec2 one = atlas.Measure("Garrison", 40.0f);
    EXPECT_GT(one.x, 100.0f);
    EXPECT_FLOAT_EQ(one.y, atlas.LineHeight(40.0f));
    glm::vec2 doubled = atlas.Measure("Garrison", 80.0f);
    // Width has to scale linearly with size; rounding advances to whole pixels would break the
    // 0.01 tolerance.
    EXPECT_NEAR(doubled.x, one.x * 2.0f, 0.01f);
    glm::vec2 lines = atlas.Measure("Garrison\nGo", 40.0f);
    EXPECT_FLOAT_EQ(lines.x, one.x);  // the widest line
    EXPECT_FLOAT_EQ(lines.y, one.y * 2.0f);
    // Empty text has no height either, unlike a line with text, which is one line height tall.
    EXPECT_EQ(atlas.Measure("", 40.0f), glm::vec2(0.0f));
    // Asks for more than 35 px per character at size 40, so the fallback font's advances must be
    // counted.
    EXPECT_GT(atlas.Measure("驻军", 40.0f).x, 70.0f);
}

TEST_F(FontAtlasTest, LayoutAlignsInsideTheRect) {
    FontAtlas atlas;
    ASSERT_TRUE(Load(atlas));
    struct Case {
        TextAlignH h;
        TextAlignV v;
    };
    // The rect spans x 100 to 500 and y 50 to 350, so its centre is (300, 200).
    const glm::vec2 origin(100.0f, 50.0f), size(400.0f, 300.0f);
    float width = atlas.Measure("Hi", 48.0f).x;
    // Three pairs cover each horizontal and each vertical alignment once; the two axes are checked
    // separately below.
    for (Case c : {Case{TextAlignH::Left, TextAlignV::Top}, Case{TextAlignH::Center, TextAlignV::Middle},
                   Case{TextAlignH::Right, TextAlignV::Bottom}}) {
        std::vector<FontAtlas::PlacedGlyph> glyphs;
        atlas.Layout("Hi", 48.0f, origin, size, c.h, c.v, glyphs);
        ASSERT_EQ(glyphs.size(), 2u);
        // Relies on glyphs coming out in reading order and on y growing downward. The vertical
        // extent is taken from the H alone.
        float left = glyphs[0].min.x, right = glyphs[1].max.x, top = glyphs[0].min.y, bottom = glyphs[0].max.y;
        float slack = 8.0f;  // side bearings and the distance field's margin
        if (c.h == TextAlignH::Left) {
            EXPECT_NEAR(left, origin.x, slack);
        }
        if (c.h == TextAlignH::Center) {
            EXPECT_NEAR((left + right) * 0.5f, origin.x + size.x * 0.5f, slack);
        }
        if (c.h == TextAlignH::Right) {
            EXPECT_NEAR(right, origin.x + size.x, slack);
        }
        if (c.v == TextAlignV::Top) {
            EXPECT_LT(top, origin.y + 12.0f);
        }
        if (c.v == TextAlignV::Middle) {
            // H has no descender, so its box need not sit exactly in the middle of the line, and
            // the tolerance is wider than the horizontal one.
            EXPECT_NEAR((top + bottom) * 0.5f, origin.y + size.y * 0.5f, 12.0f);
        }
        if (c.v == TextAlignV::Bottom) {
            EXPECT_GT(bottom, origin.y + size.y - atlas.LineHeight(48.0f));
        }
        EXPECT_LT(right - left, width + 2 * slack);
    }
    // A second line sits one line height below the first.
    std::vector<FontAtlas::PlacedGlyph> glyphs;
    // The newline moves the pen but places no glyph, hence two entries. Using the same letter
    // twice cancels its offset within the line.
    atlas.Layout("H\nH", 48.0f, origin, size, TextAlignH::Left, TextAlignV::Top, glyphs);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_NEAR(glyphs[1].min.y - glyphs[0].min.y, atlas.LineHeight(48.0f), 0.01f);
}

TEST_F(FontAtlasTest, GrowsByPagesAndStopsCleanlyWhenFull) {
    FontAtlasOptions options;
    // Small pages and a low limit let 200 ideographs overflow the atlas quickly.
    options.pageSize = 256;
    options.maxPages = 4;
    FontAtlas atlas;
    ASSERT_TRUE(Load(atlas, options));
    int first = 0, end = 0;
    int pages = atlas.PageCount();
    // Taking the dirty rows also clears them, so this drains what loading left behind and the next
    // call must report nothing.
    for (int p = 0; p < pages; ++p) atlas.TakeDirtyRows(p, first, end);
    EXPECT_FALSE(atlas.TakeDirtyRows(0, first, end));  // nothing new since
    // Enough CJK glyphs to fill the remaining pages and more.
    int drawn = 0;
    // A glyph that finds no room still returns an entry, with hasBitmap false, so the sum counts
    // only those that were packed.
    for (char32_t c = 0x4E00; c < 0x4E00 + 200; ++c) drawn += atlas.GlyphFor(c).hasBitmap ? 1 : 0;
    EXPECT_EQ(atlas.PageCount(), 4);
    EXPECT_GT(drawn, 10);
    EXPECT_LT(drawn, 200);  // the rest are left out, not packed over older glyphs
    EXPECT_TRUE(atlas.TakeDirtyRows(atlas.PageCount() - 1, first, end));
    // The row range is half-open, so first below end means at least one row to upload.
    EXPECT_LT(first, end);
    EXPECT_TRUE(atlas.GlyphFor(U'A').hasBitmap);  // early glyphs keep their place
}

TEST_F(FontAtlasTest, MissingFontIsNamed) {
    FontAtlas atlas;
    std::string error;
    EXPECT_FALSE(atlas.Load("/nonexistent/Font.ttf", "/nonexistent/Other.ttc", error));
    EXPECT_NE(error.find("/nonexistent/Font.ttf"), std::string::npos);
    // Layout on an atlas that never loaded draws nothing instead of crashing.
    std::vector<FontAtlas::PlacedGlyph> glyphs;
    atlas.Layout("text", 20.0f, {0, 0}, {100, 100}, TextAlignH::Left, TextAlignV::Top, glyphs);
    EXPECT_TRUE(glyphs.empty());
}

// A font file that is there but unusable stops loading with its name and what is wrong.
TEST_F(FontAtlasTest, UnusableFontFilesAreNamed) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "cannot read font"},
        {"text", "this is not a font file at all", "not a usable TrueType font"},
    };
    // A working font fills the other slot, so the failure can only come from the file under test.
    const std::string good = std::string(GARRISON_ASSET_DIR) + "/Fonts/DejaVuSans.ttf";
    for (const Case& c : cases) {
        testsupport::TempDir dir("garrison-font");
        const std::string path = (dir / (std::string(c.name) + ".ttf")).string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load reads it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        // The bad file is tried in both slots: a broken fallback must fail the load just as a
        // broken primary does, not be skipped.
        for (bool asFallback : {false, true}) {
            FontAtlas atlas;
            std::string error;
            EXPECT_FALSE(asFallback ? atlas.Load(good, path, error) : atlas.Load(path, good, error)) << c.name;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
            EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        }
    }
}

}  // namespace
}  // namespace platform
