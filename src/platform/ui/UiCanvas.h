#pragma once
#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/ui/UiRect.h"

namespace platform {

// The root of a tree of interface elements.
//
// ScreenSpace: the portrait reference canvas, 1080 x 1920 pixels with +y up and the origin at
// the bottom-left; the UI service fits it into the window. Its object is kept at (540, 960, 0)
// unrotated, so world positions of its elements read as reference pixels. Canvases draw in
// ascending sortOrder (ties: hierarchy order), and the highest is hit first.
//
// WorldSpace: a plane in the 3D world at the object's placement (bars and numbers above units
// and zones). It is `size` pixels large with `pivot` at the object's position; one world unit
// holds pixelsPerUnit pixels. Read from the -Z side: identity rotation faces a camera that looks
// along +Z. faceCamera asks the renderer to turn it toward the camera. World canvases are not
// hit tested.
//
// A canvas below another canvas is an ordinary element of the outer one.
class UiCanvas : public Behaviour {
public:
    enum class Mode { ScreenSpace, WorldSpace };
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    Mode mode = Mode::ScreenSpace;
    int sortOrder = 0;
    glm::vec2 size{100.0f, 100.0f};  // world canvases
    glm::vec2 pivot{0.5f, 0.5f};     // world canvases
    float pixelsPerUnit = 100.0f;    // world canvases; not above 0 reads as 100
    bool faceCamera = false;         // world canvases
    bool depthTest = true;           // world canvases: false draws them over the world

    static void DescribeFields(FieldList& f);

    void OnEnable() override;
    void OnDisable() override;

    // The canvas rectangle in its own pixel space (origin at its pivot).
    UiArea Rect() const;
    // Pivot space -> canvas pixel space: screen canvases put their origin at the bottom-left
    // of the reference area, world canvases at their pivot.
    glm::mat4 BaseMatrix() const;
    // World units per canvas pixel, before the object's own scale: 1 on screen.
    float UnitsPerPixel() const;
    // Keeps a screen canvas's object at (540, 960, 0), unrotated and unscaled; the layout calls it.
    void PlaceOnScreen();
    // The canvas that lays out this object: the outermost enabled canvas at or above it.
    static UiCanvas* RootOf(const SceneObject& object);
};

}  // namespace platform
