/*
 * Turns UTF-8 text into textured quads, using glyph bitmaps baked on first use as signed distance
 * fields. Load opens a primary and a fallback face; GlyphFor then caches what Bake rasterises and
 * Pack places on an atlas page. Measure and Layout split text into lines and walk the same
 * advances and kerning. Metrics are kept in pixels at the base size and scaled by fontSize /
 * baseSize. Since both text calls may bake glyphs, page rows can change during them; TakeDirtyRows
 * reports which.
 */
#include "render/FontAtlas.h"

#include <stb_truetype.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "render/Utf8.h"

namespace platform {

// The font file, mapped where the system allows: the CJK collection is megabytes of which a
// screen of Latin text touches a few pages, so reading it all would only delay the first frame.
struct FontAtlas::Face {
    const unsigned char* bytes = nullptr;  // stb_truetype reads from it for the face's lifetime
    size_t size = 0;
    // Null when the file was read into the copy instead; the destructor unmaps only what was
    // mapped.
    void* mapped = nullptr;
    std::vector<unsigned char> copy;  // where mapping failed
    stbtt_fontinfo info{};
    float scale = 1.0f;  // font units to base-size pixels

    ~Face() {
        if (mapped) ::munmap(mapped, size);
    }

    // Tries a read-only mapping first and falls back to reading the file. The descriptor can be
    // closed at once either way, because a mapping outlives it.
    bool Open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                mapped = p;
                size = static_cast<size_t>(st.st_size);
                bytes = static_cast<const unsigned char*>(p);
            }
        }
        ::close(fd);
        if (bytes) return true;
        if (!ReadFile(path, copy)) return false;
        bytes = copy.data();
        size = copy.size();
        return true;
    }

private:
    // One read of the whole file: far faster than stb_truetype's byte-wise access through a stream.
    static bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
        // Opening at the end makes tellg give the file's length.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) return false;
        const std::streamoff length = in.tellg();
        if (length <= 0) return false;
        out.resize(static_cast<size_t>(length));
        in.seekg(0);
        return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), length));
    }
};

namespace {

constexpr int kGlyphGap = 1;  // keeps linear filtering from bleeding between neighbours

bool IsLineBreak(char32_t c) { return c == U'\n'; }
// Drops control characters other than tab and newline, so "\r\n" counts as a single line break.
bool IsSkipped(char32_t c) { return c == U'\r' || (c < 0x20 && c != U'\t' && c != U'\n'); }

}  // namespace

FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

// Empties the caches first, because glyph indices and atlas positions belong to the old faces and
// options. Both fonts are required: Bake turns to the second for characters the first lacks.
bool FontAtlas::Load(const std::string& primaryPath, const std::string& fallbackPath, std::string& error,
                     const FontAtlasOptions& atlasOptions) {
    options = atlasOptions;
    glyphs.clear();
    kerning.clear();
    pages.clear();
    const std::string* paths[2] = {&primaryPath, &fallbackPath};
    for (int i = 0; i < 2; ++i) {
        auto face = std::make_unique<Face>();
        if (!face->Open(*paths[i])) {
            error = "cannot read font " + *paths[i];
            return false;
        }
        // A font collection holds several faces; the first is used. A negative offset means the
        // data is not a recognised font.
        int offset = stbtt_GetFontOffsetForIndex(face->bytes, 0);
        if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes, offset)) {
            error = "not a usable TrueType font: " + *paths[i];
            return false;
        }
        // Scaling by the em square gives both faces the same nominal size: at 2048 units per em
        // and a base size of 64, one unit is 1/32 pixel.
        face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, options.baseSize);
        faces[i] = std::move(face);
    }
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&faces[0]->info, &asc, &desc, &gap);
    ascent = asc * faces[0]->scale;
    // The descent is negative below the baseline, so subtracting it adds height: 1900 - (-500) + 0
    // = 2400 units, or 75 pixels at 1/32.
    lineHeight = (asc - desc + gap) * faces[0]->scale;
    if (options.bakeAsciiOnLoad) {
        // Covers printable ASCII, from space to tilde; 0x7F is a control character.
        for (char32_t c = 0x20; c < 0x7F; ++c) GlyphFor(c);
    }
    return true;
}

// Bakes a codepoint at most once between loads. A glyph that got no bitmap is cached too, so a
// full atlas is not tried again for it.
const FontAtlas::Glyph& FontAtlas::GlyphFor(char32_t codepoint) {
    auto it = glyphs.find(codepoint);
    if (it != glyphs.end()) return it->second;
    return glyphs.emplace(codepoint, Bake(codepoint)).first->second;
}

// Bakes a text's glyphs ahead of time, so laying it out later finds them in the cache.
void FontAtlas::Prewarm(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) GlyphFor(NextCodepoint(text, i));
}

