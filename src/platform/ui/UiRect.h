#pragma once
#include <array>
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"

namespace platform {

class SceneObject;

// An axis-aligned rectangle in some object's own pixel space (origin at its pivot, +y up).
struct UiArea {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    glm::vec2 Size() const { return max - min; }
    glm::vec2 Center() const { return (min + max) * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool operator==(const UiArea&) const = default;
};

// The rectangle of a scene object inside a canvas, in the anchored-rectangle model:
//   anchors   = parent rect min + anchorMin/anchorMax x parent size (equal anchors: a point;
//               apart: the element stretches with the parent)
//   size      = anchor span + sizeDelta
//   pivot at  = the anchors interpolated by pivot, + anchoredPosition
// All in canvas pixels (reference pixels for a screen canvas), +y up. The object's local
// rotation and scale apply about the pivot; its children lay out inside this rectangle.
//
// Layout owns the object's local x and y: it writes the pivot's place there (in world units
// for a world canvas, where one pixel is 1/pixelsPerUnit). Code and tweens may still move the
// object by its local position: a change made since the last layout is adopted into
// anchoredPosition, so both ways of moving agree. Put UiRect first on an object, so other
// behaviours' Awake and OnEnable read the laid-out placement.
class UiRect : public Behaviour {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    static void DescribeFields(FieldList& f);

    // Places the object at once: code that reads positions right after spawning sees them.
    void Awake() override;

    // The rectangle in the object's own pixel space, worked out now from the parent chain.
    UiArea Rect() const;
    glm::vec2 Size() const { return Rect().Size(); }
    // Moves the pivot now (sets anchoredPosition and the local position together).
    void SetAnchoredPosition(glm::vec2 value);
    // Sets sizeDelta so that the rectangle gets this size with the current anchors.
    void SetSize(glm::vec2 size);
    // Corners in world space, bottom-left, top-left, top-right, bottom-right. For a screen
    // canvas "world" is reference pixels (0..1080 x 0..1920, +y up).
    std::array<glm::vec3, 4> WorldCorners() const;

    // ---- layout maths, used by the UI service ----
    // Where the pivot sits in the parent's pixel space, and this element's own rectangle.
    glm::vec2 PivotIn(const UiArea& parentRect) const;
    UiArea RectIn(const UiArea& parentRect) const;
    // Lays the object out inside parentRect: adopts a local move made since the last layout,
    // then writes the pivot's place into the local position. unitsPerPixel: 1 on a screen
    // canvas, 1 / pixelsPerUnit on a world canvas.
    void ApplyLayout(const UiArea& parentRect, float unitsPerPixel);

    // Any object's rectangle in its own pixel space: a UiRect's, a root canvas's, or for an
    // object without a UiRect the parent's rectangle unchanged (it moves with its own placement).
    static UiArea RectOf(const SceneObject& object);
    // Own pixel space -> pixel space of the object's root canvas (outside canvases: the local chain).
    static glm::mat4 CanvasMatrixOf(const SceneObject& object);
    // The local placement as a matrix in pixel units (local position divided by unitsPerPixel).
    static glm::mat4 LocalPixelMatrix(const SceneObject& object, float unitsPerPixel);

private:
    glm::vec3 writtenLocal{0.0f};  // the local position the last layout wrote
    bool placed = false;
};

}  // namespace platform
