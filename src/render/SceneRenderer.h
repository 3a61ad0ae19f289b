#pragma once
#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/FrameSystem.h"
#include "platform/visual/MeshRenderer.h"
#include "render/RenderFrame.h"

namespace platform {

class AnimationController;
class Behaviour;
struct BehaviourType;
class PlatformScene;
class PlatformUi;
class Renderer;
class SceneObject;
struct UiDrawItem;

// The pose family a controller's current state asks for. Chosen by the state's name
// ("Walk", "Shoot", "Death", "Fly", ...), else by the "AnimState" parameter the units use
// (1 walking, 2 flying, 5 dying), else idle.
enum class PoseKind { Idle, Walk, Shoot, Death, Flying };

// Where a controller's model is at one moment: the whole model's offset (in the controller
// object's own space), the alpha its meshes fade to, and what each body part needs.
struct PoseSample {
    PoseKind kind = PoseKind::Idle;
    float phase = 0.0f;   // 0..1 through the state's pass
    float length = 1.0f;  // seconds of one pass at speed 1
    glm::mat4 root{1.0f};
    float alpha = 1.0f;
};

// Fills the renderer's draw list from the scene each frame and submits it. A frame system
// added after the context's own ones, so the interface has laid out when Render() runs.
//
// What it draws: the first active enabled Camera (with its clear colour; no camera, nothing
// but a black clear), the first Light, every active MeshRenderer at its object's world
// placement with the procedural pose of the nearest AnimationController at or above it
// (meshes wholly outside the view are left out), blob shadows, ground decals and effects
// (their sizes times the object's scale), trails, and the interface's draw list as screen
// commands and world panels. Objects being destroyed this frame are no longer drawn.
class SceneRenderer : public FrameSystem {
public:
    // Adds itself to the scene's systems and removes itself when destroyed, so it must not
    // outlive the scene. renderer may be null: Render() then only fills LastFrame().
    SceneRenderer(PlatformScene& scene, PlatformUi* ui, Renderer* renderer = nullptr);
    ~SceneRenderer() override;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // GL pixels of the drawable (Window::DrawableSize()), given by the front-end every frame.
    void SetDrawableSize(glm::ivec2 size) { drawableSize = size; }
    void SetRenderer(Renderer* value) { renderer = value; }

    // Builds this frame's draw list; needs no GL. Reuses the frame's storage.
    void Fill(RenderFrame& frame);
    const RenderFrame& LastFrame() const { return frame; }

    void Render() override;

    // ---- the procedural poses, exposed for tests and tools ----
    static PoseKind PoseKindOf(const AnimationController& controller);
    static PoseSample SamplePose(const AnimationController& controller);
    // A body part's offset, applied between its object's rotation and scale. `joint` is how far
    // above the object's origin a limb is hinged (the top of its shape, scaled), so an arm
    // swings from the shoulder rather than its middle.
    static glm::mat4 PartPose(const PoseSample& pose, MeshRenderer::Part part, float joint);
    // One interface item in canvas pixels with +y down; canvasTop is 1920 on the screen, 0 on
    // a world panel (see UiDrawItem).
    static void TranslateItem(const UiDrawItem& item, float canvasTop, UiCommand& out);

private:
    enum class Role : unsigned char { None, Mesh, Camera, Light, Effect, Trail, Decal, Animator };
    struct Branch {
        int pose = -1;       // index into poses of the nearest controller, or none
        bool posed = false;  // this object or an ancestor is moved by a pose: compose worlds
        glm::mat4 world{1.0f};
    };

    Role RoleOf(const Behaviour& behaviour);
    void Visit(SceneObject& object, const Branch& parent);
    void AddUi();
    void CullOutsideView(RenderFrame& target) const;

    PlatformScene& scene;
    PlatformUi* ui;
    Renderer* renderer;
    glm::ivec2 drawableSize{540, 960};
    RenderFrame frame;

    // Per-fill state, kept to avoid allocating every frame.
    RenderFrame* out = nullptr;
    bool haveCamera = false;
    bool haveLight = false;
    size_t trailCount = 0;
    std::vector<PoseSample> poses;  // one per controller met this fill
    std::vector<SceneObject*> roots;
    std::unordered_map<const BehaviourType*, Role> roles;  // learnt once per type: no casts per object
};

}  // namespace platform