FontAtlas::Glyph FontAtlas::Bake(char32_t codepoint) {
    Glyph g;
    if (!faces[0]) return g;
    // A tab borrows the space glyph and advances four times as far, so it does not align to tab
    // stops.
    if (codepoint == U'\t') {
        g = GlyphFor(U' ');
        g.advance *= 4.0f;
        return g;
    }
    int index = stbtt_FindGlyphIndex(&faces[0]->info, static_cast<int>(codepoint));
    g.font = 0;
    // Index 0 is the font's missing-glyph entry. When the fallback lacks the character as well,
    // the primary's missing-glyph shape is used.
    if (index == 0) {
        int fallback = stbtt_FindGlyphIndex(&faces[1]->info, static_cast<int>(codepoint));
        if (fallback != 0) g.font = 1, index = fallback;
    }
    g.glyphIndex = index;
    Face& face = *faces[g.font];
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, index, &advance, &bearing);
    g.advance = advance * face.scale;

    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The outline lies at value 128 and the field falls to 0 at the spread distance outside it:
    // with a spread of 8, each pixel changes the value by 16. The bitmap is padded by the spread
    // to hold that falloff.
    unsigned char* sdf = stbtt_GetGlyphSDF(&face.info, face.scale, index, options.spread, 128,
                                           128.0f / options.spread, &w, &h, &xoff, &yoff);
    if (!sdf) return g;  // blank glyphs (space) have metrics only
    int page = 0;
    glm::ivec2 pos(0);
    // If no room is found the glyph keeps its advance but has no bitmap, so the text after it
    // stays in place.
    if (Pack(w, h, page, pos)) {
        Page& p = pages[page];
        for (int row = 0; row < h; ++row)
            std::copy_n(sdf + row * w, w, p.pixels.begin() + (pos.y + row) * options.pageSize + pos.x);
        // Widens one row range to cover each new glyph until TakeDirtyRows collects it.
        p.dirtyBegin = std::min(p.dirtyBegin, pos.y);
        p.dirtyEnd = std::max(p.dirtyEnd, pos.y + h);
        g.hasBitmap = true;
        g.page = page;
        g.atlasPos = pos;
        g.bitmapSize = glm::ivec2(w, h);
        // Leads from the pen position on the baseline to the bitmap's top-left corner, with y
        // pointing down, so it is usually negative in y.
        g.offset = glm::vec2(static_cast<float>(xoff), static_cast<float>(yoff));
    }
    stbtt_FreeSDF(sdf, nullptr);
    return g;
}

// Shelf packing: glyphs of one font size have similar heights, so rows waste little.
bool FontAtlas::Pack(int w, int h, int& page, glm::ivec2& pos) {
    int size = options.pageSize;
    // Refusing glyphs larger than a whole page also ends the recursion below, which would
    // otherwise keep adding pages that cannot hold them.
    if (w + kGlyphGap > size || h + kGlyphGap > size) return false;
    if (!pages.empty()) {
        Page& p = pages.back();
        // Starts a new shelf below the tallest glyph of the current one. On a 100-pixel page with
        // shelfX 90, a 20-wide glyph needs 111, so a shelf at y 0 with height 30 is followed by
        // one at 31.
        if (p.shelfX + w + kGlyphGap > size) {
            p.shelfY += p.shelfHeight + kGlyphGap;
            p.shelfX = 0;
            p.shelfHeight = 0;
        }
        // Only the newest page is tried; space left on earlier pages is not revisited.
        if (p.shelfY + h + kGlyphGap <= size) {
            page = static_cast<int>(pages.size()) - 1;
            pos = glm::ivec2(p.shelfX, p.shelfY);
            p.shelfX += w + kGlyphGap;
            p.shelfHeight = std::max(p.shelfHeight, h);
            return true;
        }
    }
    if (static_cast<int>(pages.size()) >= options.maxPages) {
        // Warned about once, since many more glyphs may fail after the first.
        if (!reportedFull) spdlog::warn("font atlas is full ({} pages): new glyphs are left out", options.maxPages);
        reportedFull = true;
        return false;
    }
    Page fresh;
    fresh.pixels.assign(static_cast<size_t>(size) * size, 0);
    // An empty range starts inverted, so the first min and max in Bake set it to exactly that
    // glyph's rows.
    fresh.dirtyBegin = size;
    fresh.dirtyEnd = 0;
    pages.push_back(std::move(fresh));
    return Pack(w, h, page, pos);
}

// Hands over the changed rows as a half-open range and resets it, so each change is reported once.
// Glyphs at rows 0 to 19 and 31 to 49 give 0 and 50, including the rows between. Returns false for
// an unknown page or when nothing changed.
bool FontAtlas::TakeDirtyRows(int page, int& firstRow, int& endRow) {
    if (page < 0 || page >= static_cast<int>(pages.size())) return false;
    Page& p = pages[page];
    if (p.dirtyEnd <= p.dirtyBegin) return false;
    firstRow = p.dirtyBegin;
    endRow = p.dirtyEnd;
    p.dirtyBegin = options.pageSize;
    p.dirtyEnd = 0;
    return true;
}

