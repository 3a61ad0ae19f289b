/*
 * Draws small hand-built frames and judges the renderer by the pixels that come back. A test fills
 * a RenderFrame, draws it, and samples the image at places computed from the scene: world points
 * go through Project, interface points through the fit of the 1080 x 1920 reference canvas into
 * the window. Checks use tolerances and stay clear of edges, where pixels are blended. The
 * batching test reads the renderer's counters instead, the atlas test adds a second renderer, and
 * the touch test drives a whole Platform through SceneRenderer.
 */
#include <stb_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>

#include "RenderTestSupport.h"
#include "support/TempDir.h"
#include "platform/core/Platform.h"
#include "platform/ui/PlatformUi.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/visual/Camera.h"
#include "render/SceneRenderer.h"

namespace rendertest {
namespace {

const glm::vec4 kWhite(1.0f);
const glm::vec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const glm::vec4 kBlue(0.0f, 0.0f, 1.0f, 1.0f);
const glm::vec4 kGreen(0.0f, 1.0f, 0.0f, 1.0f);

// Builds a mesh from position and size. The scale is applied first and the translation after it,
// so the position is not scaled: a box at x = 2 with scale 3 stays centred on x = 2. A negative
// scale gives a mirrored matrix and an alpha below 1 a see-through mesh, and later tests rely on
// both.
MeshInstance Mesh(PrimitiveKind kind, glm::vec3 position, glm::vec3 scale, glm::vec4 color) {
    MeshInstance m;
    m.kind = kind;
    m.world = glm::scale(glm::translate(glm::mat4(1.0f), position), scale);
    m.color = color;
    return m;
}

// The camera of a level: above and behind the base, looking down at it.
RenderCamera LevelCamera() {
    RenderCamera camera;
    camera.position = glm::vec3(0.0f, 8.0f, -10.0f);
    // A positive turn about X tips the forward axis +Z downward, to about (0, -0.57, 0.82) at 35
    // degrees. From height 8 and z = -10 the view centre meets the ground near z = 1.4, so objects
    // around the origin are in view.
    camera.rotation = glm::quat(glm::radians(glm::vec3(35.0f, 0.0f, 0.0f)));
    camera.fieldOfViewDeg = 50.0f;
    return camera;
}

using RendererTest = RendererFixture;

// The frame the game is made of: a lit world under a HUD panel with a bar and a mixed-script text.
TEST_F(RendererTest, SceneShowsWorldObjectsUnderTheInterface) {
    RenderFrame frame;
    frame.camera = LevelCamera();
    frame.clearColor = glm::vec4(0.5f, 0.7f, 0.9f, 1.0f);
    frame.meshes.push_back(Mesh(PrimitiveKind::Plane, {0, 0, 0}, {40, 1, 40}, {0.3f, 0.6f, 0.3f, 1}));
    struct Object {
        PrimitiveKind kind;
        glm::vec3 position;
        glm::vec4 color;
        // Values 0 to 2 index the red, green or blue channel. Colours made of two strong channels
        // use the markers -1 (yellow) and -2 (cyan), which the checks below handle apart, since no
        // single channel leads there.
        int dominant;  // the channel that must stand out, lit or not
    };
    const Object objects[] = {
        {PrimitiveKind::Box, {-2.5f, 0.5f, 0.0f}, {0.9f, 0.1f, 0.1f, 1}, 0},
        {PrimitiveKind::Box, {2.5f, 0.5f, 0.0f}, {0.1f, 0.2f, 0.9f, 1}, 2},
        {PrimitiveKind::Sphere, {-1.0f, 0.5f, 3.0f}, {0.9f, 0.9f, 0.1f, 1}, -1},
        {PrimitiveKind::Sphere, {1.5f, 0.5f, 3.0f}, {0.1f, 0.9f, 0.9f, 1}, -2},
    };
    for (const Object& o : objects) frame.meshes.push_back(Mesh(o.kind, o.position, glm::vec3(1.2f), o.color));

    const glm::vec4 panel(0.2f, 0.2f, 0.25f, 1.0f);
    const std::string latin = "Garrison ";
    const std::string text = latin + "驻军";
    const float fontSize = 120.0f;
    // Commands are painted in list order, so the panel must come first or it would hide the text
    // and the bar. The text has index 1, which the second frame below uses to replace it.
    frame.screenUi.push_back(UiCommand::Rect(0, 0, 1080, 420, panel));
    frame.screenUi.push_back(UiCommand::Text(text, 0, 40, 1080, 200, fontSize, kWhite));
    frame.screenUi.push_back(UiCommand::Rect(100, 300, 880, 80, {0, 0, 0, 1}));
    frame.screenUi.push_back(UiCommand::Filled(100, 300, 880, 80, kGreen, FillMethod::Horizontal, 0.5f));
    Image image = Draw(frame);

    // Every object shows its own colour where the convention puts it.
    for (const Object& o : objects) {
        // The sample point is the projected centre of the object, so a wrong camera convention
        // lands on the ground or on a neighbour and fails the colour test.
        glm::vec2 p = Project(frame.camera, o.position, {image.width, image.height});
        glm::ivec4 c(image.At(static_cast<int>(p.x), static_cast<int>(p.y)));
        SCOPED_TRACE(testing::Message() << "object at x=" << o.position.x << " z=" << o.position.z);
        if (o.dominant >= 0) {
            for (int other = 0; other < 3; ++other)
                if (other != o.dominant) {
                    // Shading changes brightness, so the check compares channels with each other
                    // rather than with an exact colour. The gap of 60 is on the 0 to 255 scale.
                    EXPECT_GT(c[o.dominant], c[other] + 60);
                }
        } else if (o.dominant == -1) {  // yellow: red and green over blue
            EXPECT_GT(std::min(c.r, c.g), c.b + 60);
        } else {  // cyan: green and blue over red
            EXPECT_GT(std::min(c.g, c.b), c.r + 60);
        }
    }
    // The ground fills the space between them.
    glm::vec2 ground = Project(frame.camera, {0.0f, 0.0f, -2.0f}, {image.width, image.height});
    glm::ivec4 g(image.At(static_cast<int>(ground.x), static_cast<int>(ground.y)));
    EXPECT_GT(g.g, g.r + 30);
    EXPECT_GT(g.g, g.b + 30);

    // The panel keeps its exact colour beside the text.
    EXPECT_GT(Coverage(image, FromReference(image, 0, 250, 90, 40, 1), panel, 2), 0.99);
    // The bar is filled on its left half only.
    EXPECT_NEAR(Coverage(image, FromReference(image, 100, 300, 880, 80, 1), kGreen, 8), 0.5, 0.04);
    // Half of the 880 wide bar ends at x = 540. The two regions run from 100 to 530 and from 550
    // to 980, leaving 10 units on each side of the boundary for blended pixels.
    EXPECT_GT(Coverage(image, FromReference(image, 100, 300, 430, 80, 1), kGreen, 8), 0.97);
    EXPECT_GT(Coverage(image, FromReference(image, 550, 300, 430, 80, 1), {0, 0, 0, 1}, 8), 0.97);

    // The text draws in its rect, and nothing of its colour leaks outside it.
    glm::vec2 whole = renderer->MeasureText(text, fontSize);
    glm::vec2 latinSize = renderer->MeasureText(latin, fontSize);
    // The text is centred in the full-width rect, so its left edge follows from the measured
    // width. A 700 unit wide text, for example, would start at 190.
    float left = (1080.0f - whole.x) * 0.5f;
    EXPECT_GT(CountNear(image, FromReference(image, left, 40, latinSize.x, 200), kWhite, 40), 40);
    // This strip, from y = 240 to 300, lies between the bottom of the text rect and the top of the
    // bar, so white found here has left the text rect.
    EXPECT_EQ(CountNear(image, FromReference(image, 0, 240, 1080, 60), kWhite, 40), 0);
    // The CJK glyphs come from the fallback font and draw too: not as empty space, and not as
    // the boxes of glyphs no font has.
    float cjkStart = left + latinSize.x;
    PixelRect cjk = FromReference(image, cjkStart, 40, whole.x - latinSize.x, 200);
    EXPECT_GT(CountNear(image, cjk, kWhite, 40), 40);
    // The same frame is drawn again with two private-use code points in place of the CJK
    // characters. If those characters had been drawn as missing-glyph boxes too, both images would
    // match in this region.
    RenderFrame boxes = frame;
    boxes.screenUi[1].text = latin + "\U0010FFFD\U0010FFFD";
    Image boxed = Draw(boxes);
    int differing = 0;
    for (int y = cjk.y0; y < cjk.y1; ++y)
        for (int x = cjk.x0; x < cjk.x1; ++x) differing += image.At(x, y) != boxed.At(x, y) ? 1 : 0;
    EXPECT_GT(differing, 40);
}

// The squares overlap from 300 to 600. The first region checked, 350 to 550, lies in the overlap,
// and the second, 120 to 270, belongs to the first square alone. Only the second command names a
// sprite, so order must hold across plain and sprite commands. Swapping the colours shows that
// position in the list decides, not colour.
TEST_F(RendererTest, LaterCommandsDrawOnTop) {
    struct Case {
        glm::vec4 first, second;
    };
    for (const Case& c : {Case{kRed, kBlue}, Case{kBlue, kRed}}) {
        RenderFrame frame = EmptyFrame();
        frame.screenUi.push_back(UiCommand::Rect(100, 100, 500, 500, c.first));
        frame.screenUi.push_back(UiCommand::Rect(300, 300, 500, 500, c.second, "Panel"));
        Image image = Draw(frame);
        EXPECT_GT(Coverage(image, FromReference(image, 350, 350, 200, 200), c.second, 4), 0.99);
        EXPECT_GT(Coverage(image, FromReference(image, 120, 120, 150, 150), c.first, 4), 0.99);
    }
}

// Checks each fill twice: the covered area must match the share, and two probe points must fall on
// the right sides. The area alone could not tell a fill from the left from one starting at the
// right.
TEST_F(RendererTest, FilledRectsCoverTheirShare) {
    struct Case {
        const char* name;
        FillMethod method;
        float amount;
        bool reverse;
        double share;
        glm::vec2 full, empty;  // reference points inside the 600 x 600 rect at (240, 660)
    };
    // The rect spans x 240 to 840 and y 660 to 1260. A reversed horizontal quarter covers 690 to
    // 840, so x = 820 is filled and 500 is not. A vertical 0.3 from the bottom covers y 1080 to
    // 1260. A radial quarter starts at the top of the centre (540, 960): clockwise it fills the
    // upper right, reversed the upper left. The last two rows hold a {0, 0} point that is not
    // probed.
    const Case cases[] = {
        {"horizontal half from the left", FillMethod::Horizontal, 0.5f, false, 0.5, {300, 960}, {780, 960}},
        {"horizontal quarter from the right", FillMethod::Horizontal, 0.25f, true, 0.25, {820, 960}, {500, 960}},
        {"vertical from the bottom", FillMethod::Vertical, 0.3f, false, 0.3, {540, 1230}, {540, 900}},
        {"vertical from the top", FillMethod::Vertical, 0.3f, true, 0.3, {540, 700}, {540, 1100}},
        {"radial quarter clockwise", FillMethod::Radial, 0.25f, false, 0.25, {700, 800}, {380, 800}},
        {"radial quarter counter-clockwise", FillMethod::Radial, 0.25f, true, 0.25, {380, 800}, {700, 800}},
        {"empty", FillMethod::Horizontal, 0.0f, false, 0.0, {0, 0}, {540, 960}},
        {"full", FillMethod::Radial, 1.0f, false, 1.0, {540, 960}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderFrame frame = EmptyFrame();
        UiCommand fill = UiCommand::Filled(240, 660, 600, 600, kGreen, c.method, c.amount);
        fill.fillReverse = c.reverse;
        frame.screenUi.push_back(fill);
        Image image = Draw(frame);
        EXPECT_NEAR(Coverage(image, FromReference(image, 240, 660, 600, 600), kGreen, 8), c.share, 0.03);
        const UiScreenFit fit = UiScreenFit::For(image.width, image.height);
        // An empty fill has no covered point to probe and a full one no uncovered point, so each
        // probe is skipped at its extreme.
        if (c.share > 0.0) {
            glm::vec2 p = fit.TopDownToWindow(c.full);
            EXPECT_TRUE(Near(image.At(static_cast<int>(p.x), static_cast<int>(p.y)), kGreen, 8));
        }
        if (c.share < 1.0) {
            glm::vec2 p = fit.TopDownToWindow(c.empty);
            EXPECT_FALSE(Near(image.At(static_cast<int>(p.x), static_cast<int>(p.y)), kGreen, 8));
        }
    }
}

// A sprite-shaped bar: half the fill amount covers half of what the full sprite covers.
TEST_F(RendererTest, HalfFilledSpriteBarCoversHalfTheSprite) {
    // Counts pixels near green instead of taking a share of the rect, because the sprite need not
    // fill its rect. The full bar then serves as the yardstick for the half one.
    auto covered = [&](float amount) {
        RenderFrame frame = EmptyFrame();
        frame.screenUi.push_back(UiCommand::Filled(90, 900, 900, 120, kGreen, FillMethod::Horizontal, amount, "Bar"));
        Image image = Draw(frame);
        return CountNear(image, FromReference(image, 90, 900, 900, 120), kGreen, 40);
    };
    int full = covered(1.0f);
    // Stops before the division below if the full bar drew little or nothing, which would make the
    // ratio meaningless.
    ASSERT_GT(full, 1000);
    EXPECT_NEAR(static_cast<double>(covered(0.5f)) / full, 0.5, 0.04);
}

// Each sprite gets a 540 unit square, so a design coordinate on the 0 to 100 scale is multiplied
// by 5.4: design y = 20 becomes 108. Solid black behind them lets holes and corners be recognised.
TEST_F(RendererTest, SpritesDrawTheirDeclaredLayers) {
    RenderFrame frame = EmptyFrame({0.0f, 0.0f, 0.0f, 1.0f});
    frame.screenUi.push_back(UiCommand::Rect(0, 0, 540, 540, kWhite, "Gold_1"));
    frame.screenUi.push_back(UiCommand::Rect(540, 0, 540, 540, kWhite, "Icon_Settings"));
    frame.screenUi.push_back(UiCommand::Rect(0, 600, 540, 540, {1.0f, 1.0f, 1.0f, 1.0f}, "NoSuchSprite"));
    frame.screenUi.push_back(UiCommand::Rect(540, 600, 540, 540, {1.0f, 0.5f, 0.5f, 1.0f}, "Circle"));
    Image image = Draw(frame);
    const UiScreenFit fit = UiScreenFit::For(image.width, image.height);
    // Takes a point in reference units from the top left and reads the pixel it falls on in the
    // window.
    auto at = [&](float x, float y) {
        glm::vec2 p = fit.TopDownToWindow({x, y});
        return image.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Design point (50, 50) is the star's centre, (50, 20) the coin's face outside the inner ring.
    EXPECT_TRUE(Near(at(270, 275), glm::vec4(1.0f, 0xE5 / 255.0f, 0x8A / 255.0f, 1), 10));
    // The sprite is tinted white, so the layer's own colour must come through unchanged. The hex
    // channel values are divided by 255 because colours are floats from 0 to 1.
    EXPECT_TRUE(Near(at(270, 108), glm::vec4(0xF6 / 255.0f, 0xC4 / 255.0f, 0x2B / 255.0f, 1), 10));
    EXPECT_TRUE(Near(at(5, 5), glm::vec4(0, 0, 0, 1), 2));  // outside the coin's circle
    // The gear's hole is cut through every layer below it: the background shows.
    EXPECT_TRUE(Near(at(810, 270), glm::vec4(0, 0, 0, 1), 4));
    // Same square as the hole but at design y of about 22, on the body of the gear. It proves the
    // black centre is a hole and not a sprite that failed to draw.
    EXPECT_TRUE(Near(at(810, 120), kWhite, 4));
    // An unknown sprite is a magenta box, so a typo shows on screen.
    EXPECT_GT(Coverage(image, FromReference(image, 0, 600, 540, 540, 2), {1, 0, 1, 1}, 4), 0.99);
    // The command's colour tints the sprite.
    EXPECT_TRUE(Near(at(810, 870), {1.0f, 0.5f, 0.5f, 1.0f}, 4));
}

// A landscape window shows the portrait canvas centred with side bars: 200 / 1920 of a pixel
// per reference pixel, so the canvas is 112.5 pixels wide between x 123.75 and 236.25.
TEST_F(RendererTest, ScreenCanvasKeepsItsAspectInALandscapeWindow) {
    RenderFrame frame = EmptyFrame();
    frame.screenUi.push_back(UiCommand::Rect(0, 0, 1080, 1920, kRed));
    Image image = Draw(frame, {360, 200});
    ASSERT_EQ(image.width, 360);
    // Rows near the top, middle and bottom show that the canvas uses the full height. Columns 126
    // and 234 lie just inside the canvas, 120 and 240 just outside, so a shift of a few pixels or
    // a stretched canvas fails.
    for (int y : {2, 100, 197}) {
        EXPECT_TRUE(Near(image.At(180, y), kRed, 2)) << "top to bottom: " << y;
        EXPECT_TRUE(Near(image.At(126, y), kRed, 2));
        EXPECT_TRUE(Near(image.At(234, y), kRed, 2));
        EXPECT_TRUE(Near(image.At(120, y), {0, 0, 0, 1}, 2)) << "left bar";
        EXPECT_TRUE(Near(image.At(240, y), {0, 0, 0, 1}, 2)) << "right bar";
    }
}

// Fixes the axis convention: with no rotation the camera looks along +Z, with +X to the right and
// +Y up. A single red box is drawn for each case and the average position of its pixels is
// compared with the middle of the image.
TEST_F(RendererTest, CameraSeesAlongItsForwardAxis) {
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::quat rotation;
        bool visible;
        // Image rows count downward, so an object above the camera has a smaller y and therefore
        // side -1.
        int side;  // -1 left/top, 0 centre, +1 right/bottom of the axis checked
        int axis;  // 0 horizontal, 1 vertical
    };
    const glm::quat identity(1, 0, 0, 0);
    // A turn of 90 degrees about Y carries the forward axis from +Z to +X, so a box at x = 6 must
    // appear in the centre.
    const glm::quat turnedRight = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const Case cases[] = {
        {"ahead", {0, 0, 6}, identity, true, 0, 0},
        {"to the right", {2, 0, 6}, identity, true, 1, 0},
        {"above", {0, 2, 6}, identity, true, -1, 1},
        {"behind", {0, 0, -6}, identity, false, 0, 0},
        {"ahead of a camera turned toward +X", {6, 0, 0}, turnedRight, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderFrame frame = EmptyFrame();
        frame.camera.position = glm::vec3(0.0f);
        frame.camera.rotation = c.rotation;
        frame.meshes.push_back(Mesh(PrimitiveKind::Box, c.position, glm::vec3(1.0f), kRed));
        // Full ambient light keeps the box bright whichever face is seen, so the colour threshold
        // below finds it.
        frame.light.ambient = glm::vec3(1.0f);
        Image image = Draw(frame);
        glm::dvec2 sum(0.0);
        int hits = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.At(x, y).r > 120 && image.At(x, y).g < 60) sum += glm::dvec2(x, y), ++hits;
        // A box behind the camera must leave no pixel at all. There is then no average to take,
        // and the division below would be by zero.
        if (!c.visible) {
            EXPECT_EQ(hits, 0);
            continue;
        }
        ASSERT_GT(hits, 50);
        double centre = (c.axis == 0 ? sum.x : sum.y) / hits;
        double mid = (c.axis == 0 ? image.width : image.height) * 0.5;
        if (c.side == 0) {
            EXPECT_NEAR(centre, mid, 3.0);
        }
        if (c.side > 0) {
            EXPECT_GT(centre, mid + 20);
        }
        if (c.side < 0) {
            EXPECT_LT(centre, mid - 20);
        }
    }
}

// Sums the red channel over a patch at one side of a white sphere, with the light direction as
// input. Comparing two patches or directions avoids relying on an exact shading formula.
TEST_F(RendererTest, LightBrightensTheFacesTurnedToward) {
    auto brightness = [&](glm::vec3 direction, bool leftHalf) {
        RenderFrame frame = EmptyFrame();
        frame.camera.position = glm::vec3(0.0f);
        frame.meshes.push_back(Mesh(PrimitiveKind::Sphere, {0, 0, 3}, glm::vec3(2.0f), kWhite));
        frame.light.direction = direction;
        frame.light.color = glm::vec3(0.8f);
        frame.light.ambient = glm::vec3(0.15f);
        Image image = Draw(frame);
        // Each patch is 60 by 40 pixels around the middle row. The left one covers columns cx -
        // 160 to cx - 101 and the right one cx + 100 to cx + 159, so they are almost mirror images
        // and their sums can be compared directly.
        int cx = image.width / 2, cy = image.height / 2;
        double total = 0;
        // Near the silhouette, where the normals turn sideways (the sphere's radius is ~185 px).
        for (int y = cy - 20; y < cy + 20; ++y)
            for (int x = 0; x < 60; ++x) total += image.At(leftHalf ? cx - 160 + x : cx + 100 + x, y).r;
        return total;
    };
    // Light travelling toward +X lights the side facing -X, the left of the picture.
    EXPECT_GT(brightness({1, 0, 0}, true), brightness({1, 0, 0}, false) * 2.0);
    // The reversed light must reverse the result. Without this, a renderer that always brightened
    // the left side would pass.
    EXPECT_GT(brightness({-1, 0, 0}, false), brightness({-1, 0, 0}, true) * 2.0);
    // The unlit side keeps the ambient light.
    EXPECT_GT(brightness({1, 0, 0}, false), 0.0);
}

TEST_F(RendererTest, BlobShadowDarkensTheGroundUnderItsCaster) {
    RenderFrame frame = EmptyFrame();
    frame.camera.position = glm::vec3(0, 10, 0);
    frame.camera.rotation = glm::quat(glm::radians(glm::vec3(90.0f, 0.0f, 0.0f)));  // straight down
    // Full ambient and a black directional light give the ground one flat brightness, so a
    // difference between two ground points can come only from the shadow.
    frame.light.ambient = glm::vec3(1.0f);
    frame.light.color = glm::vec3(0.0f);
    frame.meshes.push_back(Mesh(PrimitiveKind::Plane, {0, 0, 0}, {20, 1, 20}, {0.8f, 0.8f, 0.8f, 1}));
    MeshInstance caster = Mesh(PrimitiveKind::Box, {-2, 0.25f, 0}, glm::vec3(0.5f), kRed);
    caster.castsBlobShadow = true;
    caster.shadowRadius = 1.5f;
    // A twin of the caster without the shadow flag. Ground at the same offset from it gives the
    // reference brightness.
    MeshInstance other = Mesh(PrimitiveKind::Box, {2, 0.25f, 0}, glm::vec3(0.5f), kRed);
    frame.meshes.push_back(caster);
    frame.meshes.push_back(other);
    Image image = Draw(frame);
    // Reads green because the boxes are pure red and the ground is grey: a sample that hit a box
    // by mistake would be close to 0 instead of a ground value.
    auto groundAt = [&](glm::vec3 p) {
        glm::vec2 s = Project(frame.camera, p, {image.width, image.height});
        return static_cast<int>(image.At(static_cast<int>(s.x), static_cast<int>(s.y)).g);
    };
    // The box reaches only z = 0.25, so z = 0.6 is open ground beside it and still well inside the
    // shadow radius of 1.5.
    int shadowed = groundAt({-2.0f, 0.0f, 0.6f});
    int plain = groundAt({2.0f, 0.0f, 0.6f});
    EXPECT_LT(shadowed, plain - 30);
    EXPECT_NEAR(groundAt({-2.0f, 0.0f, 2.5f}), plain, 3);  // outside the blob's radius
    EXPECT_EQ(renderer->LastStats().shadowBlobs, 1);
}

// Bars over units face the camera; one marked always-on-top shows through a wall.
TEST_F(RendererTest, WorldCanvasesFaceTheCameraAndRespectDepth) {
    // Runs the same scene with and without the depth test for the canvas behind the wall. Only
    // that canvas may change; the open one must look right both times.
    for (bool depthTest : {true, false}) {
        SCOPED_TRACE(depthTest ? "depth tested" : "on top");
        RenderFrame frame = EmptyFrame();
        frame.camera = LevelCamera();
        frame.light.ambient = glm::vec3(1.0f);
        frame.meshes.push_back(Mesh(PrimitiveKind::Box, {-2.0f, 1.0f, 0.0f}, {1.5f, 3.0f, 0.4f}, kWhite));  // a wall
        WorldCanvas hidden;
        // The line from the camera to this point crosses z = 0 at about x = -1.7, y = 2.2, inside
        // the wall, which spans x -2.75 to -1.25 and y -0.5 to 2.5. The wall therefore covers the
        // centre of the bar.
        hidden.position = glm::vec3(-2.0f, 1.0f, 2.0f);
        hidden.depthTest = depthTest;
        hidden.commands.push_back(UiCommand::Rect(-40, -8, 80, 16, kGreen));
        WorldCanvas open;
        open.position = glm::vec3(2.0f, 1.5f, 0.0f);
        // Canvas units are hundredths of a world unit, with the origin at the canvas position: 120
        // x 20 around zero is a centred bar of 1.2 x 0.2.
        open.commands.push_back(UiCommand::Rect(-60, -10, 120, 20, kBlue));
        frame.worldCanvases = {hidden, open};
        Image image = Draw(frame);
        glm::ivec2 size(image.width, image.height);
        glm::vec2 h = Project(frame.camera, hidden.position, size);
        glm::vec2 o = Project(frame.camera, open.position, size);
        EXPECT_EQ(Near(image.At(static_cast<int>(h.x), static_cast<int>(h.y)), kGreen, 8), !depthTest);
        // Facing the camera, the 1.2 x 0.2 unit bar is a screen-aligned rect: wide, flat, centred.
        glm::vec2 rightEdge = Project(frame.camera, open.position + frame.camera.rotation * glm::vec3(0.55f, 0, 0), size);
        EXPECT_TRUE(Near(image.At(static_cast<int>(o.x), static_cast<int>(o.y)), kBlue, 8));
        // The point 0.55 along the camera's own right axis is just inside the half width of 0.6.
        // It is read on the row of the centre, so a bar that was tilted or turned away from the
        // camera could miss it.
        EXPECT_TRUE(Near(image.At(static_cast<int>(rightEdge.x), static_cast<int>(o.y)), kBlue, 8));
        // The half height is only 0.1 units, so 20 pixels above the centre must already be off the
        // bar.
        EXPECT_FALSE(Near(image.At(static_cast<int>(o.x), static_cast<int>(o.y) - 20), kBlue, 8));
    }
}

TEST_F(RendererTest, EffectsShowWhileAliveAndVanishAtTheEnd) {
    // Age 1 is the end of an effect's life. Each kind is drawn partway through and exactly at the
    // end, where it must leave nothing visible, or it would pop out of view when removed.
    for (EffectKind kind : {EffectKind::Flash, EffectKind::Burst, EffectKind::Smoke, EffectKind::Ring}) {
        for (float age : {0.3f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " age " << age);
            RenderFrame frame = EmptyFrame();
            frame.camera.position = glm::vec3(0.0f);
            BillboardEffect effect;
            effect.kind = kind;
            effect.position = glm::vec3(0, 0, 5);
            effect.size = 3.0f;
            effect.age = age;
            effect.color = glm::vec4(1.0f, 0.6f, 0.2f, 1.0f);
            frame.effects.push_back(effect);
            Image image = Draw(frame);
            // Red is the strongest channel of the effect colour, so it is the one to count. The
            // threshold of 40 ignores the faintest pixels.
            int lit = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) lit += image.At(x, y).r > 40 ? 1 : 0;
            if (age < 1.0f) {
                EXPECT_GT(lit, 200);
            }
            else {
                EXPECT_EQ(lit, 0);
            }
        }
    }
}

TEST_F(RendererTest, TrailFadesTowardItsOldestPoint) {
    RenderFrame frame = EmptyFrame();
    frame.camera.position = glm::vec3(0.0f);
    TrailStrip trail;
    // Eleven points run from x = -2 to 2 in steps of 0.4, oldest first, so the left end is the
    // faded one.
    for (int i = 0; i <= 10; ++i) trail.points.push_back(glm::vec3(-2.0f + 0.4f * i, 0.0f, 6.0f));
    trail.width = 0.3f;
    trail.color = kWhite;
    frame.trails.push_back(trail);
    Image image = Draw(frame);
    glm::ivec2 size(image.width, image.height);
    // The samples lie one step in from each end, at 10 and 90 percent of the length. A linear fade
    // of white over black gives about 26 and 230 there, which fits the bounds below.
    glm::vec2 tail = Project(frame.camera, {-1.6f, 0, 6}, size), head = Project(frame.camera, {1.6f, 0, 6}, size);
    int tailValue = image.At(static_cast<int>(tail.x), static_cast<int>(tail.y)).r;
    int headValue = image.At(static_cast<int>(head.x), static_cast<int>(head.y)).r;
    EXPECT_GT(headValue, 200);
    EXPECT_LT(tailValue, 70);
    // The lower bound matters as well: the tail must be faint but present, not cut off.
    EXPECT_GT(tailValue, 10);
}

TEST_F(RendererTest, GroundMarkerLiesOnTheGround) {
    RenderFrame frame = EmptyFrame();
    frame.camera = LevelCamera();
    frame.light.ambient = glm::vec3(1.0f);
    frame.light.color = glm::vec3(0.0f);
    // Ground and marker are both at height 0, so the marker has to win over a surface in its own
    // plane. The flat lighting keeps the ground at its plain grey for the second check.
    frame.meshes.push_back(Mesh(PrimitiveKind::Plane, {0, 0, 0}, {20, 1, 20}, {0.2f, 0.2f, 0.2f, 1}));
    GroundMarker marker;
    marker.position = glm::vec3(1.0f, 0.0f, 2.0f);
    marker.size = 2.0f;
    marker.color = glm::vec4(1.0f, 1.0f, 0.0f, 1.0f);
    marker.sprite = "Circle";
    frame.groundMarkers.push_back(marker);
    Image image = Draw(frame);
    glm::ivec2 size(image.width, image.height);
    glm::vec2 centre = Project(frame.camera, marker.position, size);
    // Size is the full width, so a marker of size 2 reaches 1 unit from its centre and a point 1.3
    // away is bare ground. If size were taken as a radius, this point would be yellow.
    glm::vec2 outside = Project(frame.camera, marker.position + glm::vec3(1.3f, 0, 0), size);
    EXPECT_TRUE(Near(image.At(static_cast<int>(centre.x), static_cast<int>(centre.y)), marker.color, 6));
    EXPECT_TRUE(Near(image.At(static_cast<int>(outside.x), static_cast<int>(outside.y)), {0.2f, 0.2f, 0.2f, 1}, 6));
}

// Thousands of objects must stay a handful of draws: one instanced draw per primitive kind.
TEST_F(RendererTest, ManyObjectsDrawInstancedByKind) {
    RenderFrame frame = EmptyFrame();
    frame.camera = LevelCamera();
    // Lays out 40 rows of 50 objects and cycles through the first three kinds, so neighbours in
    // the list always differ in kind. Drawing runs of equal kinds without grouping them would take
    // about 2000 draws.
    for (int i = 0; i < 2000; ++i) {
        auto kind = static_cast<PrimitiveKind>(i % 3);
        frame.meshes.push_back(Mesh(kind, {(i % 50) * 0.4f - 10.0f, 0.2f, (i / 50) * 0.4f}, glm::vec3(0.3f), kRed));
    }
    frame.meshes.push_back(Mesh(PrimitiveKind::Box, {0, 0, 0}, {-1, 1, 1}, kBlue));  // mirrored
    frame.meshes.push_back(Mesh(PrimitiveKind::Box, {0, 0, 0}, {1, 1, 1}, {0, 0, 1, 0.5f}));  // transparent
    Draw(frame);
    EXPECT_EQ(renderer->LastStats().meshInstances, 2002);
    // Three draws for the opaque kinds, one for the mirrored box and one for the transparent box.
    // Those two are boxes as well but cannot join the opaque batch, since one has reversed winding
    // and the other needs blending.
    EXPECT_EQ(renderer->LastStats().drawCalls, 5);
}

// A mirroring world matrix flips the winding; the mesh must not turn inside out.
TEST_F(RendererTest, MirroredInstancesShowTheirOutside) {
    // A scale of -1 on one axis makes the determinant negative. The box is symmetric, so the
    // mirrored one must look the same as the normal one.
    for (float sx : {1.0f, -1.0f}) {
        RenderFrame frame = EmptyFrame();
        frame.camera.position = glm::vec3(0.0f);
        frame.light.ambient = glm::vec3(1.0f);
        frame.meshes.push_back(Mesh(PrimitiveKind::Box, {0, 0, 4}, {sx * 1.0f, 1.0f, 1.0f}, kRed));
        Image image = Draw(frame);
        EXPECT_TRUE(Near(image.At(image.width / 2, image.height / 2), kRed, 8)) << "x scale " << sx;
    }
}

// See-through meshes of one kind are one draw; inside it the nearer must still cover the farther,
// whatever order the scene listed them in.
TEST_F(RendererTest, SeeThroughMeshesLayerFarToNear) {
    // The blend result depends on order. Drawn far first, blue becomes 0.5, then red covers it:
    // red 0.5 and blue 0.25, about 128 and 64. Drawn near first, the two values would swap and the
    // comparison below would fail. Both list orders must give the first result.
    for (bool nearFirst : {true, false}) {
        RenderFrame frame = EmptyFrame();
        frame.camera.position = glm::vec3(0.0f);
        frame.light.ambient = glm::vec3(1.0f);
        frame.light.color = glm::vec3(0.0f);
        const MeshInstance nearRed = Mesh(PrimitiveKind::Box, {0, 0, 4}, glm::vec3(1.0f), {1, 0, 0, 0.5f});
        // Farther away but three times as large, so it still lies behind the near box at the
        // centre of the image.
        const MeshInstance farBlue = Mesh(PrimitiveKind::Box, {0, 0, 7}, glm::vec3(3.0f), {0, 0, 1, 0.5f});
        frame.meshes = nearFirst ? std::vector<MeshInstance>{nearRed, farBlue} : std::vector<MeshInstance>{farBlue, nearRed};
        const glm::u8vec4 centre = Draw(frame).At(kWidth / 2, kHeight / 2);
        // Near over far over black: half the red and a quarter of the blue come through.
        EXPECT_GT(static_cast<int>(centre.r), static_cast<int>(centre.b) + 40)
            << (nearFirst ? "near listed first" : "far listed first") << ": r " << int(centre.r) << " b "
            << int(centre.b);
        EXPECT_GT(static_cast<int>(centre.b), 20) << "the far mesh must still show through";
    }
}

// Renders once, then takes the pixels both through ReadPixels and through a PNG file, and compares
// them byte for byte. No frame may be rendered between the two, or they would show different
// pictures.
TEST_F(RendererTest, ScreenshotWritesTheRenderedPixels) {
    RenderFrame frame = EmptyFrame({0.1f, 0.2f, 0.3f, 1.0f});
    frame.screenUi.push_back(UiCommand::Rect(0, 0, 540, 960, kRed));
    frame.screenUi.push_back(UiCommand::Text("PNG", 0, 1000, 1080, 400, 200, kWhite));
    renderer->Render(frame, {kWidth, kHeight});
    Image pixels = renderer->ReadPixels();
    const testsupport::TempDir unique("garrison-render-shot");
    std::string path = (unique / "shot.png").string();
    std::string error;
    ASSERT_TRUE(renderer->SaveScreenshot(path, error)) << error;
    int w = 0, h = 0, channels = 0;
    // Asking for four channels makes the decoded layout RGBA whatever the file stores, so it can
    // be compared directly with the image's bytes.
    unsigned char* loaded = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_TRUE(std::equal(pixels.pixels.begin(), pixels.pixels.end(), loaded));
    stbi_image_free(loaded);
    std::remove(path.c_str());
    // Rows come top first: the red rect is the top-left quarter.
    EXPECT_TRUE(Near(pixels.At(10, 10), kRed, 2));
    // The lower left is outside the red quarter and shows the clear colour. With the rows upside
    // down, this check and the one before it would both fail.
    EXPECT_TRUE(Near(pixels.At(10, kHeight - 10), {0.1f, 0.2f, 0.3f, 1}, 2));
    // An image without pixels must be refused with a false result, even though the path is usable.
    EXPECT_FALSE(Image().WritePng(path, error));
}

// The interface's hit test and the drawn picture agree in windows of every shape: wherever a
// button shows, a touch there finds it, and nowhere else. Edge pixels (partly covered) are the
// only ones allowed to differ.
TEST_F(RendererTest, ATouchFindsTheButtonExactlyWhereItIsDrawn) {
    Platform p{Platform::Options{}};
    p.Scene().CreateObject("Camera")->Add<Camera>()->clearColor = {0, 0, 0, 1};
    SceneObject* canvas = p.Scene().CreateObject("Hud");
    canvas->Add<UiCanvas>();
    SceneObject* button = p.Scene().CreateObject("Button", canvas);
    auto* rect = button->Add<UiRect>();
    // With both anchors and the pivot at zero, the position is the button's lower left corner
    // measured upward from the bottom of the canvas. It covers y 1500 to 1700 of 1920, which is
    // 220 to 420 from the top.
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
    rect->pivot = glm::vec2(0.0f);
    rect->anchoredPosition = {100, 1500};  // near the top-left corner, where the bars matter
    rect->sizeDelta = {300, 200};
    button->Add<UiImage>()->color = kRed;
    SceneRenderer sceneRenderer(p.Scene(), &p.Ui(), renderer);

    // The three windows match the canvas shape, are too wide and are too tall. The second leaves
    // bars left and right, the third bars of about 53 pixels above and below, so an offset missing
    // in either the drawing or the hit test shows up.
    for (glm::ivec2 size : {glm::ivec2(360, 640), glm::ivec2(360, 200), glm::ivec2(300, 640)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        // The hit test and the renderer hold their sizes separately. Both must be set before the
        // frame runs, otherwise the comparison would mix two window shapes.
        p.Ui().SetScreenSize(size.x, size.y);  // the window's size and its drawable are the same here
        sceneRenderer.SetDrawableSize(size);
        p.Frame(1.0 / 60.0);
        const Image image = renderer->ReadPixels();
        ASSERT_EQ(image.width, size.x);
        // Answers false outside the image, so the neighbour tests below can step over the border
        // without reading out of range.
        auto red = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < image.width && y < image.height && Near(image.At(x, y), kRed, 40);
        };
        int drawn = 0, mismatched = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const bool shows = red(x, y);
                // A pixel is an edge when one of its four neighbours differs from it. This
                // excludes a band on both sides of the outline, where a partly covered pixel may
                // be judged either way.
                const bool edge = red(x - 1, y) != shows || red(x + 1, y) != shows || red(x, y - 1) != shows ||
                                  red(x, y + 1) != shows;
                // The touch is placed at the pixel's centre, hence the half. Using the corner
                // would shift every hit by half a pixel against the drawing.
                const bool hit = p.Ui().TopmostAtWindow({x + 0.5f, y + 0.5f}) == button;
                drawn += shows ? 1 : 0;
                if (!edge && hit != shows) ++mismatched;
            }
        // Without this check, a button that was neither drawn nor found by touch would pass with
        // zero mismatches.
        EXPECT_GT(drawn, 200) << "the button is on screen";
        EXPECT_EQ(mismatched, 0);
    }
}

// New glyphs join the atlas when first drawn, growing it by pages; earlier ones stay intact.
TEST_F(RendererTest, TextAtlasGrowsWhileDrawing) {
    RendererOptions options;
    options.assetDirectory = GARRISON_ASSET_DIR;
    // Small pages fill up quickly, so the large glyphs below force new pages within a single
    // frame.
    options.fonts.pageSize = 256;
    std::string error;
    auto small = Renderer::Create(options, window->ProcLoader(), error);
    ASSERT_NE(small, nullptr) << error;
    int pagesAtStart = small->Fonts().PageCount();
    // 48 common CJK characters, one per cell of an 6 x 8 grid.
    const std::u32string glyphs = U"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可里后小么心多天而能好都然没";
    RenderFrame frame = EmptyFrame();
    std::string utf8;
    for (size_t i = 0; i < 48; ++i) {
        // Encodes the character as three UTF-8 bytes, which is right for code points from U+0800
        // to U+FFFF and covers all of these. U+7684, for example, becomes E7 9A 84.
        utf8.clear();
        char32_t c = glyphs[i];
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
        // The column is i % 6 and the row i / 6: glyph 47 goes to column 5, row 7, at (900, 1680).
        // The division is done in integers before the float factor, which keeps the cells on the
        // grid.
        frame.screenUi.push_back(UiCommand::Text(utf8, (i % 6) * 180.0f, (i / 6) * 240.0f, 180, 240, 150, kWhite));
    }
    small->Render(frame, {kWidth, kHeight});
    Image image = small->ReadPixels();
    EXPECT_GT(small->Fonts().PageCount(), pagesAtStart);
    // Every cell is checked, the first ones included, because adding a page must not damage glyphs
    // drawn from earlier pages in the same frame.
    for (size_t i = 0; i < 48; ++i) {
        PixelRect cell = FromReference(image, (i % 6) * 180.0f, (i / 6) * 240.0f, 180, 240);
        EXPECT_GT(CountNear(image, cell, kWhite, 60), 20) << "glyph " << i;
    }
    // Destroys the second renderer now, before the shared one draws again, so that its cleanup is
    // part of what the rest of the test checks.
    small.reset();
    // Another renderer's end leaves the shared one's GL objects intact: it still draws text.
    RenderFrame after = EmptyFrame();
    after.screenUi.push_back(UiCommand::Rect(0, 0, 540, 960, kRed));
    // The string still holds the last glyph of the loop, which keeps this text a CJK character
    // from the fallback font.
    after.screenUi.push_back(UiCommand::Text(utf8, 540, 960, 540, 960, 400, kWhite));
    Image again = Draw(after);
    EXPECT_GT(Coverage(again, FromReference(again, 0, 0, 540, 960, 2), kRed), 0.99);
    EXPECT_GT(CountNear(again, FromReference(again, 540, 960, 540, 960), kWhite, 60), 100)
        << "its glyph atlas still reads";
}

}  // namespace
}  // namespace rendertest
