/*
 * Lays out the canvases of a scene and, from the same tree walk, gathers hit targets and the draw
 * list. Run sorts the root canvases and visits each one depth first, parents before children, so
 * later entries lie on top: drawing goes forwards through the items and the hit test backwards
 * through the targets. Pointer routing rests on that hit test to find the button or slider to work
 * on. The sorted canvases and hit targets are raw pointers rebuilt by each walk, while canvases,
 * the pressed button and the dragged slider outlive a walk and are held as Ref, which must be
 * checked before use.
 */
#include "platform/ui/PlatformUi.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <unordered_map>
#include <utility>

#include "platform/ui/PlatformInput.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiSlider.h"
#include "platform/visual/Camera.h"

namespace platform {

namespace {

// Scene -> its UI service, so canvases can find it (there is one per scene, and scenes are
// few: a test or a run has one).
std::vector<std::pair<const PlatformScene*, PlatformUi*>>& Services() {
    // Built on the first call, so it is ready even for a service created during static
    // initialisation.
    static std::vector<std::pair<const PlatformScene*, PlatformUi*>> services;
    return services;
}

constexpr float kDegreesPerRadian = 57.29577951308232f;

// glm stores columns: m[0] and m[1] are where one pixel along x and y ends up, and m[3] is the
// translation.
glm::vec2 AxisX(const glm::mat4& m) { return {m[0][0], m[0][1]}; }
glm::vec2 AxisY(const glm::mat4& m) { return {m[1][0], m[1][1]}; }
glm::vec2 Origin(const glm::mat4& m) { return {m[3][0], m[3][1]}; }

// Canvas pixel space -> the object's own pixel space, through the 2D part of its matrix.
// False when the element is squashed flat (scale 0, or turned edge-on).
bool InvertPlanar(const glm::mat4& m, glm::vec2& inverseX, glm::vec2& inverseY) {
    const glm::vec2 ax = AxisX(m), ay = AxisY(m);
    const float det = ax.x * ay.y - ay.x * ax.y;
    // Written as a negated test so that a NaN determinant is refused too.
    if (!(std::fabs(det) > 1e-12f)) return false;
    // These are the rows of the inverse 2x2 matrix, so a dot product with each gives the local x
    // and y. With ax = (2, 0) and ay = (0, 4), det is 8 and the rows are (0.5, 0) and (0, 0.25).
    inverseX = glm::vec2(ay.y, -ay.x) / det;
    inverseY = glm::vec2(-ax.y, ax.x) / det;
    return true;
}

// The canvas's place in the hierarchy, for ordering canvases of equal sort order.
std::vector<int> HierarchyKey(const SceneObject& object,
                              const std::unordered_map<const SceneObject*, int>& roots) {
    // Sibling indices are gathered from the object upwards and then reversed, so keys compare from
    // the root down. The third child of the first child of root 3 gives {3, 0, 2}, and a parent's
    // shorter key sorts before its children's.
    std::vector<int> key;
    const SceneObject* o = &object;
    for (; o->Parent(); o = o->Parent()) key.push_back(o->SiblingIndex());
    auto it = roots.find(o);
    key.push_back(it == roots.end() ? -1 : it->second);
    std::reverse(key.begin(), key.end());
    return key;
}

}  // namespace

// ---------------------------------------------------------------- service

PlatformUi::PlatformUi(PlatformScene& owner) : scene(owner) {
    for (const auto& entry : Services())
        if (entry.first == &scene) assert(!"one PlatformUi per scene: reuse the existing service");
    Services().emplace_back(&scene, this);
    // Canvases enabled before the service existed.
    for (SceneObject* root : scene.AllRoots())
        for (UiCanvas* canvas : root->GetAllInChildren<UiCanvas>(false))
            if (canvas->IsActiveAndEnabled()) AddCanvas(*canvas);
}

PlatformUi::~PlatformUi() {
    // Matches on the service, not the scene, so only this object's own entry goes.
    auto& services = Services();
    services.erase(
        std::remove_if(services.begin(), services.end(), [this](const auto& e) { return e.second == this; }),
        services.end());
}

PlatformUi* PlatformUi::For(const PlatformScene& scene) {
    for (const auto& entry : Services())
        if (entry.first == &scene) return entry.second;
    return nullptr;
}

void PlatformUi::RegisterTypes() {
    BehaviourTypes::Register<UiRect>("UiRect");
    BehaviourTypes::Register<UiCanvas>("UiCanvas");
    BehaviourTypes::Register<UiImage>("UiImage");
    BehaviourTypes::Register<UiText>("UiText");
    BehaviourTypes::Register<UiButton>("UiButton");
    BehaviourTypes::Register<UiSlider>("UiSlider");
}

void PlatformUi::SetScreenSize(int width, int height) {
    if (width < 1 || height < 1) return;  // a minimised window reports 0: keep the last fit
    fit = UiScreenFit::For(width, height);
}

void PlatformUi::AddCanvas(UiCanvas& canvas) {
    // A canvas listed twice would be walked twice, doubling its items and hit targets.
    for (const Ref<UiCanvas>& c : canvases)
        if (c.Get() == &canvas) return;
    canvases.emplace_back(&canvas);
}

void PlatformUi::RemoveCanvas(UiCanvas& canvas) {
    // References that have gone empty are swept out along the way.
    canvases.erase(std::remove_if(canvases.begin(), canvases.end(),
                                  [&canvas](const Ref<UiCanvas>& c) { return !c || c.Get() == &canvas; }),
                   canvases.end());
}

// ---------------------------------------------------------------- walk

void PlatformUi::CollectCanvases() {
    // Empty references must go first, because the loop below uses each pointer without a check.
    canvases.erase(
        std::remove_if(canvases.begin(), canvases.end(), [](const Ref<UiCanvas>& c) { return !c; }),
        canvases.end());
    std::unordered_map<const SceneObject*, int> rootIndex;
    const std::vector<SceneObject*> roots = scene.AllRoots();
    for (size_t i = 0; i < roots.size(); ++i) rootIndex[roots[i]] = static_cast<int>(i);

    struct Entry {
        UiCanvas* canvas;
        std::vector<int> key;
    };
    std::vector<Entry> screen, world;
    for (const Ref<UiCanvas>& ref : canvases) {
        UiCanvas* canvas = ref.Get();
        if (!canvas->IsActiveAndEnabled() || canvas->Object().IsDestroying()) continue;
        if (UiCanvas::RootOf(canvas->Object()) != canvas) continue;  // nested: drawn by the outer canvas
        Entry e{canvas, HierarchyKey(canvas->Object(), rootIndex)};
        (canvas->mode == UiCanvas::Mode::ScreenSpace ? screen : world).push_back(std::move(e));
    }
    // Ascending order puts the highest sortOrder last, which means drawn on top and hit first.
    // Hierarchy order settles ties.
    std::stable_sort(screen.begin(), screen.end(), [](const Entry& a, const Entry& b) {
        if (a.canvas->sortOrder != b.canvas->sortOrder) return a.canvas->sortOrder < b.canvas->sortOrder;
        return a.key < b.key;
    });
    // sortOrder plays no part among world canvases here.
    std::stable_sort(world.begin(), world.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    screenOrder.clear();
    worldOrder.clear();
    for (const Entry& e : screen) screenOrder.push_back(e.canvas);
    for (const Entry& e : world) worldOrder.push_back(e.canvas);
}

// Each walk does layout and rebuilds the hit targets; draw also rebuilds the draw list, and world
// includes the world canvases. Only screen canvases are visited with hit testing on.
void PlatformUi::Run(bool draw, bool world) {
    CollectCanvases();
    hitTargets.clear();
    // Cleared only for a draw walk, so a hit test later in the frame leaves the finished list as
    // it is.
    if (draw) {
        list.screenCanvases.clear();
        list.worldCanvases.clear();
        list.items.clear();
        itemImages.clear();
    }
    for (UiCanvas* canvas : screenOrder) VisitCanvas(*canvas, draw, true);
    if (world)
        for (UiCanvas* canvas : worldOrder) VisitCanvas(*canvas, draw, false);
    if (!draw) return;
    // Colours last: a button may tint an image that was listed before the button was reached.
    for (size_t i = 0; i < list.items.size(); ++i)
        if (const UiImage* image = itemImages[i]) list.items[i].color = image->color * image->Tint();
    list.fit = fit;
    // DrawList and Render compare this number with the clock to tell whether the list belongs to
    // the current frame.
    list.frame = scene.GetClock().FrameCount();
    listBuilt = true;
}

void PlatformUi::VisitCanvas(UiCanvas& canvas, bool draw, bool hitTest) {
    SceneObject& object = canvas.Object();
    canvas.PlaceOnScreen();
    Walk walk;
    walk.draw = draw;
    walk.hitTest = hitTest;
    walk.unitsPerPixel = canvas.UnitsPerPixel();

    UiDrawCanvas entry;
    entry.mode = canvas.mode;
    entry.sortOrder = canvas.sortOrder;
    // Items of all canvases share one vector. The start is noted here and the count is taken after
    // the walk as the growth since then.
    entry.firstItem = list.items.size();
    if (canvas.mode == UiCanvas::Mode::WorldSpace) {
        entry.position = object.Position();
        entry.rotation = object.Rotation();
        // A bar turned toward the camera with LookAt points its +Z there, which is its back:
        // a world canvas always shows the camera its front, half turned about its own up.
        if (const Camera* camera = draw && !canvas.faceCamera ? Camera::Main(scene) : nullptr) {
            const glm::vec3 toCamera = camera->Object().Position() - entry.position;
            // An unrotated canvas at the origin with the camera at z = 5 gives a dot product of 5
            // and is turned; at z = -5 it stays. Only the entry's copy of the rotation changes,
            // not the object's.
            if (glm::dot(entry.rotation * glm::vec3(0, 0, 1), toCamera) > 0.0f)
                entry.rotation = glm::normalize(entry.rotation * glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
        }
        entry.unitsPerPixel = walk.unitsPerPixel * object.LossyScale().x;
        entry.faceCamera = canvas.faceCamera;
        entry.depthTest = canvas.depthTest;
    }
    VisitNode(object, canvas.Rect(), canvas.BaseMatrix(), walk);
    if (!draw) return;
    entry.itemCount = list.items.size() - entry.firstItem;
    (canvas.mode == UiCanvas::Mode::ScreenSpace ? list.screenCanvases : list.worldCanvases).push_back(entry);
}

void PlatformUi::VisitNode(SceneObject& object, const UiArea& rect, const glm::mat4& matrix,
                           const Walk& walk) {
    // The object comes before its children, and siblings follow in index order, which gives the
    // back to front order that both lists depend on.
    EmitElements(object, rect, matrix, walk);
    const std::vector<SceneObject*>& children = object.Children();
    for (size_t i = 0; i < children.size(); ++i) {
        SceneObject& child = *children[i];
        // A destroyed object lingers until the end of the frame; it is no longer shown or hit.
        if (!child.ActiveInHierarchy() || child.IsDestroying()) continue;
        // A child without a UiRect passes the parent's rectangle on to its own children, though
        // its own matrix still applies.
        UiArea childRect = rect;
        if (UiRect* r = child.Get<UiRect>()) {
            r->ApplyLayout(rect, walk.unitsPerPixel);
            childRect = r->RectIn(rect);
        }
        // The child's matrix stands on the right, so a point goes through the child's transform
        // first and then through its ancestors'.
        VisitNode(child, childRect, matrix * UiRect::LocalPixelMatrix(child, walk.unitsPerPixel), walk);
    }
}

void PlatformUi::EmitElements(SceneObject& object, const UiArea& rect, const glm::mat4& matrix,
                              const Walk& walk) {
    // Before the children are reached: the fill and handle lay out from the value.
    if (UiSlider* slider = object.Get<UiSlider>(); slider && slider->Enabled()) slider->UpdateVisuals();
    if (UiButton* button = object.Get<UiButton>(); button && button->Enabled())
        if (UiImage* image = button->TargetImage()) image->SetTint(button->StateColor());

    if (UiImage* image = object.Get<UiImage>(); image && image->Enabled()) {
        // Registered before the visibility tests below: a fully transparent or empty image still
        // catches the pointer if it is a raycast target.
        if (walk.hitTest && image->raycastTarget) AddHitTarget(object, rect, matrix);
        const bool empty = image->imageType == UiImage::Type::Filled && image->FillAmount() <= 0.0f;
        // Looks at the image's own alpha only, since the tint may still change during the walk.
        if (walk.draw && image->color.a > 0.0f && !empty) {
            if (UiDrawItem* item = AddItem(UiDrawItem::Kind::Image, rect, matrix)) {
                item->sprite = image->sprite.name;
                item->filled = image->imageType == UiImage::Type::Filled;
                item->fillMethod = image->fillMethod;
                item->fillOrigin = image->fillOrigin;
                item->fillClockwise = image->fillClockwise;
                item->fillAmount = item->filled ? image->FillAmount() : 1.0f;
                // itemImages must stay index for index with list.items, so an entry is added only
                // when AddItem returned an item.
                itemImages.push_back(image);
            }
        }
    }
    // Handled after the image, so text on the same object is drawn over it and hit before it.
    if (UiText* text = object.Get<UiText>(); text && text->Enabled()) {
        if (walk.hitTest && text->raycastTarget) AddHitTarget(object, rect, matrix);
        if (walk.draw && !text->text.empty() && text->color.a > 0.0f && text->fontSize > 0.0f) {
            if (UiDrawItem* item = AddItem(UiDrawItem::Kind::Text, rect, matrix)) {
                item->color = text->color;
                item->text = text->text;
                // The item carries the accumulated scale, so a size of 40 at a vertical scale of
                // 0.5 becomes 20. The outline is scaled the same way.
                item->fontSize = text->fontSize * item->scale.y;
                item->align = text->align;
                item->outlineColor = text->outlineColor;
                item->outlineWidth = text->outlineWidth * item->scale.y;
                // Null keeps the indices aligned and tells the colour pass in Run to leave the
                // text colour alone.
                itemImages.push_back(nullptr);
            }
        }
    }
}

void PlatformUi::AddHitTarget(SceneObject& object, const UiArea& rect, const glm::mat4& matrix) {
    HitTarget target;
    // An element squashed flat cannot map a point back into its own space, so it gets no target.
    if (!InvertPlanar(matrix, target.inverseX, target.inverseY)) return;
    target.object = &object;
    target.origin = Origin(matrix);
    target.rect = rect;
    hitTargets.push_back(target);
}

// The returned pointer leads into list.items and holds only until the next item is added, which
// may move the vector.
UiDrawItem* PlatformUi::AddItem(UiDrawItem::Kind kind, const UiArea& rect, const glm::mat4& matrix) {
    const glm::vec2 ax = AxisX(matrix), ay = AxisY(matrix), origin = Origin(matrix);
    const glm::vec2 scale(glm::length(ax), glm::length(ay));
    const glm::vec2 size = rect.Size() * scale;
    if (!(size.x > 0.0f) || !(size.y > 0.0f)) return nullptr;  // nothing to see (scale 0 while zooming in)

    UiDrawItem& item = list.items.emplace_back();
    item.kind = kind;
    item.scale = scale;
    // A rectangle from (-50, -20) to (50, 20) at origin (540, 960) and scale 2 becomes (440, 920)
    // to (640, 1000).
    item.rectMin = origin + rect.min * scale;
    item.rectMax = origin + rect.max * scale;
    // The pivot is the local point (0, 0), so its fraction is the distance from min over the size:
    // min.x = -25 with a width of 100 gives 0.25.
    item.pivot = -rect.min / rect.Size();
    item.rotationDeg = scale.x > 0.0f ? std::atan2(ax.y, ax.x) * kDegreesPerRadian
                                      : std::atan2(-ay.x, ay.y) * kDegreesPerRadian;
    const glm::vec2 local[4] = {rect.min, {rect.min.x, rect.max.y}, rect.max, {rect.max.x, rect.min.y}};
    // The corners use the full axes, so mirroring and skew survive here, while the axis lengths in
    // scale lose them.
    for (int i = 0; i < 4; ++i) item.corners[i] = origin + ax * local[i].x + ay * local[i].y;
    return &item;
}

void PlatformUi::Layout() { Run(false, true); }

SceneObject* PlatformUi::TopmostAt(glm::vec2 referencePoint) {
    Run(false, false);  // world canvases are not hit: no need to lay them out here
    // Targets are stored back to front, so the first match from the end is the topmost.
    for (size_t i = hitTargets.size(); i-- > 0;) {
        const HitTarget& t = hitTargets[i];
        const glm::vec2 d = referencePoint - t.origin;
        // The point is taken into the element's own pixels, so rotated and scaled elements need
        // only a plain rectangle test. With scale 2 and origin (540, 960), the point (600, 960)
        // becomes (30, 0).
        if (t.rect.Contains({glm::dot(t.inverseX, d), glm::dot(t.inverseY, d)})) return t.object;
    }
    return nullptr;
}

const UiDrawList& PlatformUi::DrawList() {
    // Built at most once per frame number, so changes made after the first request appear in the
    // next frame's list. listBuilt covers the very first call, when the default frame 0 could
    // match the clock.
    if (!listBuilt || list.frame != scene.GetClock().FrameCount()) Run(true, true);
    return list;
}

void PlatformUi::Render() {
    if (listBuilt && list.frame == scene.GetClock().FrameCount()) return;  // the renderer asked first
    // World canvases (a bar over every unit) are laid out when drawn or asked for; without a
    // renderer laying out hundreds of them each frame was a seventh of a big battle's frame.
    Run(false, false);
}

// ---------------------------------------------------------------- pointer

PlatformUi::Handler PlatformUi::HandlerFor(SceneObject* hit) const {
    // Climbs from the hit object, so a label inside a button leads to the button. Disabled
    // handlers are passed over, but an enabled one that is not interactable is still returned and
    // so shields those above it.
    for (SceneObject* o = hit; o; o = o->Parent()) {
        if (UiButton* button = o->Get<UiButton>(); button && button->Enabled()) return {button, nullptr};
        if (UiSlider* slider = o->Get<UiSlider>(); slider && slider->Enabled()) return {nullptr, slider};
    }
    return {};
}

void PlatformUi::DragSlider(UiSlider& slider, glm::vec2 referencePoint) {
    const SceneObject& track = slider.Track();
    const glm::mat4 matrix = UiRect::CanvasMatrixOf(track);
    glm::vec2 inverseX, inverseY;
    // A track squashed flat has no usable inverse, so the slider keeps its value.
    if (!InvertPlanar(matrix, inverseX, inverseY)) return;
    const glm::vec2 d = referencePoint - Origin(matrix);
    slider.SetFromTrackPoint({glm::dot(inverseX, d), glm::dot(inverseY, d)}, UiRect::RectOf(track));
}

// Press, drag, hold and release are handled in that order, so a tap latched within one frame runs
// through the press and the release in a single call.
void PlatformUi::RoutePointer(const PlatformInput& input) {
    if (input.IsDown()) {
        if (UiButton* old = pressedButton.Get()) old->pressed = false;
        pressedButton.Reset();
        draggedSlider.Reset();
        // Uses the point of the press, as the pointer may already have moved on within the same
        // frame.
        const Handler h = HandlerFor(TopmostAt(input.ReferenceDownPosition()));
        if (h.button && h.button->IsInteractable()) {
            pressedButton = Ref<UiButton>(h.button);
            h.button->pressed = true;
        } else if (h.slider && h.slider->IsInteractable()) {
            draggedSlider = Ref<UiSlider>(h.slider);
            DragSlider(*h.slider, input.ReferenceDownPosition());
        }
    }
    if (UiSlider* slider = draggedSlider.Get(); slider && slider->IsInteractable()) {
        // The press above has already placed the slider in its first frame, so following starts
        // with the next one. The release point is applied last and decides the final value, also
        // after a cancel.
        if (input.IsHeld() && !input.IsDown()) DragSlider(*slider, input.ReferencePosition());
        if (input.IsUp()) DragSlider(*slider, input.ReferenceUpPosition());
    }
    UiButton* button = pressedButton.Get();
    // Sliding off the button shows it released and sliding back presses it again, while
    // pressedButton remembers it throughout.
    if (button && input.IsHeld())
        button->pressed = HandlerFor(TopmostAt(input.ReferencePosition())).button == button;
    if (!input.IsUp()) return;

    // The press is forgotten before Click runs, so whatever a click sets off finds no press in
    // progress. The local button pointer carries on for the checks below.
    pressedButton.Reset();
    draggedSlider.Reset();
    if (!button) return;  // none pressed, or destroyed since the press
    button->pressed = false;
    if (!button->IsInteractable() || input.IsCancelled()) return;
    // The release must lead to the same button as the press. Another part of that button counts
    // too, since HandlerFor climbs to it.
    if (HandlerFor(TopmostAt(input.ReferenceUpPosition())).button == button) button->Click();
}

}  // namespace platform
