#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace platform {

// One frame's draw list. The engine fills it from the scene every frame and hands it to the
// renderer; the renderer knows nothing of scene objects. Everything here is plain data so the
// engine can build it without a GL context (headless runs may simply never submit it).
//
// World: left-handed, +X right, +Y up, +Z forward; a camera looks along its local +Z.
// Colours: straight (not premultiplied) RGBA in 0..1, no gamma handling.

struct RenderCamera {
    glm::vec3 position{0.0f, 10.0f, -10.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // identity looks along +Z
    float fieldOfViewDeg = 60.0f;                // vertical
    float nearPlane = 0.3f;
    float farPlane = 500.0f;
};

struct RenderLight {
    // The direction the light travels (from the light into the scene), like a light's forward axis.
    glm::vec3 direction{0.3f, -1.0f, 0.45f};
    glm::vec3 color{1.0f, 0.96f, 0.9f};
    glm::vec3 ambient{0.42f, 0.45f, 0.5f};
};

// Built-in low-poly meshes, all centred on their local origin:
//   Box      1 x 1 x 1
//   Sphere   diameter 1
//   Capsule  diameter 1, total height 2 along Y (hemispheres of radius 0.5)
//   Cylinder diameter 1, height 2 along Y
//   Cone     base diameter 1 at y = -0.5, apex at y = +0.5
//   Plane    1 x 1 in XZ at y = 0, facing +Y (scale it to the ground's size)
enum class PrimitiveKind { Box, Sphere, Capsule, Cylinder, Cone, Plane };
inline constexpr int kPrimitiveKindCount = 6;

struct MeshInstance {
    PrimitiveKind kind = PrimitiveKind::Box;
    glm::mat4 world{1.0f};
    glm::vec4 color{1.0f};  // alpha below 1 draws in the blended pass after all opaque meshes
    bool castsBlobShadow = false;
    float shadowRadius = 0.5f;  // world units on the ground
};

enum class EffectKind {
    Flash,  // bright glow that fades fast (muzzle flash, hit)
    Burst,  // rays flying outward (explosion core, pick-up sparkle)
    Smoke,  // soft puff that grows and fades
    Ring,   // expanding ring (shock wave, landing)
};

struct BillboardEffect {
    EffectKind kind = EffectKind::Flash;
    glm::vec3 position{0.0f};
    float size = 1.0f;  // diameter in world units at the effect's widest
    glm::vec4 color{1.0f};
    float age = 0.0f;            // 0 at birth .. 1 at its end; the look animates with it
    float seed = 0.0f;           // varies the look between effects; keep it fixed for one effect's life
    bool groundAligned = false;  // lie flat in XZ (shock waves on the ground) instead of facing the camera
};

// A camera-facing ribbon through the points, oldest first: it fades from transparent at the
// oldest point to the full colour at the newest (the head of a projectile).
struct TrailStrip {
    std::vector<glm::vec3> points;
    float width = 0.1f;
    glm::vec4 color{1.0f};
};

enum class FillMethod {
    None,        // the whole rectangle
    Horizontal,  // from the left edge (or the right edge when fillReverse)
    Vertical,    // from the bottom edge (or the top edge when fillReverse)
    Radial,      // clockwise from 12 o'clock (counter-clockwise when fillReverse)
};

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Middle, Bottom };

// One interface draw command: a rectangle (plain or with a sprite) or a text.
// Rect coordinates are "canvas pixels" with the origin at the top-left and +y down: the
// 1080x1920 reference resolution for the screen, or the canvas of a world-space panel.
struct UiCommand {
    enum class Kind { Rect, Text };
    Kind kind = Kind::Rect;

    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    glm::vec4 color{1.0f};  // multiplies the sprite's colours; pressed/disabled looks are the caller's colour
    float rotationDeg = 0.0f;     // counter-clockwise on screen, about the pivot
    glm::vec2 pivot{0.5f, 0.5f};  // fraction of the rect, (0,0) = top-left

    // Rect
    std::string sprite;  // empty: a plain coloured rectangle
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1
    bool fillReverse = false;

    // Text (UTF-8; '\n' breaks lines)
    std::string text;
    float fontSize = 48.0f;  // em size in canvas pixels
    TextAlignH alignH = TextAlignH::Center;
    TextAlignV alignV = TextAlignV::Middle;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outlineWidth = 0.0f;  // canvas pixels at this font size; 0 = none

    static UiCommand Rect(float x, float y, float w, float h, glm::vec4 color, std::string sprite = {}) {
        UiCommand c;
        c.kind = Kind::Rect;
        c.x = x, c.y = y, c.width = w, c.height = h, c.color = color;
        c.sprite = std::move(sprite);
        return c;
    }
    static UiCommand Filled(float x, float y, float w, float h, glm::vec4 color, FillMethod fill, float amount,
                            std::string sprite = {}) {
        UiCommand c = Rect(x, y, w, h, color, std::move(sprite));
        c.fill = fill;
        c.fillAmount = amount;
        return c;
    }
    static UiCommand Text(std::string text, float x, float y, float w, float h, float fontSize, glm::vec4 color,
                          TextAlignH alignH = TextAlignH::Center, TextAlignV alignV = TextAlignV::Middle) {
        UiCommand c;
        c.kind = Kind::Text;
        c.x = x, c.y = y, c.width = w, c.height = h, c.color = color;
        c.text = std::move(text);
        c.fontSize = fontSize;
        c.alignH = alignH;
        c.alignV = alignV;
        return c;
    }
};

// A panel in the world: health bars and numbers above units, a pay zone's display on the ground.
// Its commands use canvas pixels around the canvas origin (0,0 is the anchor point, +y down on
// the panel), scaled by unitsPerPixel into world units.
struct WorldCanvas {
    glm::vec3 position{0.0f};
    float unitsPerPixel = 0.01f;
    bool faceCamera = true;                     // turn toward the camera (billboard)
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // used when !faceCamera; identity = upright, facing -Z
    bool depthTest = true;                      // false: always on top of the world (never hidden by walls)
    std::vector<UiCommand> commands;
};

// A decal lying on the ground (the move target, a zone outline).
struct GroundMarker {
    glm::vec3 position{0.0f};
    float size = 1.0f;  // world units, square
    float rotationDeg = 0.0f;  // about +Y
    glm::vec4 color{1.0f};
    std::string sprite = "GroundMarker";
};

struct RenderFrame {
    RenderCamera camera;
    RenderLight light;
    glm::vec4 clearColor{0.53f, 0.71f, 0.86f, 1.0f};
    float groundHeight = 0.0f;  // the height blob shadows lie at

    std::vector<MeshInstance> meshes;
    std::vector<GroundMarker> groundMarkers;
    std::vector<BillboardEffect> effects;
    std::vector<TrailStrip> trails;
    std::vector<WorldCanvas> worldCanvases;
    std::vector<UiCommand> screenUi;  // in order; later commands draw on top

    void Clear() {
        meshes.clear();
        groundMarkers.clear();
        effects.clear();
        trails.clear();
        worldCanvases.clear();
        screenUi.clear();
    }
};

}  // namespace platform
