#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/RenderFrame.h"

namespace platform {

struct FontAtlasOptions {
    int pageSize = 1024;  // square R8 pages
    int maxPages = 16;
    float baseSize = 36.0f;  // em size the distance fields are built at
    int spread = 5;          // pixels of distance kept around each glyph (limits outline width)
    // Bake printable ASCII in Load. The window's renderer turns it off: baking is the slow part
    // of opening a window, and the first screen needs only a few dozen glyphs.
    bool bakeAsciiOnLoad = true;
};

// Signed-distance glyphs from a primary font with a per-glyph fallback font (CJK), packed
// into pages that grow as new glyphs are first drawn. CPU only: the renderer uploads the
// pages it finds dirty. Glyph metrics are in base-size pixels.
class FontAtlas {
public:
    struct Glyph {
        bool hasBitmap = false;
        int page = 0;
        glm::ivec2 atlasPos{0};   // top-left texel in the page
        glm::ivec2 bitmapSize{0};
        glm::vec2 offset{0.0f};   // from the pen on the baseline to the bitmap's top-left
        float advance = 0.0f;
        int font = 0;             // 0 primary, 1 fallback
        int glyphIndex = 0;
    };
    struct PlacedGlyph {
        glm::vec2 min, max;  // canvas pixels
        glm::vec2 uvMin, uvMax;
        int page = 0;
    };

    FontAtlas();
    ~FontAtlas();

    // Loads both fonts (the fallback is a collection: its first face is used) and bakes printable
    // ASCII unless told not to; other glyphs are baked on first use. False and a message naming
    // the file on failure.
    bool Load(const std::string& primaryPath, const std::string& fallbackPath, std::string& error,
              const FontAtlasOptions& options = {});

    // The glyph for a code point, built on first use; missing in both fonts: the primary's box.
    const Glyph& GlyphFor(char32_t codepoint);
    // Builds the glyphs of a text ahead of time (for example a language file at start-up).
    void Prewarm(std::string_view text);

    // Lays a text out inside a rect (canvas pixels), one line per '\n'.
    void Layout(std::string_view text, float fontSize, glm::vec2 rectMin, glm::vec2 rectSize, TextAlignH alignH,
                TextAlignV alignV, std::vector<PlacedGlyph>& out);
    // Width of the widest line and height of all lines, in canvas pixels at this font size.
    glm::vec2 Measure(std::string_view text, float fontSize);
    float LineHeight(float fontSize) const;
    float Ascent(float fontSize) const;

    const FontAtlasOptions& Options() const { return options; }
    int PageCount() const { return static_cast<int>(pages.size()); }
    const std::vector<uint8_t>& PagePixels(int page) const { return pages[page].pixels; }
    // Rows changed since the last call, for a partial upload; false when the page is clean or
    // does not exist (yet).
    bool TakeDirtyRows(int page, int& firstRow, int& endRow);
    // Distance-field units per base pixel: converts an outline width into the field's scale.
    float FieldPerPixel() const { return 128.0f / options.spread / 255.0f; }
    size_t GlyphCount() const { return glyphs.size(); }

private:
    struct Face;
    struct Page {
        std::vector<uint8_t> pixels;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        int dirtyBegin = 0, dirtyEnd = 0;
    };

    Glyph Bake(char32_t codepoint);
    bool Pack(int w, int h, int& page, glm::ivec2& pos);
    float Kerning(const Glyph& left, const Glyph& right);
    float LineWidth(const std::u32string& line);

    FontAtlasOptions options;
    std::unique_ptr<Face> faces[2];
    std::unordered_map<char32_t, Glyph> glyphs;
    std::unordered_map<uint64_t, float> kerning;
    std::vector<Page> pages;
    bool reportedFull = false;
    float ascent = 0.0f, lineHeight = 0.0f;  // base pixels, from the primary font
};

}  // namespace platform
