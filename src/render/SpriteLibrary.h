#pragma once
#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace platform {

// Sprites are declared shapes (assets/Sprites/<Name>.json) evaluated as signed distances in the
// fragment shader, so they stay crisp at any size. CPU only: this loads and checks the files and
// packs the shape layers into a float table that the renderer uploads once.
//
// File format (coordinates in design units, origin top-left, +y down):
//   { "size": [100, 100],            design box (default 100 x 100)
//     "mode": "fit",                 fit: uniform scale, centred | stretch: fill the rect |
//                                    slice: keep "border" units at each edge unscaled (panels, bars)
//     "border": 20,
//     "layers": [ { "shape": ..., "fill": "#RRGGBB[AA]" | [r,g,b,a], "outline": colour,
//                   "outlineWidth": 4 (drawn inside the edge), "cut": true (erases layers below) }, ...] }
// Shapes and their fields:
//   circle   center, radius               ring     center, radius, width
//   rect     center, size, cornerRadius, rotation (degrees, clockwise)
//   star     center, radius, innerRadius, points, rotation
//   triangle points [[x,y] x 3], cornerRadius
//   segment  from, to, width (round caps)
//   glyph    text, center, fontSize: a font glyph drawn over the sprite's shapes
class SpriteLibrary {
public:
    enum class Mode { Fit, Stretch, Slice };
    enum class Shape { Circle = 1, Ring, Rect, Star, Triangle, Segment, Glyph };

    struct Layer {
        Shape shape = Shape::Circle;
        bool cut = false;
        glm::vec2 a{0.0f}, b{0.0f}, c{0.0f};  // shape points and sizes, see Pack()
        float radius = 0.0f;                  // corner radius, half width, rounding
        float points = 0.0f;
        float rotation = 0.0f;                // radians
        float outlineWidth = 0.0f;
        glm::vec4 fill{1.0f};
        glm::vec4 outline{0.0f};
        std::string text;  // glyph layers
        float fontSize = 0.0f;
    };
    struct Sprite {
        std::string name;
        glm::vec2 size{100.0f, 100.0f};
        Mode mode = Mode::Fit;
        float border = 0.0f;
        int firstLayer = 0;  // row-major index into the packed table
        int shapeLayers = 0;
        std::vector<Layer> glyphLayers;
    };

    static constexpr int kTexelsPerLayer = 5;
    static constexpr int kLayersPerRow = 256;
    static constexpr int kMaxShapeLayers = 32;

    // Loads every *.json in the directory. Stops at the first broken file with
    // "<file>: <json pointer>: <reason>". A missing directory is an error too.
    bool LoadDirectory(const std::string& directory, std::string& error);
    // One sprite from parsed JSON; source names it in errors. Replaces a sprite of the same name.
    bool Add(const std::string& name, const nlohmann::json& definition, const std::string& source,
             std::string& error);

    // Names are file stems ("Gold_1"); a leading "Sprites/" is accepted so resource paths work.
    bool HasSprite(const std::string& name) const { return Find(name) != nullptr; }
    const Sprite* Find(const std::string& name) const;
    std::vector<std::string> Names() const;

    // kTexelsPerLayer RGBA texels per shape layer, kLayersPerRow layers per texture row.
    const std::vector<float>& LayerTable() const { return table; }
    int LayerCount() const { return static_cast<int>(table.size() / (kTexelsPerLayer * 4)); }
    int TableRows() const { return (LayerCount() + kLayersPerRow - 1) / kLayersPerRow; }
    // Bumped on every change, so the renderer knows to upload again.
    int Revision() const { return revision; }

private:
    static std::string Normalize(const std::string& name);
    void Pack(const Layer& layer);

    std::map<std::string, Sprite> sprites;
    std::vector<float> table;
    int revision = 0;
};

}  // namespace platform
