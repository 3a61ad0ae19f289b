/*
 * Checks the UI service from the outside: layout, hit testing, the draw list, buttons and sliders
 * under scripted input, and panels loaded from templates. Layout, hit tests and screen items use
 * reference pixels on a 1080 x 1920 canvas with y going up; scripted pointers use window pixels
 * with y going down, so the button and slider tests convert their points first. Tests change
 * elements, then call Layout or TopmostAt directly, or step frames when they need input to be read
 * or a draw list to be built. The fixtures build on one another: a canvas, then two buttons with a
 * scripted pointer, then a slider.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/OwnedBy.h"
#include "platform/core/Platform.h"
#include "platform/ui/PlatformInput.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/ScriptedInput.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "platform/visual/Camera.h"
#include "support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Tolerance for pixels and world units alike. Floats near 1920 are about 0.0001 apart, so this
// leaves room for a few rounding steps.
constexpr float kEps = 1e-3f;

// Compares the axes separately so that a failure shows which one is off; what names the case,
// since many checks share these lines.
void ExpectNear2(glm::vec2 actual, glm::vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

// The world-space box of an element from its corners (unrotated elements).
UiArea WorldBox(const SceneObject* o) {
    // The object must have a UiRect, as there is no check for it.
    const auto c = o->Get<UiRect>()->WorldCorners();
    // Starts from a real corner; starting from zero would stretch the box to the origin. A quarter
    // turn also works, because the corners then still span an upright box.
    UiArea box{glm::vec2(c[0]), glm::vec2(c[0])};
    for (const glm::vec3& p : c) {
        box.min = glm::min(box.min, glm::vec2(p));
        box.max = glm::max(box.max, glm::vec2(p));
    }
    return box;
}

// A screen canvas in a fresh engine, with the UI service running as a frame system.
class UiFixture : public ::testing::Test {
protected:
    // The canvas keeps its defaults, which the tests take as a screen canvas with its centre at
    // (540, 960).
    UiFixture() {
        canvasObject = p.Scene().CreateObject("Canvas");
        canvas = canvasObject->Add<UiCanvas>();
    }

    // An element placed by its bottom-left corner, in pixels from the parent's bottom-left.
    SceneObject* Box(const std::string& name, SceneObject* parent, glm::vec2 min, glm::vec2 size,
                     bool image = true) {
        SceneObject* o = p.Scene().CreateObject(name, parent);
        UiRect* r = o->Add<UiRect>();
        // With both anchors on one point the parent's size adds nothing, so sizeDelta is the size
        // itself, and the pivot at 0 makes anchoredPosition the bottom-left corner.
        r->anchorMin = r->anchorMax = glm::vec2(0.0f);
        r->pivot = glm::vec2(0.0f);
        r->anchoredPosition = min;
        r->sizeDelta = size;
        // The image is what makes the element visible and able to catch the pointer; without it
        // the box is just a place for children.
        if (image) o->Add<UiImage>();
        return o;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) p.Frame(1.0 / 60.0);
    }

    // Has to stay ahead of the members below, which take their references from it.
    Platform p{Platform::Options{}};
    PlatformUi& ui = p.Ui();
    SceneObject* canvasObject = nullptr;
    UiCanvas* canvas = nullptr;
};

// ---------------------------------------------------------------- layout

struct LayoutCase {
    const char* name;
    // Copied unchanged into a UiRect by the test.
    glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    glm::vec2 expectMin, expectMax, expectPivot;  // reference pixels
};

TEST_F(UiFixture, AnchorsAndPivotPlaceTheRectangleInsideItsParent) {
    // Parent: 400 x 200 centred on (640, 1010): x 440..840, y 910..1110.
    SceneObject* panel = p.Scene().CreateObject("Panel", canvasObject);
    // Anchors and pivot stay at their centred defaults, so the panel's centre is the canvas centre
    // plus the offset: 540 + 100 and 960 + 50.
    UiRect* pr = panel->Add<UiRect>();
    pr->anchoredPosition = {100, 50};
    pr->sizeDelta = {400, 200};

    // clang-format off
    const LayoutCase cases[] = {
        // name                              anchorMin   anchorMax   pivot       anchored  sizeDelta   min          max          pivot at
        {"centre point",                     {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0},   {100, 50},  {590, 985},  {690, 1035}, {640, 1010}},
        {"stretch with margins",             {0, 0},     {1, 1},     {.5f, .5f}, {0, 0},   {-20, -40}, {450, 930},  {830, 1090}, {640, 1010}},
        {"bottom-left corner",               {0, 0},     {0, 0},     {0, 0},     {10, 5},  {50, 30},   {450, 915},  {500, 945},  {450, 915}},
        {"top-right corner",                 {1, 1},     {1, 1},     {1, 1},     {-10, -5}, {50, 30},  {780, 1075}, {830, 1105}, {830, 1105}},
        {"top strip",                        {0, 1},     {1, 1},     {.5f, 1},   {0, 0},   {0, 40},    {440, 1070}, {840, 1110}, {640, 1110}},
        {"pivot at top-left",                {.5f, .5f}, {.5f, .5f}, {0, 1},     {0, 0},   {100, 50},  {640, 960},  {740, 1010}, {640, 1010}},
        {"stretch, pivot off centre, moved", {0, 0},     {1, 1},     {.25f, .5f}, {20, 0}, {0, 0},     {460, 910},  {860, 1110}, {560, 1010}},
    };
    // clang-format on
    for (const LayoutCase& c : cases) {
        SceneObject* o = p.Scene().CreateObject(c.name, panel);
        UiRect* r = o->Add<UiRect>();
        // The size is the anchor span times the parent's size plus sizeDelta, and the pivot sits
        // at its own fraction of that span plus anchoredPosition. In the last case the pivot's x
        // is 440 + 0.25 * 400 + 20 = 560, and the left edge is 560 - 0.25 * 400 = 460.
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->anchoredPosition = c.anchoredPosition;
        r->sizeDelta = c.sizeDelta;
        // Lays out without stepping a frame, so each case is measured as soon as its fields are
        // set.
        ui.Layout();
        const UiArea box = WorldBox(o);
        ExpectNear2(box.min, c.expectMin, std::string(c.name) + ": min");
        ExpectNear2(box.max, c.expectMax, std::string(c.name) + ": max");
        ExpectNear2(r->Size(), c.expectMax - c.expectMin, std::string(c.name) + ": size");
        // The layout writes the pivot's place relative to the parent's pivot into the local position,
        // so world positions of screen elements read as reference pixels.
        ExpectNear2(glm::vec2(o->LocalPosition()), c.expectPivot - glm::vec2(640, 1010),
                    std::string(c.name) + ": local");
        ExpectNear2(glm::vec2(o->Position()), c.expectPivot, std::string(c.name) + ": world");
    }
}

TEST_F(UiFixture, ScaleAndRotationApplyAboutThePivotAndReachTheChildren) {
    // 100 x 50 with its pivot (bottom-left) on the canvas centre; a 10 x 10 child on its top-right corner.
    SceneObject* panel = Box("Panel", canvasObject, {540, 960}, {100, 50});
    SceneObject* corner = p.Scene().CreateObject("Corner", panel);
    UiRect* cr = corner->Add<UiRect>();
    // Anchored to the panel's top-right corner with its own pivot at the bottom-left, the child
    // starts exactly where the panel ends.
    cr->anchorMin = cr->anchorMax = glm::vec2(1.0f);
    cr->pivot = glm::vec2(0.0f);
    cr->sizeDelta = {10, 10};

    // The panel doubles to 200 x 100 with its bottom-left fixed, so its far corner moves to (740,
    // 1060) and the child there becomes 20 x 20.
    panel->SetLocalScale(glm::vec3(2.0f));
    ui.Layout();
    ExpectNear2(WorldBox(panel).min, {540, 960}, "scaled panel keeps its pivot");
    ExpectNear2(WorldBox(panel).max, {740, 1060}, "scaled panel grows away from its pivot");
    ExpectNear2(WorldBox(corner).min, {740, 1060}, "child follows the scale");
    ExpectNear2(WorldBox(corner).max, {760, 1080}, "child is scaled too");

    // A quarter turn to the left maps an offset (x, y) from the pivot to (-y, x). The far corner
    // (200, 100) goes to (-100, 200), so the panel now spans x 440 to 540 and y 960 to 1160.
    panel->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    ui.Layout();
    ExpectNear2(WorldBox(panel).min, {440, 960}, "turned a quarter about its pivot");
    ExpectNear2(WorldBox(panel).max, {540, 1160}, "turned a quarter about its pivot");
    ExpectNear2(WorldBox(corner).min, {420, 1160}, "child turns with its parent");
    ExpectNear2(WorldBox(corner).max, {440, 1180}, "child turns with its parent");

    // Hit testing has to follow the turned shape: this point lies 20 left of the pivot and 140
    // above it, where the unturned panel never reached.
    EXPECT_EQ(ui.TopmostAt({520, 1100}), panel) << "inside the turned panel";
    EXPECT_EQ(ui.TopmostAt({600, 980}), nullptr) << "where the unturned panel was";

    // The draw list is filled when a frame runs; the Layout calls above served the geometry
    // checks.
    Frames(1);
    const UiDrawList& list = ui.DrawList();
    ASSERT_EQ(list.items.size(), 1u);  // the corner has no image
    const UiDrawItem& item = list.items[0];
    // A draw item describes the element twice: as the scaled but unturned rectangle with its angle
    // and pivot, and as four finished corners. The two have to agree.
    EXPECT_NEAR(item.rotationDeg, 90.0f, kEps);
    ExpectNear2(item.scale, {2, 2}, "scale");
    ExpectNear2(item.rectMin, {540, 960}, "unturned rect min");
    ExpectNear2(item.rectMax, {740, 1060}, "unturned rect max");
    ExpectNear2(item.pivot, {0, 0}, "pivot fraction");
    // Corners run from bottom-left through top-left to top-right. The unturned top-left offset (0,
    // 100) turns into (-100, 0), which is (440, 960).
    ExpectNear2(item.corners[1], {440, 960}, "top-left corner after the turn");
    ExpectNear2(item.corners[2], {440, 1160}, "top-right corner after the turn");
}

// A position can be changed from two sides, on the object or on the rectangle. The layout must
// notice which one moved and bring the other into line, instead of overwriting a tween's move with
// the old anchored position.
TEST_F(UiFixture, DirectMovesAndAnchoredPositionAgree) {
    SceneObject* o = p.Scene().CreateObject("Knob", canvasObject);
    UiRect* r = o->Add<UiRect>();
    ui.Layout();
    ExpectNear2(glm::vec2(o->Position()), {540, 960}, "centred by default");

    // A tween or the joystick moves the object itself: the layout keeps that place.
    o->SetLocalPosition({30, -20, 5});
    // The offset (30, -20) is taken over into the rectangle, which puts the element at (540 + 30,
    // 960 - 20).
    ui.Layout();
    ExpectNear2(r->anchoredPosition, {30, -20}, "move adopted");
    EXPECT_NEAR(o->LocalPosition().z, 5.0f, kEps) << "depth is left alone";
    ExpectNear2(glm::vec2(o->Position()), {570, 940}, "world place kept");
    // A full frame runs the layout again; the adopted place must not be added a second time or
    // reset.
    Frames(1);
    ExpectNear2(glm::vec2(o->Position()), {570, 940}, "a frame later it is still there");

    // An animation slides the anchored position: the object follows at the next layout.
    r->anchoredPosition = {-10, 0};
    // Now the field is the side that changed, so the object's old place gives way.
    ui.Layout();
    ExpectNear2(glm::vec2(o->LocalPosition()), {-10, 0}, "anchored position applied");
    // Unlike writing the field, this call moves the object without waiting for a layout.
    r->SetAnchoredPosition({7, 7});
    ExpectNear2(glm::vec2(o->LocalPosition()), {7, 7}, "SetAnchoredPosition moves at once");

    // Stretched children follow their parent's size.
    SceneObject* fill = p.Scene().CreateObject("Fill", o);
    UiRect* fr = fill->Add<UiRect>();
    fr->anchorMin = {0, 0};
    fr->anchorMax = {1, 1};
    fr->sizeDelta = {0, 0};
    // The child has no size of its own, so its size has to change although nothing on the child
    // itself was touched.
    r->SetSize({300, 40});
    ui.Layout();
    ExpectNear2(fr->Size(), {300, 40}, "stretched child took the new size");
    // The parent's pivot is its centre, now at (547, 967), so the bottom-left corner is half of
    // 300 x 40 away.
    ExpectNear2(WorldBox(fill).min, {547 - 150, 967 - 20}, "and stays on its parent");
}

TEST_F(UiFixture, WorldCanvasPlacesElementsInWorldUnits) {
    SceneObject* bar = p.Scene().CreateObject("HpBar");
    bar->SetPosition({3, 2, 5});
    UiCanvas* world = bar->Add<UiCanvas>();
    world->mode = UiCanvas::Mode::WorldSpace;
    world->size = {200, 40};
    // 200 x 40 pixels at 100 pixels per unit make a bar of 2 x 0.4 world units.
    world->pixelsPerUnit = 100;
    world->faceCamera = true;
    // The left half, pivot on its left edge: canvas pixels (-100, -20)..(0, 20).
    SceneObject* fill = p.Scene().CreateObject("Fill", bar);
    UiRect* fr = fill->Add<UiRect>();
    fr->anchorMin = {0, 0};
    fr->anchorMax = {0.5f, 1};
    fr->pivot = {0, 0.5f};
    fr->sizeDelta = {0, 0};
    fill->Add<UiImage>()->color = {1, 0, 0, 1};

    ui.Layout();
    // The fill's pivot is on the canvas's left edge, 100 pixels from the centre, which is -1 unit
    // locally and 3 - 1 = 2 in the world.
    EXPECT_NEAR(glm::distance(fill->LocalPosition(), glm::vec3(-1, 0, 0)), 0, kEps)
        << "local position in world units";
    EXPECT_NEAR(glm::distance(fill->Position(), glm::vec3(2, 2, 5)), 0, kEps);
    auto c = fr->WorldCorners();
    // Bottom-left and top-right of the left half: 20 pixels are 0.2 units, so y runs from 1.8 to
    // 2.2, and x ends at the bar's centre.
    EXPECT_NEAR(glm::distance(c[0], glm::vec3(2, 1.8f, 5)), 0, kEps);
    EXPECT_NEAR(glm::distance(c[2], glm::vec3(3, 2.2f, 5)), 0, kEps);

    // Half a turn about the up axis puts the left edge on the +x side, and the scale doubles its
    // distance: 3 + 2 = 5.
    bar->SetRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    bar->SetLocalScale(glm::vec3(2.0f));
    ui.Layout();
    EXPECT_NEAR(glm::distance(fill->Position(), glm::vec3(5, 2, 5)), 0, kEps)
        << "turned and scaled with the bar";
    c = fr->WorldCorners();
    // The top-right corner of the fill lies on the turning axis, so x stays 3 while the height
    // doubles to 2 + 0.4.
    EXPECT_NEAR(glm::distance(c[2], glm::vec3(3, 2.4f, 5)), 0, kEps);

    EXPECT_EQ(ui.TopmostAt({540, 960}), nullptr) << "world canvases are not hit tested";

    Frames(1);
    const UiDrawList& list = ui.DrawList();
    ASSERT_EQ(list.worldCanvases.size(), 1u);
    const UiDrawCanvas& wc = list.worldCanvases[0];
    EXPECT_NEAR(glm::distance(wc.position, glm::vec3(3, 2, 5)), 0, kEps);
    // 1 / 100 of a unit per pixel, times the object's scale of 2. The items themselves stay in
    // unscaled canvas pixels, as the rectangle below shows.
    EXPECT_NEAR(wc.unitsPerPixel, 0.02f, 1e-6f) << "pixels per unit and the object's scale";
    EXPECT_TRUE(wc.faceCamera);
    ASSERT_EQ(wc.itemCount, 1u);
    // A canvas does not own its items; it names a range in the shared list through firstItem and
    // itemCount.
    const UiDrawItem& item = list.items[wc.firstItem];
    ExpectNear2(item.rectMin, {-100, -20}, "canvas pixels around the pivot");
    ExpectNear2(item.rectMax, {0, 20}, "canvas pixels around the pivot");
    EXPECT_EQ(item.color, glm::vec4(1, 0, 0, 1));
}

// A world canvas shows its front towards its -Z side. When the camera is on the other side, the
// drawn rotation must be turned half round, while the object's own rotation stays as it is.
TEST_F(UiFixture, WorldCanvasesShowTheCameraTheirFront) {
    struct Case {
        const char* name;
        glm::vec3 camera;  // looking at the origin; none when at the origin
        bool barLooksAtCamera;
        bool expectTurned;
    };
    const Case cases[] = {
        {"a bar turned to the camera with LookAt", {0, 10, -10}, true, true},
        {"an unturned bar before a camera looking along +Z", {0, 0, -10}, false, false},
        {"an unturned bar seen from its +Z side", {0, 0, 10}, false, true},
        {"a bar from the side, camera high above its front", {4, 12, -3}, true, true},
        {"no camera", {0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* cameraObject = nullptr;
        // The zero vector marks the case without a camera; no real case could use it, since a
        // camera there could not look at the origin.
        if (c.camera != glm::vec3(0)) {
            cameraObject = p.Scene().CreateObject("Camera");
            cameraObject->Add<Camera>();
            cameraObject->SetPosition(c.camera);
            cameraObject->LookAt({0, 0, 0});
        }
        SceneObject* bar = p.Scene().CreateObject("Bar");
        auto* world = bar->Add<UiCanvas>();
        world->mode = UiCanvas::Mode::WorldSpace;
        // Gives the canvas something to draw, so that it is expected in the list.
        Box("Fill", bar, {0, 0}, {50, 10});
        if (c.barLooksAtCamera) bar->LookAt(c.camera);
        Frames(1);
        const UiDrawList& list = ui.DrawList();
        ASSERT_EQ(list.worldCanvases.size(), 1u);
        const glm::quat drawn = list.worldCanvases[0].rotation;
        // The dot product of two unit quaternions is the cosine of half the angle between them:
        // near 1 for the same rotation and 0 for a half turn. 0.5 separates the two, and abs
        // ignores the sign of equivalent quaternions.
        EXPECT_EQ(std::abs(glm::dot(drawn, bar->Rotation())) < 0.5f, c.expectTurned);
        if (cameraObject) {
            // The bar stands at the origin, so the camera's position is also the direction from
            // the bar to it, and a positive dot product means the front faces it.
            const glm::vec3 front = drawn * glm::vec3(0, 0, -1);
            EXPECT_GT(glm::dot(front, c.camera), 0.0f) << "its front faces the camera";
            // Facing the camera is not enough: a canvas turned about the wrong axis could face it
            // upside down or mirrored. This check and the next one fix the right and up
            // directions.
            EXPECT_GT(glm::dot(drawn * glm::vec3(1, 0, 0), cameraObject->Rotation() * glm::vec3(1, 0, 0)), 0.0f)
                << "canvas +x runs to the screen's right, so bars fill and text reads the right way";
            EXPECT_NEAR(glm::dot(drawn * glm::vec3(0, 1, 0), bar->Rotation() * glm::vec3(0, 1, 0)), 1.0f, kEps)
                << "turned about its own up";
            p.Scene().Destroy(cameraObject);
        }
        p.Scene().Destroy(bar);
        // Destroyed objects go when the frame ends, so the next case starts with neither the old
        // bar nor the old camera.
        Frames(1);
    }
}

// A panel whose listeners sit on a button it does not own.
class ListeningPanel : public Behaviour {
public:
    int clicks = 0;
    float lastValue = 0;
};

// A listener lives in the widget that calls it, so it can outlast the object it works on. OwnedBy
// ties the call to the panel and turns it into a no-op once the panel is gone, both with and
// without an argument.
TEST(OwnedByTest, ListenersOfADestroyedOwnerAreSkippedQuietly) {
    Platform p{Platform::Options{}};
    SceneObject* hud = p.Scene().CreateObject("Hud");
    UiButton* button = p.Scene().CreateObject("Button", hud)->Add<UiButton>();
    UiSlider* slider = p.Scene().CreateObject("Slider", hud)->Add<UiSlider>();
    SceneObject* panelObject = p.Scene().CreateObject("Panel");
    ListeningPanel* panel = panelObject->Add<ListeningPanel>();
    // Kept outside the panel, so the calls can still be counted after the panel is destroyed.
    int heard = 0;
    button->AddListener(OwnedBy(panel, [panel, &heard] {
        ++heard;
        ++panel->clicks;
    }));
    slider->AddListener(OwnedBy(panel, [panel, &heard](float v) {
        ++heard;
        panel->lastValue = v;
    }));
    button->Click();
    slider->SetValue(0.5f);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(panel->clicks, 1);
    EXPECT_FLOAT_EQ(panel->lastValue, 0.5f);
    p.Scene().Destroy(panelObject);
    // Lets the destruction finish, so the two calls below meet a panel that is really gone while
    // the widgets still hold its listeners.
    p.Frame(1.0 / 60);
    button->Click();
    slider->SetValue(0.8f);
    EXPECT_EQ(heard, 2) << "nothing reaches the destroyed panel";
}

// ---------------------------------------------------------------- screen fit

struct FitCase {
    // The scale is window pixels per reference pixel, and the offset is the width of the left bar
    // and the height of the top bar in window pixels.
    int w, h;
    float scale;
    glm::vec2 offset;
};

// The scale is the smaller of width / 1080 and height / 1920, and the space left over is split
// evenly. For 1920 x 1080 it is 1080 / 1920 = 0.5625, the canvas is 607.5 wide, and each side bar
// is (1920 - 607.5) / 2 = 656.25.
TEST(UiScreenFitTest, FitsTheReferenceCanvasIntoWindowsOfAnyShape) {
    const FitCase cases[] = {
        {1080, 1920, 1.0f, {0, 0}},   {540, 960, 0.5f, {0, 0}},     {1920, 1080, 0.5625f, {656.25f, 0}},
        {1080, 2400, 1.0f, {0, 240}}, {1440, 1920, 1.0f, {180, 0}}, {720, 1600, 2.0f / 3.0f, {0, 160}},
        {540, 1200, 0.5f, {0, 120}},
    };
    for (const FitCase& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        const UiScreenFit fit = UiScreenFit::For(c.w, c.h);
        EXPECT_NEAR(fit.scale, c.scale, 1e-5f) << what;
        ExpectNear2(fit.offset, c.offset, what + ": offset");
        // Reference top-left is the canvas's top-left in the window; bottom-right likewise.
        ExpectNear2(fit.ReferenceToWindow({0, 1920}), c.offset, what + ": top-left");
        // Reference y goes up and window y goes down, so the reference point (1080, 0) is the
        // lower right corner of the window's canvas area.
        ExpectNear2(fit.ReferenceToWindow({1080, 0}), c.offset + glm::vec2(1080, 1920) * c.scale,
                    what + ": bottom-right");
        // Equal bars on both sides keep the two centres on top of each other whatever the window's
        // shape.
        ExpectNear2(fit.WindowToReference({c.w * 0.5f, c.h * 0.5f}), {540, 960}, what + ": window centre");
        // An arbitrary off-centre point, so that an error in scale, offset or the y flip does not
        // cancel out.
        const glm::vec2 window(c.w * 0.1f, c.h * 0.8f);
        ExpectNear2(fit.ReferenceToWindow(fit.WindowToReference(window)), window, what + ": round trip");
        // Points in the side bars map outside the canvas and are kept.
        EXPECT_LT(fit.WindowToReference({-1, 0}).x, 0.0f) << what;
    }
    // A minimised window reads as one pixel: never scale 0, so input stays finite.
    const UiScreenFit none = UiScreenFit::For(0, 0);
    // Of 1 / 1080 and 1 / 1920 the smaller is used. Dividing by a scale of 0 would give infinite
    // or NaN pointer positions.
    EXPECT_NEAR(none.scale, 1.0f / 1920.0f, 1e-9f);
    EXPECT_TRUE(std::isfinite(none.WindowToReference({5, 5}).x));
}

// At 540 x 960 the scale is 0.5 with no bars, so the window's top-left corner is reference (0,
// 1920) and its bottom-right (1080, 0).
TEST_F(UiFixture, ScreenSizeDrivesTheMappingAndZeroSizesAreIgnored) {
    ui.SetScreenSize(540, 960);
    ExpectNear2(ui.WindowToReference({0, 0}), {0, 1920}, "top-left of the window");
    ExpectNear2(ui.WindowToReference({540, 960}), {1080, 0}, "bottom-right of the window");
    ExpectNear2(ui.ReferenceToWindow({540, 960}), {270, 480}, "centre");
    ui.SetScreenSize(0, 0);  // a minimised window
    // The service keeps its last usable fit, while UiScreenFit::For called directly with zeros
    // treats them as one pixel.
    EXPECT_EQ(ui.Fit().windowWidth, 540);
    EXPECT_NEAR(ui.Fit().scale, 0.5f, 1e-6f);
}

// ---------------------------------------------------------------- hit test

TEST_F(UiFixture, LaterSiblingsAreHitFirst) {
    // A covers 100 to 300 and B 200 to 400 on both axes, so they share the square from 200 to 300.
    // No layout is run here: a hit test has to work on elements that were just made.
    SceneObject* a = Box("A", canvasObject, {100, 100}, {200, 200});
    SceneObject* b = Box("B", canvasObject, {200, 200}, {200, 200});
    EXPECT_EQ(ui.TopmostAt({250, 250}), b) << "overlap: the later sibling";
    EXPECT_EQ(ui.TopmostAt({150, 150}), a);
    EXPECT_EQ(ui.TopmostAt({350, 350}), b);
    EXPECT_EQ(ui.TopmostAt({500, 500}), nullptr);
    EXPECT_EQ(ui.TopmostAt({400, 400}), b) << "edges count as inside";
    // Index 0 makes B the first child, so A becomes the later sibling and wins the overlap.
    b->SetSiblingIndex(0);
    EXPECT_EQ(ui.TopmostAt({250, 250}), a) << "reordered: the other one is on top now";
}

// The order is that of a walk through the tree: a parent, then its children, then its next
// sibling, with later ones on top.
TEST_F(UiFixture, ChildrenAreAboveTheirParentAndBelowTheParentsLaterSiblings) {
    SceneObject* parent = Box("Parent", canvasObject, {100, 100}, {400, 400});
    SceneObject* child = Box("Child", parent, {50, 50}, {100, 100});  // (150,150)..(250,250)
    EXPECT_EQ(ui.TopmostAt({200, 200}), child);
    EXPECT_EQ(ui.TopmostAt({400, 400}), parent);
    // Placed inside the child's area, so three elements lie under the tested point.
    SceneObject* cover = Box("Cover", canvasObject, {180, 180}, {10, 10});
    EXPECT_EQ(ui.TopmostAt({185, 185}), cover) << "the parent's later sibling covers its children";
}

TEST_F(UiFixture, ElementsThatDoNotCatchThePointerLetItThrough) {
    SceneObject* a = Box("A", canvasObject, {100, 100}, {200, 200});
    SceneObject* b = Box("B", canvasObject, {100, 100}, {200, 200});
    // B lies exactly over A, so whenever B lets the pointer through, A is the answer.
    b->Get<UiImage>()->raycastTarget = false;
    EXPECT_EQ(ui.TopmostAt({150, 150}), a) << "raycast target off";

    // The object now has an image that ignores the pointer and a text; either of the two could
    // catch it.
    UiText* label = b->Add<UiText>();
    label->text = "Caption";
    EXPECT_EQ(ui.TopmostAt({150, 150}), a) << "texts let the pointer through by default";
    label->raycastTarget = true;
    EXPECT_EQ(ui.TopmostAt({150, 150}), b) << "a text that catches the pointer";
    label->SetEnabled(false);
    EXPECT_EQ(ui.TopmostAt({150, 150}), a) << "a disabled text";

    UiImage* image = a->Get<UiImage>();
    // Alpha does not matter for hits, although the draw list leaves such an image out. Clear
    // images can therefore serve as touch areas.
    image->color.a = 0.0f;
    EXPECT_EQ(ui.TopmostAt({150, 150}), a) << "an invisible image still blocks";
    image->SetEnabled(false);
    EXPECT_EQ(ui.TopmostAt({150, 150}), nullptr) << "a disabled image does not";
}

TEST_F(UiFixture, InactiveAndDestroyedObjectsAreIgnored) {
    SceneObject* a = Box("A", canvasObject, {100, 100}, {200, 200});
    SceneObject* b = Box("B", canvasObject, {100, 100}, {200, 200});
    // At the tested point three elements are stacked, with Inner on top of B and B on top of A.
    SceneObject* inner = Box("Inner", b, {0, 0}, {50, 50});
    b->SetActive(false);
    EXPECT_EQ(ui.TopmostAt({120, 120}), a) << "an inactive object and its children are skipped";
    b->SetActive(true);
    EXPECT_EQ(ui.TopmostAt({120, 120}), inner);
    // Hit testing must skip the object from this call on, although the scene removes it at the end
    // of the frame.
    p.Scene().Destroy(b);
    EXPECT_EQ(ui.TopmostAt({120, 120}), a) << "destroyed this frame: already out of reach";
    Frames(1);
    EXPECT_EQ(ui.TopmostAt({120, 120}), a);
    canvasObject->SetActive(false);
    EXPECT_EQ(ui.TopmostAt({120, 120}), nullptr) << "an inactive canvas";
}

// Both canvases are filled from edge to edge, so the order of the canvases alone decides what is
// hit.
TEST_F(UiFixture, HigherCanvasSortOrderIsHitFirst) {
    SceneObject* low = Box("Low", canvasObject, {0, 0}, {1080, 1920});
    SceneObject* overlayObject = p.Scene().CreateObject("Overlay");
    UiCanvas* overlay = overlayObject->Add<UiCanvas>();
    SceneObject* dimmer = Box("Dimmer", overlayObject, {0, 0}, {1080, 1920});

    // The later of two equal canvases wins, as with siblings inside one canvas.
    EXPECT_EQ(ui.TopmostAt({540, 960}), dimmer) << "equal sort order: the later canvas in the hierarchy";
    canvas->sortOrder = 10;
    EXPECT_EQ(ui.TopmostAt({540, 960}), low) << "higher sort order wins over hierarchy order";
    overlay->sortOrder = 20;
    EXPECT_EQ(ui.TopmostAt({540, 960}), dimmer);
    overlay->SetEnabled(false);
    EXPECT_EQ(ui.TopmostAt({540, 960}), low) << "a disabled canvas holds nothing";

    overlay->SetEnabled(true);
    Frames(1);
    const UiDrawList& list = ui.DrawList();
    ASSERT_EQ(list.screenCanvases.size(), 2u);
    // Drawing goes from low to high sort order and hit testing the other way round, so the element
    // drawn last is the one that is hit.
    EXPECT_EQ(list.screenCanvases[0].sortOrder, 10) << "drawn back to front";
    EXPECT_EQ(list.screenCanvases[1].sortOrder, 20);
}

// Sort order ranks top-level canvases. A canvas inside another takes its turn among its siblings,
// so B, which comes after Inner, stays above it in spite of the 99.
TEST_F(UiFixture, NestedCanvasIsAnElementOfTheOuterOne) {
    SceneObject* inner = p.Scene().CreateObject("Inner", canvasObject);
    inner->Add<UiRect>();
    UiCanvas* nested = inner->Add<UiCanvas>();
    nested->sortOrder = 99;
    SceneObject* a = Box("A", inner, {0, 0}, {100, 100});
    SceneObject* b =
        Box("B", canvasObject, {540, 960}, {50, 50});  // over A's top-right, a later sibling of Inner
    EXPECT_EQ(ui.TopmostAt({550, 970}), b) << "its own sort order does not lift the nested canvas";
    EXPECT_EQ(ui.TopmostAt({500, 920}), a) << "laid out inside the outer canvas, at the centre";
}

// ---------------------------------------------------------------- draw list

TEST_F(UiFixture, DrawListHoldsWhatIsVisibleBackToFront) {
    SceneObject* back = Box("Back", canvasObject, {0, 0}, {1080, 1920});
    back->Get<UiImage>()->sprite.name = "PanelBack";
    SceneObject* bar = Box("Bar", back, {100, 100}, {400, 40});
    UiImage* barImage = bar->Get<UiImage>();
    // None of these fill settings may be lost on the way to the draw item, so values are chosen
    // that can be told apart there.
    barImage->imageType = UiImage::Type::Filled;
    barImage->fillMethod = UiImage::FillMethod::Radial360;
    barImage->fillOrigin = 2;
    barImage->fillClockwise = false;
    barImage->SetFillAmount(0.4f);
    // Made without an image, so the label contributes a single text item.
    SceneObject* label = Box("Label", bar, {0, 0}, {400, 40}, false);
    UiText* text = label->Add<UiText>();
    text->text = "12";
    text->fontSize = 30;
    text->align = UiText::Align::Right;
    text->color = {1, 1, 0, 1};
    label->SetLocalScale({1.5f, 1.5f, 1});
    // The next elements are left out for a different reason each: inactive, fully clear, scaled to
    // nothing, and filled to 0.
    Box("Hidden", canvasObject, {0, 0}, {10, 10})->SetActive(false);
    Box("Clear", canvasObject, {0, 0}, {10, 10})->Get<UiImage>()->color.a = 0;
    Box("Zoomed out", canvasObject, {0, 0}, {10, 10})->SetLocalScale(glm::vec3(0.0f));
    Box("Empty fill", canvasObject, {0, 0}, {10, 10})->Get<UiImage>()->imageType = UiImage::Type::Filled;
    canvasObject->Find("Empty fill")->Get<UiImage>()->SetFillAmount(0);

    Frames(1);
    const UiDrawList& list = ui.DrawList();
    // The list carries the number of the frame it was built in, so a reader can tell a fresh list
    // from an old one.
    EXPECT_EQ(list.frame, p.Scene().GetClock().FrameCount());
    ASSERT_EQ(list.screenCanvases.size(), 1u);
    ASSERT_EQ(list.items.size(), 3u) << "hidden, clear, zero-scale and empty-fill elements are left out";
    EXPECT_EQ(list.items[0].sprite, "PanelBack");
    EXPECT_FALSE(list.items[0].filled);
    // The items follow the tree: the back panel, the bar inside it, then the label inside the bar.
    const UiDrawItem& fill = list.items[1];
    EXPECT_TRUE(fill.filled);
    EXPECT_EQ(fill.fillMethod, UiImage::FillMethod::Radial360);
    EXPECT_EQ(fill.fillOrigin, 2);
    EXPECT_FALSE(fill.fillClockwise);
    EXPECT_NEAR(fill.fillAmount, 0.4f, 1e-6f);
    ExpectNear2(fill.rectMin, {100, 100}, "bar");
    const UiDrawItem& t = list.items[2];
    EXPECT_EQ(t.kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(t.text, "12");
    // The font size is handed over already scaled: 30 * 1.5 = 45.
    EXPECT_NEAR(t.fontSize, 45.0f, kEps) << "the object's scale enlarges the font";
    EXPECT_EQ(t.align, UiText::Align::Right);
    EXPECT_EQ(t.color, glm::vec4(1, 1, 0, 1));
    // The label starts at the bar's corner (100, 100) and grows to 400 * 1.5 = 600 by 40 * 1.5 =
    // 60, which ends at (700, 160).
    ExpectNear2(t.rectMax, {700, 160}, "scaled about its pivot (bottom-left)");
}

// ---------------------------------------------------------------- images

TEST(UiImageTest, FillAmountStaysWithinZeroAndOne) {
    Platform p{Platform::Options{}};
    UiImage* image = p.Scene().CreateObject("Bar")->Add<UiImage>();
    const struct {
        float set, expect;
    } cases[] = {{-1, 0},
                 {0, 0},
                 {0.25f, 0.25f},
                 {1, 1},
                 {1.5f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0},  // 0 / 0 progress shows an empty bar
                 {std::numeric_limits<float>::infinity(), 1}};
    // The same image is used throughout, so each case also replaces the value left by the one
    // before. NaN would pass through a clamp made of plain comparisons and needs its own rule.
    for (const auto& c : cases) {
        image->SetFillAmount(c.set);
        EXPECT_EQ(image->FillAmount(), c.expect) << "set " << c.set;
    }
}

// ---------------------------------------------------------------- buttons

class UiButtonFixture : public UiFixture {
protected:
    UiButtonFixture() {
        ui.SetScreenSize(540, 960);  // a real window: window and reference pixels differ
        input.SetSource(&script);
        // A covers x 100 to 300 and B 400 to 600, both from y 100 to 200, so the tests press at
        // (200, 150) and (500, 150).
        a = MakeButton("A", {100, 100}, clicksA);
        b = MakeButton("B", {400, 100}, clicksB);
    }
    // script is destroyed before the platform that reads from it, so it has to be unhooked first.
    ~UiButtonFixture() override { input.SetSource(nullptr); }

    // The listener keeps a reference to the counter, which must outlive the button; the fixture's
    // own members do.
    SceneObject* MakeButton(const std::string& name, glm::vec2 min, int& counter) {
        SceneObject* o = Box(name, canvasObject, min, {200, 100});
        o->Add<UiButton>()->AddListener([&counter] { ++counter; });
        return o;
    }
    // Window pixels of a reference point.
    glm::vec2 W(glm::vec2 reference) const { return ui.ReferenceToWindow(reference); }

    PlatformInput& input = p.Input();
    ScriptedInput script{p.Scene()};
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    int clicksA = 0;
    int clicksB = 0;
};

// A click belongs to the button that took the press, and only if the release lands on it too.
TEST_F(UiButtonFixture, ClickNeedsPressAndReleaseOnTheSameButton) {
    const glm::vec2 onA{200, 150}, onB{500, 150}, nowhere{800, 800};
    const struct {
        const char* name;
        glm::vec2 press, release;
        int expectA, expectB;
    } cases[] = {
        {"press and release on A", onA, onA, 1, 0},      {"press on A, release on B", onA, onB, 0, 0},
        {"press on B, release on A", onB, onA, 0, 0},    {"press on A, release off it", onA, nowhere, 0, 0},
        {"press off, release on A", nowhere, onA, 0, 0},
    };
    for (const auto& c : cases) {
        // The same two buttons serve all cases, so the counters start again from zero.
        clicksA = clicksB = 0;
        // The waits space the steps out over four frames: press in the first, move in the third,
        // release in the fourth. Six frames play the script to its end before the next case adds
        // to it.
        script.Press(W(c.press)).Wait(2).Move(W(c.release)).Wait(1).Release(W(c.release)).Wait(1);
        Frames(6);
        EXPECT_EQ(clicksA, c.expectA) << c.name;
        EXPECT_EQ(clicksB, c.expectB) << c.name;
    }
}

// A finger pressed on one button and carried onto another presses neither on the way nor after:
// the other button neither lights up nor clicks, and the next tap on it works as usual.
TEST_F(UiButtonFixture, AFingerCarriedOntoAnotherButtonLeavesBothUntouched) {
    UiButton* buttonA = a->Get<UiButton>();
    UiButton* buttonB = b->Get<UiButton>();
    // Press, move and release fall into three successive frames, and the checks between them step
    // one frame at a time.
    script.Press(W({200, 150})).Wait(1).Move(W({500, 150})).Wait(1).Release(W({500, 150})).Wait(1);
    Frames(1);
    EXPECT_TRUE(buttonA->IsPressed());
    Frames(1);
    EXPECT_FALSE(buttonA->IsPressed()) << "left behind";
    EXPECT_FALSE(buttonB->IsPressed()) << "the other button was never pressed";
    // A was made first, so item 0 is A's image and item 1 is B's.
    EXPECT_EQ(ui.DrawList().items[1].color, buttonB->normalColor) << "and does not look pressed";
    Frames(2);
    EXPECT_EQ(clicksA + clicksB, 0);
    // Shows that the interrupted press leaves nothing behind that could swallow the next one.
    script.Tap(W({500, 150}).x, W({500, 150}).y);
    Frames(3);
    EXPECT_EQ(clicksB, 1) << "a fresh tap on the other button clicks it";
    EXPECT_EQ(clicksA, 0);
}

// Press and release arrive in the same frame, so code that just compared the pointer's state at
// the end of each frame would see no change at all.
TEST_F(UiButtonFixture, PressAndReleaseWithinOneFrameClick) {
    // PressAt and ReleaseAt take absolute frame numbers, and the next frame to run is the current
    // count plus one.
    const uint64_t next = p.Scene().GetClock().FrameCount() + 1;
    script.PressAt(next, W({200, 150}));
    script.ReleaseAt(next, W({200, 150}));
    Frames(1);
    EXPECT_EQ(clicksA, 1);
    Frames(2);
    EXPECT_EQ(clicksA, 1) << "one click only";
}

// A cancelled pointer reads as up and cancelled together. Going by the release alone would click,
// since the finger was still on the button.
TEST_F(UiButtonFixture, LosingThePointerLiftsItWithoutAClick) {
    const uint64_t f = p.Scene().GetClock().FrameCount() + 1;
    script.PressAt(f, W({200, 150}));
    script.CancelAt(f + 1);  // the window lost focus with the finger on the button
    Frames(2);
    EXPECT_TRUE(input.IsUp());
    EXPECT_TRUE(input.IsCancelled());
    EXPECT_EQ(clicksA, 0);
    EXPECT_FALSE(a->Get<UiButton>()->IsPressed());
}

TEST_F(UiButtonFixture, PressedLookFollowsTheFingerAndTheClickWaitsForRelease) {
    UiButton* button = a->Get<UiButton>();
    // One step per frame: on the button, off it, back on it, then released.
    script.Press(W({200, 150}))
        .Wait(1)
        .Move(W({800, 800}))
        .Wait(1)
        .Move(W({210, 160}))
        .Wait(1)
        .Release(W({210, 160}));
    Frames(1);
    EXPECT_TRUE(button->IsPressed());
    // The tint has to be in the list of the same frame, not one frame late.
    EXPECT_EQ(ui.DrawList().items[0].color, button->pressedColor)
        << "the target image shows the pressed tint";
    EXPECT_EQ(clicksA, 0) << "no click before the release";
    Frames(1);
    EXPECT_FALSE(button->IsPressed()) << "the finger left the button";
    EXPECT_EQ(ui.DrawList().items[0].color, button->normalColor);
    Frames(1);
    EXPECT_TRUE(button->IsPressed()) << "and came back";
    Frames(1);
    // Leaving the button does not give up the press: coming back before the release still makes a
    // click, though none happens on the way back.
    EXPECT_EQ(clicksA, 1) << "released on the button it pressed";
    EXPECT_FALSE(button->IsPressed());
}

// Covers a button that is disabled before the press, one disabled during the press, and one whose
// behaviour is switched off.
TEST_F(UiButtonFixture, NonInteractableButtonsNeverClick) {
    UiButton* button = a->Get<UiButton>();
    button->interactable = false;
    script.Tap(W({200, 150}).x, W({200, 150}).y);
    Frames(1);
    EXPECT_FALSE(button->IsPressed()) << "a press on a disabled button is not taken";
    EXPECT_EQ(ui.DrawList().items[0].color, button->disabledColor) << "the disabled look";
    Frames(2);
    EXPECT_EQ(clicksA, 0);

    // Made non-interactable between press and release.
    button->interactable = true;
    // The press comes in the first frame and the release in the third, so the change in between is
    // seen before the release.
    script.Press(W({200, 150})).Wait(2).Release(W({200, 150})).Wait(1);
    Frames(1);
    button->interactable = false;
    Frames(3);
    EXPECT_EQ(clicksA, 0);

    // A switched-off behaviour and an inactive object do not click either.
    button->interactable = true;
    button->SetEnabled(false);
    script.Tap(W({200, 150}).x, W({200, 150}).y);
    Frames(3);
    EXPECT_EQ(clicksA, 0);
    // A disabled behaviour no longer sets colours, so the image must be back at plain white and
    // not keep its last tint.
    EXPECT_EQ(ui.DrawList().items[0].color, glm::vec4(1.0f)) << "no tint from a switched-off button";
}

TEST_F(UiButtonFixture, ClicksReachTheButtonThroughItsCaptionButNotThroughACover) {
    // The icon covers the whole button, so the pointer never hits the button's own image. The
    // click has to be found by walking up from the icon to its parent.
    SceneObject* icon =
        Box("Icon", a, {0, 0}, {200, 100});  // an image that catches the pointer, inside the button
    UiText* caption = icon->Add<UiText>();
    caption->text = "Attack";
    caption->raycastTarget = true;
    script.Tap(W({200, 150}).x, W({200, 150}).y);
    Frames(3);
    EXPECT_EQ(clicksA, 1) << "the nearest button up from the hit element";

    // A later sibling over the whole canvas. It has no button on it or above it, so the press ends
    // there and is not passed down.
    Box("Popup", canvasObject, {0, 0}, {1080, 1920});
    script.Tap(W({200, 150}).x, W({200, 150}).y);
    Frames(3);
    EXPECT_EQ(clicksA, 1) << "a panel on top takes the press";
}

// Listeners may change the very thing that is calling them, so a click has to finish its round
// over the listeners it started with.
TEST_F(UiButtonFixture, ListenersMayDestroyTheButtonOrChangeTheListeners) {
    UiButton* button = a->Get<UiButton>();
    int late = 0;
    // The fixture's counting listener runs first, this one second and the next one third, so the
    // destruction falls in the middle of the round.
    button->AddListener([this] { p.Scene().Destroy(a); });
    button->AddListener([&late] { ++late; });
    script.Tap(W({200, 150}).x, W({200, 150}).y);
    Frames(3);
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(late, 1) << "every listener of the click ran";
    EXPECT_EQ(p.Scene().FindObject("A"), nullptr) << "gone at the end of the frame";
    script.Tap(W({200, 150}).x, W({200, 150}).y);
    Frames(3);
    EXPECT_EQ(clicksA, 1) << "nothing left to click";

    // The first listener replaces the list: the rest of this click still runs, the new list runs next time.
    SceneObject* c = Box("C", canvasObject, {700, 100}, {200, 100});
    UiButton* other = c->Add<UiButton>();
    int replaced = 0, second = 0;
    // This lambda still reads its captures after removing itself from the list, so the click must
    // keep the running listener alive until it returns.
    other->AddListener([other, &replaced] {
        other->RemoveAllListeners();
        for (int i = 0; i < 3; ++i) other->AddListener([&replaced] { ++replaced; });  // the list regrows
    });
    other->AddListener([&second] { ++second; });
    script.Tap(W({800, 150}).x, W({800, 150}).y);
    Frames(3);
    // second was removed during the first click but still runs in it, while the three listeners
    // added then must wait.
    EXPECT_EQ(second, 1) << "removal takes effect after this click";
    EXPECT_EQ(replaced, 0);
    script.Tap(W({800, 150}).x, W({800, 150}).y);
    Frames(3);
    EXPECT_EQ(second, 1);
    // The second click finds just the three new listeners, each of which counts once.
    EXPECT_EQ(replaced, 3);
    EXPECT_EQ(other->ListenerCount(), 3u);
}

TEST_F(UiButtonFixture, ButtonDestroyedWhilePressedDoesNotClick) {
    // The release comes three frames after the press, which leaves time to swap the button in
    // between.
    script.Press(W({200, 150})).Wait(3).Release(W({200, 150})).Wait(1);
    Frames(1);
    p.Scene().Destroy(a);
    // It lies under the finger when the release comes but never saw the press. It shares clicksB
    // with the second button, so a zero there clears them both.
    SceneObject* again = MakeButton("A2", {100, 100}, clicksB);  // same place, another button
    Frames(4);
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(clicksB, 0) << "the release lands on a button that was not pressed";
    EXPECT_TRUE(again->ActiveInHierarchy());
}

// ---------------------------------------------------------------- sliders

TEST(UiSliderTest, ValueIsClampedAndRounded) {
    Platform p{Platform::Options{}};
    UiSlider* s = p.Scene().CreateObject("Slider")->Add<UiSlider>();
    const struct {
        float min, max;
        bool whole;
        float set, expect;
    } cases[] = {
        {0, 1, false, 0.5f, 0.5f},
        {0, 1, false, 2, 1},
        {0, 1, false, -3, 0},
        {0, 10, true, 3.4f, 3},
        {0, 10, true, 3.6f, 4},
        {0, 10, true, 12.7f, 10},
        {5, 1, false, 0, 1},
        {5, 1, false, 9, 5},
        {0, 1, false, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    // The slider is reused, so the limits are set before the value; otherwise the new value would
    // be clamped by the previous case's range.
    for (const auto& c : cases) {
        s->SetWholeNumbers(c.whole);
        s->SetMinValue(c.min);
        s->SetMaxValue(c.max);
        s->SetValue(c.set);
        // Limits given the wrong way round are taken as a range all the same: with 5 and 1, a 0
        // becomes 1 and a 9 becomes 5. Whole numbers are rounded as well as limited, so 12.7 ends
        // at 10.
        EXPECT_EQ(s->Value(), c.expect)
            << c.min << ".." << c.max << (c.whole ? " whole" : "") << " set " << c.set;
    }
}

// Of the five calls below three are heard: the first 0.3, the 7 clamped to 1, and the new maximum
// pulling 0.2 down to 0.1. The repeated value and the silent setter are not.
TEST(UiSliderTest, ListenersHearRealChangesOnly) {
    Platform p{Platform::Options{}};
    UiSlider* s = p.Scene().CreateObject("Slider")->Add<UiSlider>();
    std::vector<float> heard;
    s->AddListener([&heard](float v) { heard.push_back(v); });
    s->SetValue(0.3f);
    s->SetValue(0.3f);
    s->SetValue(7);
    s->SetValueWithoutNotify(0.2f);
    s->SetMaxValue(0.1f);  // clamps the value down
    EXPECT_EQ(heard, (std::vector<float>{0.3f, 1.0f, 0.1f}));
    EXPECT_EQ(s->Value(), 0.1f);
}

class UiSliderFixture : public UiButtonFixture {
protected:
    UiSliderFixture() {
        // A 400 x 40 bar at (100, 500); the fill stretches over it, the handle rides on it.
        sliderObject = Box("Slider", canvasObject, {100, 500}, {400, 40}, false);
        slider = sliderObject->Add<UiSlider>();
        SceneObject* back = Box("Back", sliderObject, {0, 0}, {400, 40});
        // Anchors spread over the whole parent with no extra size make the back follow the
        // slider's rectangle.
        back->Get<UiRect>()->anchorMax = glm::vec2(1.0f);
        back->Get<UiRect>()->sizeDelta = glm::vec2(0.0f);
        SceneObject* fill = Box("Fill", sliderObject, {0, 0}, {0, 0});
        // Lets presses pass to the back image, so that they reach the slider the same way on both
        // sides of the value.
        fill->Get<UiImage>()->raycastTarget = false;
        SceneObject* handle =
            Box("Handle", sliderObject, {0, 0}, {20, 0});  // anchors give it the bar's height
        handle->Get<UiRect>()->pivot = {0.5f, 0.5f};
        // From here on the slider places these two rectangles itself, so the sizes given above do
        // not last.
        slider->fillRect = fill->Get<UiRect>();
        slider->handleRect = handle->Get<UiRect>();
        slider->AddListener([this](float v) { heard.push_back(v); });
    }
    // Window position at a fraction of the bar's length, at half its height. Values above 1 give
    // points beyond the right end, which the drag test uses.
    glm::vec2 OnBar(float fraction) const { return W({100 + 400 * fraction, 520}); }

    SceneObject* sliderObject = nullptr;
    UiSlider* slider = nullptr;
    std::vector<float> heard;
};

TEST_F(UiSliderFixture, VisualsFollowTheValue) {
    slider->SetMaxValue(10);
    slider->SetValue(3);  // a health bar showing 3 of 10
    // The slider's parts take their final places in the layout, so it has to run before the boxes
    // are read.
    ui.Layout();
    EXPECT_NEAR(slider->NormalizedValue(), 0.3f, 1e-6f);
    const UiArea fill = WorldBox(sliderObject->Find("Fill"));
    ExpectNear2(fill.min, {100, 500}, "fill starts at the left");
    // 3 of 10 is 0.3, and 0.3 * 400 = 120 pixels from the left edge at 100.
    ExpectNear2(fill.max, {220, 540}, "and covers 30 %");
    ExpectNear2(glm::vec2(slider->handleRect->Object().Position()), {220, 520}, "handle at the value");

    slider->direction = UiSlider::Direction::RightToLeft;
    ui.Layout();
    const UiArea reversed = WorldBox(sliderObject->Find("Fill"));
    // Growing from the right edge at 500, the same 120 pixels begin at 380.
    ExpectNear2(reversed.min, {380, 500}, "reversed fill grows from the right");

    UiImage* image = sliderObject->Find("Fill")->Get<UiImage>();
    // For a filled image the value goes into the fill amount. The rectangle has to be full size
    // then, or the bar would be shortened twice.
    image->imageType = UiImage::Type::Filled;
    slider->SetValue(5);
    EXPECT_NEAR(image->FillAmount(), 0.5f, 1e-6f) << "a filled image takes the fill amount";
    ExpectNear2(WorldBox(sliderObject->Find("Fill")).Size(), {400, 40}, "and keeps the full rectangle");
}

TEST_F(UiSliderFixture, DraggingSetsTheValue) {
    // The finger goes down at a quarter, moves to three quarters and then past the end, one step
    // per frame, and lets go there.
    script.Press(OnBar(0.25f))
        .Wait(1)
        .Move(OnBar(0.75f))
        .Wait(1)
        .Move(OnBar(1.5f))
        .Wait(1)
        .Release(OnBar(1.5f));
    Frames(1);
    EXPECT_NEAR(slider->Value(), 0.25f, 1e-4f) << "pressing sets the value under the finger";
    Frames(1);
    EXPECT_NEAR(slider->Value(), 0.75f, 1e-4f);
    Frames(2);
    EXPECT_EQ(slider->Value(), 1.0f) << "dragging past the end stops at the maximum";
    // The values 0.25, 0.75 and 1 are each reported once; the release changes nothing and stays
    // silent.
    EXPECT_EQ(heard.size(), 3u);

    slider->SetWholeNumbers(true);
    slider->SetMaxValue(4);
    // On a range of 0 to 4 the touched point is 0.4 * 4 = 1.6, which whole numbers turn into 2.
    script.Tap(OnBar(0.4f).x, OnBar(0.4f).y);
    Frames(3);
    EXPECT_EQ(slider->Value(), 2.0f) << "1.6 rounds to 2";

    slider->interactable = false;
    // A tap at the left end would set 0 if it were taken, so an unchanged 2 shows that it was not.
    script.Tap(OnBar(0.0f).x, OnBar(0.0f).y);
    Frames(3);
    EXPECT_EQ(slider->Value(), 2.0f) << "a display-only bar ignores the pointer";
}

// ---------------------------------------------------------------- templates

TEST(UiTemplateTest, PanelsLoadFromTemplatesWithTheirReferences) {
    // Declared outside the inner block, so the directory object outlives the platform that loads
    // from it.
    const testsupport::TempDir unique("garrison-ui");
    const fs::path root = unique.Path();
    fs::create_directories(root / "Prefabs");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the template is read. The value 25 and the fill amount 3 are out of range on purpose.
    std::ofstream(root / "Prefabs/Bar.json") << R"({"name": "Bar", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [100, 200], "sizeDelta": [400, 40]},
        {"type": "UiSlider", "fillRect": "@Fill", "maxValue": 10, "value": 25, "wholeNumbers": true}],
      "children": [{"name": "Fill", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "UiImage", "sprite": "BarFill", "color": "#FF000080", "imageType": 1, "fillAmount": 3}]}]})";
    // Called before the load, as the template names its components by type, such as "UiSlider".
    PlatformUi::RegisterTypes();
    {
        Platform::Options options;
        options.assetRoot = root;
        Platform p{options};
        SceneObject* canvasObject = p.Scene().CreateObject("Canvas");
        canvasObject->Add<UiCanvas>();
        std::string error;
        const Template* bar = p.Resources().LoadTemplate("Prefabs/Bar", error);
        // Stops the test on a failed load, because the pointer is dereferenced just below; the
        // loader's message is printed.
        ASSERT_TRUE(bar) << error;
        SceneObject* copy = p.Scene().Instantiate(*bar, canvasObject);
        UiSlider* s = copy->Get<UiSlider>();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Value(), 10.0f) << "a loaded value outside the range is clamped";
        // In the template the reference is the name "@Fill". In the scene it must lead to the
        // child of this instance.
        EXPECT_EQ(s->fillRect.Get(), copy->Find("Fill")->Get<UiRect>())
            << "the reference points into the copy";
        UiImage* image = copy->Find("Fill")->Get<UiImage>();
        // The value 10 of 10 gives a fill of 1, so the file's 3 does not survive.
        EXPECT_EQ(image->FillAmount(), 1.0f) << "slider drove the filled image to its full value";
        EXPECT_EQ(image->sprite.name, "BarFill");
        // The last two hex digits of the colour are its alpha: 80 is 128 of 255.
        EXPECT_NEAR(image->color.a, 128.0f / 255.0f, 1e-3f);
        // Read without a layout or a frame in between, so the position must already be right when
        // Instantiate returns.
        ExpectNear2(glm::vec2(copy->Position()), {100, 200}, "placed at once on instantiation");
        // The bar covers x 100 to 500 and y 200 to 240. The point lies inside it, and the fill is
        // stretched over the whole bar, so the child is hit.
        EXPECT_EQ(p.Ui().TopmostAt({300, 220}), copy->Find("Fill"));
    }
}

}  // namespace
