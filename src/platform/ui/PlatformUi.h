#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/FrameSystem.h"
#include "platform/core/Ref.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScreenFit.h"
#include "platform/ui/UiText.h"

namespace platform {

class PlatformInput;
class PlatformScene;
class SceneObject;
class UiButton;
class UiSlider;

// One thing to draw. Coordinates are canvas pixels with +y up: reference pixels (0..1080 x
// 0..1920, origin bottom-left) for a screen canvas; pixels around the canvas's pivot for a
// world canvas. For a renderer with a top-left origin and +y down, top = H - rectMax.y, where
// H = 1920 on screen and 0 on a world canvas, and the pivot's y fraction becomes 1 - pivot.y.
struct UiDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;

    // The element's rectangle with every scale applied but unrotated; the drawn quad is this
    // rectangle turned rotationDeg counter-clockwise about its pivot point.
    glm::vec2 rectMin{0.0f};
    glm::vec2 rectMax{0.0f};
    glm::vec2 pivot{0.5f};  // fraction of the rectangle from its bottom-left corner
    float rotationDeg = 0.0f;
    glm::vec2 scale{1.0f};  // accumulated scale (already in rectMin/rectMax and fontSize)
    // The exact quad (also right under skew): bottom-left, top-left, top-right, bottom-right.
    glm::vec2 corners[4] = {};
    glm::vec4 color{1.0f};  // final straight RGBA: the element's colour x a button's tint

    // Image
    std::string sprite;  // empty: a plain coloured rectangle
    bool filled = false;
    UiImage::FillMethod fillMethod = UiImage::FillMethod::Horizontal;
    int fillOrigin = 0;  // as UiImage documents
    bool fillClockwise = true;
    float fillAmount = 1.0f;

    // Text
    std::string text;
    float fontSize = 0.0f;  // canvas pixels, scale included
    UiText::Align align = UiText::Align::Center;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outlineWidth = 0.0f;
};

// One canvas's share of the list: items [firstItem, firstItem + itemCount), back to front.
struct UiDrawCanvas {
    UiCanvas::Mode mode = UiCanvas::Mode::ScreenSpace;
    int sortOrder = 0;
    // World canvases: canvas pixel (0, 0) is at position; +x, +y of the canvas run along
    // rotation's x and y axes; unitsPerPixel includes the object's own scale (its x).
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float unitsPerPixel = 1.0f;
    bool faceCamera = false;
    bool depthTest = true;
    size_t firstItem = 0;
    size_t itemCount = 0;
};

// Everything the interface draws this frame, as plain data for the renderer.
struct UiDrawList {
    uint64_t frame = 0;
    UiScreenFit fit;
    std::vector<UiDrawCanvas> screenCanvases;  // back to front (ascending sort order)
    std::vector<UiDrawCanvas> worldCanvases;   // in hierarchy order
    std::vector<UiDrawItem> items;
};

// The interface service: the canvases of one scene, their layout once per frame (in Render,
// after all updates), the hit test, the window <-> reference mapping, pointer routing to
// buttons and sliders, and the draw list.
//
// Canvases find the service of their scene through For(); build it over the scene and add it
// as a frame system before the renderer's, and keep it alive while the scene has canvases.
class PlatformUi : public FrameSystem {
public:
    explicit PlatformUi(PlatformScene& scene);
    ~PlatformUi() override;
    PlatformUi(const PlatformUi&) = delete;
    PlatformUi& operator=(const PlatformUi&) = delete;

    // The service built over this scene, or nullptr.
    static PlatformUi* For(const PlatformScene& scene);
    // Names the interface behaviour types for templates and scenes.
    static void RegisterTypes();

    // ---- screen ----
    // The window's size in pixels, from the front-end (and on every resize); sizes below 1 are ignored.
    void SetScreenSize(int width, int height);
    const UiScreenFit& Fit() const { return fit; }
    glm::vec2 WindowToReference(glm::vec2 window) const { return fit.WindowToReference(window); }
    glm::vec2 ReferenceToWindow(glm::vec2 reference) const { return fit.ReferenceToWindow(reference); }

    // ---- layout and hit test ----
    // Lays out every active element of every canvas now (Render does it each frame).
    void Layout();
    // The object of the topmost raycast target (an image or text with raycastTarget on, enabled,
    // active in the hierarchy) whose rectangle holds the point, given in reference pixels;
    // screen canvases only, highest sort order first, later siblings and children on top.
    // Lays out first, so it sees changes made earlier in the frame. Valid for this frame.
    SceneObject* TopmostAt(glm::vec2 referencePoint);
    SceneObject* TopmostAtWindow(glm::vec2 windowPoint) { return TopmostAt(WindowToReference(windowPoint)); }

    // ---- pointer ----
    // Presses, drags and clicks for buttons and sliders from the latched pointer; the input
    // service calls it right after latching each frame.
    void RoutePointer(const PlatformInput& input);

    // ---- drawing ----
    // This frame's draw list, built on first request after the frame's layout.
    const UiDrawList& DrawList();

    void Render() override;

    // ---- canvases (called by UiCanvas) ----
    void AddCanvas(UiCanvas& canvas);
    void RemoveCanvas(UiCanvas& canvas);

private:
    struct HitTarget {
        SceneObject* object = nullptr;
        glm::vec2 inverseX{0.0f}, inverseY{0.0f}, origin{0.0f};  // canvas -> own pixel space
        UiArea rect;
    };
    struct Walk {
        bool draw = false;
        float unitsPerPixel = 1.0f;
        bool hitTest = false;
    };
    struct Handler {
        UiButton* button = nullptr;
        UiSlider* slider = nullptr;
    };

    void Run(bool draw, bool world);
    void CollectCanvases();
    void VisitCanvas(UiCanvas& canvas, bool draw, bool hitTest);
    void VisitNode(SceneObject& object, const UiArea& rect, const glm::mat4& matrix, const Walk& walk);
    void EmitElements(SceneObject& object, const UiArea& rect, const glm::mat4& matrix, const Walk& walk);
    void AddHitTarget(SceneObject& object, const UiArea& rect, const glm::mat4& matrix);
    UiDrawItem* AddItem(UiDrawItem::Kind kind, const UiArea& rect, const glm::mat4& matrix);
    Handler HandlerFor(SceneObject* hit) const;
    void DragSlider(UiSlider& slider, glm::vec2 referencePoint);

    PlatformScene& scene;
    UiScreenFit fit;
    std::vector<Ref<UiCanvas>> canvases;
    std::vector<UiCanvas*> screenOrder;  // this walk's root canvases, sorted
    std::vector<UiCanvas*> worldOrder;
    std::vector<HitTarget> hitTargets;  // back to front
    std::vector<UiImage*> itemImages;   // per item during a draw walk: colours are final after it
    UiDrawList list;
    bool listBuilt = false;
    Ref<UiButton> pressedButton;
    Ref<UiSlider> draggedSlider;
};

}  // namespace platform