float FontAtlas::Kerning(const Glyph& left, const Glyph& right) {
    // Only the primary (Latin) face is kerned; CJK faces carry no pairs worth the lookups.
    if (left.font != 0 || right.font != 0 || !faces[0]) return 0.0f;
    // The left index fills the upper half, so the pairs "AV" and "VA" get separate entries.
    uint64_t key = (static_cast<uint64_t>(left.glyphIndex) << 32) | static_cast<uint32_t>(right.glyphIndex);
    auto it = kerning.find(key);
    if (it != kerning.end()) return it->second;
    float k = stbtt_GetGlyphKernAdvance(&faces[0]->info, left.glyphIndex, right.glyphIndex) * faces[0]->scale;
    // Zero results are stored as well, sparing unkerned pairs a second font lookup.
    kerning.emplace(key, k);
    return k;
}

// Gives the width in base-size pixels; callers scale it.
float FontAtlas::LineWidth(const std::u32string& line) {
    float width = 0.0f;
    const Glyph* previous = nullptr;
    for (char32_t c : line) {
        const Glyph& g = GlyphFor(c);
        if (previous) width += Kerning(*previous, g);
        width += g.advance;
        // Points into the glyph cache while the next GlyphFor may insert, so the cache must keep
        // references valid as it grows.
        previous = &g;
    }
    return width;
}

float FontAtlas::LineHeight(float fontSize) const { return lineHeight * fontSize / options.baseSize; }
float FontAtlas::Ascent(float fontSize) const { return ascent * fontSize / options.baseSize; }

namespace {

// Yields at least one line, and a trailing newline adds an empty one: "a\n" gives two.
std::vector<std::u32string> SplitLines(std::string_view text) {
    std::vector<std::u32string> lines(1);
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = NextCodepoint(text, i);
        if (IsLineBreak(c)) {
            lines.emplace_back();
        } else if (!IsSkipped(c)) {
            lines.back().push_back(c);
        }
    }
    return lines;
}

}  // namespace

// The width is that of the widest line, and the height counts empty lines too; empty text measures
// zero.
glm::vec2 FontAtlas::Measure(std::string_view text, float fontSize) {
    if (text.empty()) return glm::vec2(0.0f);
    std::vector<std::u32string> lines = SplitLines(text);
    float widest = 0.0f;
    for (const std::u32string& line : lines) widest = std::max(widest, LineWidth(line));
    float k = fontSize / options.baseSize;
    return glm::vec2(widest * k, LineHeight(fontSize) * static_cast<float>(lines.size()));
}

// Appends to the output without clearing it, so several texts can share one list. Coordinates grow
// downwards from rectMin, and text larger than the rectangle is neither wrapped nor clipped.
void FontAtlas::Layout(std::string_view text, float fontSize, glm::vec2 rectMin, glm::vec2 rectSize,
                       TextAlignH alignH, TextAlignV alignV, std::vector<PlacedGlyph>& out) {
    if (text.empty() || fontSize <= 0.0f || !faces[0]) return;
    std::vector<std::u32string> lines = SplitLines(text);
    float k = fontSize / options.baseSize;
    float blockHeight = LineHeight(fontSize) * static_cast<float>(lines.size());
    float top = rectMin.y;
    // A 40-pixel block in a 100-pixel rectangle starts 30 down; a taller block sticks out equally
    // above and below.
    if (alignV == TextAlignV::Middle) top += (rectSize.y - blockHeight) * 0.5f;
    if (alignV == TextAlignV::Bottom) top += rectSize.y - blockHeight;
    float inv = 1.0f / static_cast<float>(options.pageSize);
    for (size_t l = 0; l < lines.size(); ++l) {
        float width = LineWidth(lines[l]) * k;
        float x = rectMin.x;
        if (alignH == TextAlignH::Center) x += (rectSize.x - width) * 0.5f;
        if (alignH == TextAlignH::Right) x += rectSize.x - width;
        // The first baseline lies one ascent below the block's top, and later ones follow at whole
        // line heights.
        float baseline = top + Ascent(fontSize) + LineHeight(fontSize) * static_cast<float>(l);
        const Glyph* previous = nullptr;
        for (char32_t c : lines[l]) {
            const Glyph& g = GlyphFor(c);
            // Must advance exactly as LineWidth does, or centred and right-aligned lines would
            // drift from their measured width.
            if (previous) x += Kerning(*previous, g) * k;
            previous = &g;
            if (g.hasBitmap) {
                PlacedGlyph p;
                p.min = glm::vec2(x, baseline) + g.offset * k;
                p.max = p.min + glm::vec2(g.bitmapSize) * k;
                // Texel positions become page fractions: 512 on a 1024-pixel page gives 0.5.
                p.uvMin = glm::vec2(g.atlasPos) * inv;
                p.uvMax = glm::vec2(g.atlasPos + g.bitmapSize) * inv;
                p.page = g.page;
                out.push_back(p);
            }
            // Blank glyphs advance the pen too, although they place no quad.
            x += g.advance * k;
        }
    }
}

}  // namespace platform
