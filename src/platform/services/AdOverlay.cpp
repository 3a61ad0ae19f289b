#include "platform/services/AdOverlay.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cmath>

#include "platform/core/FieldList.h"
#include "platform/services/LocalAdNetwork.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformScene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace platform {

namespace {

// A child laid out in the anchored-rectangle model; UiRect goes first so the behaviours added
// after it see the laid-out placement.
SceneObject* MakeElement(PlatformScene& scene, const std::string& name, SceneObject* parent, int layer,
                         glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position,
                         glm::vec2 sizeDelta) {
    SceneObject* o = scene.CreateObject(name, parent);
    o->SetLayer(layer);
    UiRect* rect = o->Add<UiRect>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->pivot = pivot;
    rect->sizeDelta = sizeDelta;
    rect->SetAnchoredPosition(position);
    return o;
}

SceneObject* MakeStretched(PlatformScene& scene, const std::string& name, SceneObject* parent, int layer) {
    return MakeElement(scene, name, parent, layer, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

UiImage* AddImage(SceneObject* o, const std::string& sprite, glm::vec4 color, bool raycastTarget) {
    UiImage* image = o->Add<UiImage>();
    image->sprite.name = sprite;
    image->color = color;
    image->raycastTarget = raycastTarget;
    return image;
}

UiText* AddText(SceneObject* o, const std::string& text, float fontSize, glm::vec4 color) {
    UiText* label = o->Add<UiText>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->raycastTarget = false;  // the dimmer or button under it takes the touch
    return label;
}

// Reference pixels added to the dimmer's width and height (half on each side): covers the bars
// of windows several times wider or taller than the portrait canvas.
constexpr float kDimmerMargin = 8000.0f;

void SetActive(const Ref<SceneObject>& object, bool active) {
    if (SceneObject* o = object.Get(); o && o->ActiveSelf() != active) o->SetActive(active);
}

}  // namespace

void AdOverlay::DescribeFields(FieldList& f) {
    f.Add("dimColor", &AdOverlay::dimColor);
    f.Add("panelColor", &AdOverlay::panelColor);
    f.Add("bannerColor", &AdOverlay::bannerColor);
    f.Add("bannerTextColor", &AdOverlay::bannerTextColor);
}

void AdOverlay::Awake() { Build(); }

void AdOverlay::Build() {
    PlatformScene& scene = Scene();
    const int uiLayer = std::max(0, Ctx().Layers().LayerOf("UI"));
    const glm::vec4 white(1.0f);

    SceneObject* root = scene.CreateObject("AdCanvas", &Object());
    root->SetLayer(uiLayer);
    UiCanvas* screen = root->Add<UiCanvas>();
    screen->mode = UiCanvas::Mode::ScreenSpace;
    screen->sortOrder = kSortOrder;
    canvas = root;

    // The banner strip: a plain bar that takes its touches (a real banner is a view of its own
    // over the game, so a tap on it never reaches the game either). First, so a video covers it.
    SceneObject* b = MakeElement(scene, "Banner", root, uiLayer, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150});
    AddImage(b, "", bannerColor, true);
    SceneObject* bText = MakeStretched(scene, "Text", b, uiLayer);
    bannerText = AddText(bText, "AD", 48, bannerTextColor);
    banner = b;

    // The video screen. The dimmer is a raycast target reaching far past the reference area,
    // into the bars a window of another shape adds beside or above it, so no touch anywhere
    // reaches the game below (and the bars darken with the rest).
    SceneObject* v = MakeStretched(scene, "Video", root, uiLayer);
    video = v;
    SceneObject* dim = MakeElement(scene, "Dimmer", v, uiLayer, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0},
                                   {kDimmerMargin, kDimmerMargin});
    AddImage(dim, "", dimColor, true);
    dimmer = dim;

