#pragma once
#include <climits>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace platform {

class LocalAdNetwork;
class SceneObject;
class UiButton;
class UiImage;
class UiText;

// The on-screen side of the built-in ad network. When the context's ads service is a
// LocalAdNetwork it shows, over everything else:
//  - while a rewarded video plays: a full-screen dimmer that takes every touch (nothing below
//    it reacts), a video panel with the whole seconds left, and the close button once the
//    network allows closing (it calls CloseOverlay: no reward);
//  - the banner strip, at the bottom or top, as tall as the network says.
// Everything is built as this object's children when it is created; only the state is read
// each frame, from the network's real-time clock, so it keeps counting down while the game
// runs slowed down (or stopped). With any other ads service it shows nothing.
class AdOverlay : public Behaviour {
public:
    // Above every other canvas of the game.
    static constexpr int kSortOrder = SHRT_MAX;

    glm::vec4 dimColor{0.0f, 0.0f, 0.0f, 0.85f};
    glm::vec4 panelColor{0.13f, 0.14f, 0.18f, 1.0f};
    glm::vec4 bannerColor{0.96f, 0.96f, 0.93f, 1.0f};
    glm::vec4 bannerTextColor{0.25f, 0.25f, 0.28f, 1.0f};

    static void DescribeFields(FieldList& f);

    void Awake() override;
    // After every frame update, so a video shown by game code this frame is covered at once.
    void LateUpdate() override;

    // The whole seconds the countdown shows (-1 while no video plays).
    int ShownSeconds() const { return shownSeconds; }

    // The built parts (the tests tap and read them).
    Ref<SceneObject> canvas;
    Ref<SceneObject> video;  // dimmer, panel and close button: active while a video plays
    Ref<SceneObject> dimmer;
    Ref<SceneObject> panel;
    Ref<UiText> countdownText;
    Ref<UiImage> progressFill;
    Ref<SceneObject> closeButton;
    Ref<SceneObject> banner;
    Ref<UiText> bannerText;

private:
    void Build();
    void OnCloseClicked();
    void ShowVideo(LocalAdNetwork* network);
    void ShowBanner(LocalAdNetwork* network);

    int shownSeconds = -1;
    int bannerHeight = -1;
    int bannerTop = -1;
};

}  // namespace platform
