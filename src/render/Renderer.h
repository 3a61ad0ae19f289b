#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/FontAtlas.h"
#include "render/PrimitiveMesh.h"
#include "render/GlFunctions.h"
#include "render/Image.h"
#include "render/RenderFrame.h"
#include "render/ShaderProgram.h"
#include "render/SpriteLibrary.h"

namespace platform {

struct RendererOptions {
    std::string assetDirectory;  // holds Fonts/ and Sprites/
    FontAtlasOptions fonts;
};

struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0;
    int shadowBlobs = 0;
    int meshTriangles = 0;  // lit mesh triangles submitted, after the level of detail
    int uiQuads = 0;
    int fontPages = 0;
};

// Draws a RenderFrame with GL ES 3.0 into the current context's default framebuffer:
// instanced lit meshes, blob shadows, ground markers, effects and trails, world-space panels,
// then the screen-space interface on top. Knows nothing of windows or scene objects.
class Renderer {
public:
    // Needs a current GL ES 3.0 context. Null and a message when a GL function is missing,
    // a shader does not build, or the fonts or sprites cannot be loaded.
    static std::unique_ptr<Renderer> Create(const RendererOptions& options, GlProcLoader loader, std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Renders into a drawable of the given size in pixels (Window::DrawableSize()).
    void Render(const RenderFrame& frame, glm::ivec2 drawableSize);

    // Waits until the GPU has finished the frame (benchmarks: a pbuffer swap does not wait).
    void Finish() { gl.Finish(); }

    // Reads back what Render drew; call before presenting, the back buffer is undefined after.
    Image ReadPixels();
    bool SaveScreenshot(const std::string& path, std::string& error);

    bool HasSprite(const std::string& name) const { return sprites.HasSprite(name); }
    glm::vec2 MeasureText(const std::string& text, float fontSize) { return fonts.Measure(text, fontSize); }
    FontAtlas& Fonts() { return fonts; }
    const SpriteLibrary& Sprites() const { return sprites; }
    const RenderStats& LastStats() const { return stats; }

    struct UiVertex {
        glm::vec3 position;
        glm::vec2 local;  // canvas pixels inside the element's rect (fill, sprite shapes)
        glm::vec2 uv;     // atlas coordinates for glyphs, -1..1 across effects
        glm::vec4 color;
        glm::vec4 color2;
        glm::vec4 a, b, c;  // see the UI shader
    };

private:
    // Where a canvas (the screen or a world panel) puts its pixels: origin + right * x + down * y.
    struct CanvasSpace {
        bool world = false;
        bool depthTest = false;
        glm::vec3 origin{0.0f};
        glm::vec3 right{1.0f, 0.0f, 0.0f};
        glm::vec3 down{0.0f, 1.0f, 0.0f};
    };
    // UI geometry is drawn in three phases: on the ground (after the shadows), over the world
    // (after transparent meshes) and the screen on top.
    enum class Phase { Ground, World, Screen };
    struct UiSegment {
        size_t firstIndex = 0;
        size_t indexCount = 0;
        Phase phase = Phase::Screen;
        bool depthTest = false;
        int program = 0;  // index into uiPrograms
    };
    struct Quad {
        glm::vec3 corners[4];  // top-left, top-right, bottom-right, bottom-left
        glm::vec2 local[4];
        glm::vec2 uv[4];
        glm::vec4 color[4];
        glm::vec4 color2{0.0f};
        glm::vec4 a{0.0f}, b{0.0f}, c{0.0f};
    };

    Renderer() = default;
    bool Init(const RendererOptions& options, GlProcLoader loader, std::string& error);
    void CreateMeshes();
    void CreateUiBuffers();

    void DrawMeshes(const RenderFrame& frame, bool transparent);
    void DrawShadows();
    void DrawUiSegments(Phase phase);
    bool BuildUiProgram(int index, std::string& error);
    void PrepareInstances(const RenderFrame& frame);

    void BuildWorldUi(const RenderFrame& frame);
    void BuildScreenUi(const RenderFrame& frame);
    void EmitCommand(const UiCommand& command, const CanvasSpace& space);
    void EmitRect(const UiCommand& command, const CanvasSpace& space);
    struct TextStyle {
        float fontSize = 48.0f;
        glm::vec4 color{1.0f};
        glm::vec4 outlineColor{0.0f};
        float outlineWidth = 0.0f;
        TextAlignH alignH = TextAlignH::Center;
        TextAlignV alignV = TextAlignV::Middle;
    };
    void EmitText(const UiCommand& command, const CanvasSpace& space, const std::string& text, glm::vec2 rectMin,
                  glm::vec2 rectSize, const TextStyle& style);
    void EmitQuad(const Quad& quad, bool depthTest);
    void EmitEffect(const BillboardEffect& effect);
    void EmitTrail(const TrailStrip& trail);
    void UploadFontPages();
    void UploadSpriteTable();

    GlFunctions gl;
    FontAtlas fonts;
    SpriteLibrary sprites;
    ShaderProgram meshProgram, shadowProgram;
    // One interface program per shading mode (solid, text, sprite, effect), each without and with
    // the fill: index mode * 2 + filled.
    static constexpr int kUiPrograms = 8;
    ShaderProgram uiPrograms[kUiPrograms];
    struct UiUniforms {
        GLint matrix = -1, font = -1, sprites = -1, fieldPerPixel = -1, atlasSize = -1;
    };
    UiUniforms uiUniforms[kUiPrograms];
    bool uiProgramFailed[kUiPrograms] = {};
    GLint meshViewProj = -1, meshToLight = -1, meshLightColor = -1, meshAmbient = -1;
    GLint shadowViewProj = -1;


    // One mesh per primitive kind and level of detail, at [kind * kPrimitiveDetailLevels + level].
    static constexpr int kMeshes = kPrimitiveKindCount * kPrimitiveDetailLevels;
    GLuint meshVao[kMeshes] = {};
    GLuint meshVbo[kMeshes] = {};
    GLuint meshIbo[kMeshes] = {};
    GLsizei meshIndexCount[kMeshes] = {};
    GLuint instanceVbo = 0;
    GLuint shadowVao = 0, shadowCornerVbo = 0, shadowInstanceVbo = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLuint fontTexture = 0, spriteTexture = 0;
    int fontLayersAllocated = 0;
    int spriteRevisionUploaded = -1;

    // Per-frame scratch, kept to avoid reallocating every frame.
    std::vector<float> instanceData;
    std::vector<float> shadowData;
    std::vector<UiVertex> uiVertices;
    std::vector<uint32_t> uiIndices;
    std::vector<UiSegment> uiSegments;
    std::vector<FontAtlas::PlacedGlyph> placed;
    std::vector<size_t> order;
    std::vector<std::pair<uint64_t, uint32_t>> sortKeys;  // (bucket, order within it) and the instance

    // Instances sorted by (mesh, transparent, mirrored) so each group is one instanced draw.
    static constexpr int kBuckets = kMeshes * 4;
    float pixelsPerUnitAtOne = 1.0f;  // screen pixels one world unit covers at view depth 1
    int bucketStart[kBuckets] = {};
    int bucketCount[kBuckets] = {};
    Phase currentPhase = Phase::Screen;

    glm::mat4 viewProj{1.0f};
    glm::mat4 screenMatrix{1.0f};
    glm::vec3 cameraPosition{0.0f}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
    glm::ivec2 drawable{0};
    RenderStats stats;
    std::set<std::string> reportedSprites;
};

}  // namespace platform