    SceneObject* p = MakeElement(scene, "Panel", v, uiLayer, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80},
                                 {900, 620});
    AddImage(p, "Panel", panelColor, false);
    panel = p;
    SceneObject* tag = MakeElement(scene, "Tag", p, uiLayer, {0, 1}, {0, 1}, {0, 1}, {36, -30}, {130, 70});
    AddImage(tag, "Panel", glm::vec4(0.98f, 0.78f, 0.2f, 1.0f), false);
    SceneObject* tagText = MakeStretched(scene, "Text", tag, uiLayer);
    AddText(tagText, "AD", 44, glm::vec4(0.1f, 0.1f, 0.1f, 1.0f));
    SceneObject* icon = MakeElement(scene, "Icon", p, uiLayer, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 70},
                                    {260, 260});
    AddImage(icon, "Icon_Video", glm::vec4(1.0f, 1.0f, 1.0f, 0.9f), false);
    SceneObject* count = MakeElement(scene, "Countdown", p, uiLayer, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 70},
                                     {400, 130});
    countdownText = AddText(count, "", 110, white);
    SceneObject* track = MakeElement(scene, "Progress", p, uiLayer, {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-120, 22});
    AddImage(track, "Bar", glm::vec4(1.0f, 1.0f, 1.0f, 0.2f), false);
    SceneObject* fill = MakeStretched(scene, "Fill", track, uiLayer);
    UiImage* fillImage = AddImage(fill, "Bar", glm::vec4(0.98f, 0.78f, 0.2f, 1.0f), false);
    fillImage->imageType = UiImage::Type::Filled;
    fillImage->fillMethod = UiImage::FillMethod::Horizontal;
    fillImage->SetFillAmount(0);
    progressFill = fillImage;

    // Top-right, where players look for it; over the dimmer (a later sibling), so it takes the tap.
    SceneObject* close = MakeElement(scene, "Close", v, uiLayer, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-110, -110},
                                     {140, 140});
    AddImage(close, "Circle", glm::vec4(1.0f, 1.0f, 1.0f, 0.92f), true);
    UiButton* button = close->Add<UiButton>();
    Ref<AdOverlay> self(this);
    button->AddListener([self] {
        if (AdOverlay* overlay = self.Get()) overlay->OnCloseClicked();
    });
    SceneObject* cross = MakeStretched(scene, "Text", close, uiLayer);
    AddText(cross, "\xC3\x97", 100, glm::vec4(0.1f, 0.1f, 0.1f, 1.0f));  // U+00D7 multiplication sign
    closeButton = close;

    SetActive(video, false);
    SetActive(closeButton, false);
    SetActive(banner, false);
}

void AdOverlay::LateUpdate() {
    // Asked every frame: the service may be swapped at any time (tests, the game's start-up).
    LocalAdNetwork* network = dynamic_cast<LocalAdNetwork*>(&Ctx().Ads());
    ShowVideo(network);
    ShowBanner(network);
}

void AdOverlay::ShowVideo(LocalAdNetwork* network) {
    const RewardedOverlayState state = network ? network->Overlay() : RewardedOverlayState{};
    SetActive(video, state.showing);
    if (!state.showing) {
        shownSeconds = -1;
        return;
    }
    SetActive(closeButton, state.canClose);
    // Whole seconds left, rounded up: "1" stays until the video really ends, never "0" early.
    const int seconds = static_cast<int>(std::ceil(state.secondsRemaining - 1e-6));
    if (seconds != shownSeconds) {
        shownSeconds = seconds;
        if (UiText* text = countdownText.Get()) text->text = fmt::format("{}", seconds);
    }
    const double total = network->Settings().videoSeconds;
    if (UiImage* fill = progressFill.Get())
        fill->SetFillAmount(total > 0 ? static_cast<float>(1.0 - state.secondsRemaining / total) : 1.0f);
}

void AdOverlay::ShowBanner(LocalAdNetwork* network) {
    const BannerStripState state = network ? network->BannerStrip() : BannerStripState{};
    SetActive(banner, state.visible);
    if (!state.visible) return;
    const int top = state.position == BannerPosition::Top ? 1 : 0;
    if (state.heightPx == bannerHeight && top == bannerTop) return;
    bannerHeight = state.heightPx;
    bannerTop = top;
    SceneObject* strip = banner.Get();
    if (UiRect* rect = strip ? strip->Get<UiRect>() : nullptr) {
        const float edge = static_cast<float>(top);
        rect->anchorMin = {0, edge};
        rect->anchorMax = {1, edge};
        rect->pivot = {0.5f, edge};
        rect->sizeDelta = {0, static_cast<float>(state.heightPx)};
        rect->SetAnchoredPosition({0, 0});
    }
}

void AdOverlay::OnCloseClicked() {
    auto* network = dynamic_cast<LocalAdNetwork*>(&Ctx().Ads());
    // Hidden at once rather than at the next LateUpdate, so nothing else sees it this frame.
    if (network && network->CloseOverlay()) SetActive(video, false);
}

}  // namespace platform
