#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "app/AutoPlayerLog.h"
#include "app/AutoPlayerStrikes.h"
#include "platform/core/Ref.h"
#include "platform/ui/PlatformInput.h"

namespace platform {
class Platform;
class SceneObject;
}  // namespace platform

// The built-in player. It looks only at what a person sees on the screen (gold lying about,
// the pay zones with the amount still to pay, the pads, the enemies, the win point, the HUD's
// buttons and panels) and plays only through the one pointer: it drags the joystick to walk
// the commander, lets go to stand still, and taps buttons. It never calls a game operation.
//
// Plugged in as the input's source, so in the window the same player visibly plays the game.
// Strategy: pick up gold (the start pile, dropped gold away from the enemy); mount up when a
// bought mount stands parked; spend, what it can pay off first and then in a competent
// player's order: every barracks' first level; the soldier-upgrade station, the commander's
// next level, the mount and standing positions; the higher levels of the barracks and the
// station; the station's gold store; the gunship; wait for the soldiers, step on the
// start-attack pad and tap the attack button, follow the army and fire from the range of the
// commander's gun, take every free strike during the fight (and the paid offers when the stage
// is hard), fly the gunship over the enemy, walk into the win point once it opens, and restart
// after a death.
class AutoPlayer : public platform::PlatformInput::Source {
public:
    explicit AutoPlayer(platform::Platform& context);

    void Pump(platform::PlatformInput& input, uint64_t frame) override;

    // What it is doing now, in a word: "gold", "pay", "ride", "wait", "pad", "attack", "fight",
    // "strike", "fly", "win", "restart", "close", "watch" (nothing to do: loading, a sequence
    // running).
    const std::string& Activity() const { return activity; }
    // Times it tapped the result panel's restart button.
    int Restarts() const { return restarts; }
    // Attacks it started with the start-attack button.
    int Attacks() const { return attacks; }
    int GunshipSorties() const { return strikes.GunshipSorties(); }
    int NuclearStrikes() const { return strikes.NuclearStrikes(); }
    // Its record of the run: the counts above, totals and one entry per stage.
    nlohmann::json Summary() const;

    // Reference pixels of the joystick's drag: where the finger goes down and how far it drags.
    static constexpr float kDragLength = 220.0f;

private:
    enum class GoalKind { None, Walk, Stand, Touch };
    struct Goal {
        GoalKind kind = GoalKind::None;
        glm::vec3 pos{0.0f};
        float reach = 0.5f;        // within this (ground distance) the goal is reached
        std::string activity = "wait";
        platform::Ref<platform::SceneObject> object;  // what it is going for, when it is a thing
    };
    struct Avoid {
        glm::vec3 pos;
        double until;
    };
    struct Step {
        enum class Type { Down, Move, Up } type;
        glm::vec2 window;
    };

    // ---- what is on the screen
    bool PanelOpen(int id) const;
    platform::SceneObject* OpenPopup() const;
    platform::SceneObject* PopupCloseButton(platform::SceneObject& panel) const;
    std::vector<glm::vec3> LivingEnemies() const;
    bool WinPointOpen(glm::vec3& pos) const;
    int SoldiersAt(bool attacking) const;
    int Carried(int type) const;

    // ---- deciding
    struct Offer;
    std::vector<Offer> Offers() const;
    void Decide(double now);
    bool ChooseGold(glm::vec3 from, const std::vector<glm::vec3>& enemies, float safeDistance, float maxDistance,
                    Goal& out) const;
    bool ChooseZone(glm::vec3 from, Goal& out) const;
    bool ChooseRide(Goal& out) const;
    // Whether the stage is one to spend ad gold or a video on a strike: he has died in it, or
    // the enemy standing outnumbers his army.
    bool Hard(int enemies, int soldiers);
    bool ChooseExchange(glm::vec3 from, Goal& out) const;
    bool Avoided(glm::vec3 pos, double now) const;
    void Track(double now, glm::vec3 at);

    // ---- the finger
    void Steer(platform::PlatformInput& input, glm::vec3 at);
    void Fly(platform::PlatformInput& input);
    // Once a frame: what it keeps in its record (strikes, gold, purchases, mounting up).
    void Observe(double now);
    void Lift(platform::PlatformInput& input);
    void Tap(const platform::SceneObject& element);
    bool Anchor(glm::vec2& spot) const;
    bool CentreOf(const platform::SceneObject& element, glm::vec2& reference) const;

    platform::Platform& p;
    std::deque<Step> steps;  // one a frame, ahead of anything else
    bool held = false;
    glm::vec2 anchor{0.0f};   // reference pixels where the joystick finger went down
    double pressedAt = 0;     // when it went down
    double busyUntil = 0;     // after a tap, the game's time to react
    double nextDecision = 0;
    Goal goal;
    // progress towards the current walk goal, to give up on one that cannot be reached
    double trackSince = 0;
    float trackBest = 1e9f;
    glm::vec3 trackPos{1e9f};
    bool trackStanding = false;
    std::vector<Avoid> avoid;
    // the army at home, to tell when production has stopped
    int lastHome = -1;
    double homeSince = 0;
    double idleSince = -1;    // since when there is nothing to buy or pick up
    double attackTappedAt = -100;
    // steering that moves the commander nowhere (pressed against a counter or a wall corner)
    glm::vec3 stallPos{1e9f};
    double stallSince = 0;
    double detourUntil = -1;
    glm::vec2 detourDir{0.0f};
    int detourSide = 1;
    std::string activity = "watch";
    int restarts = 0;
    int attacks = 0;
    int rides = 0;
    bool wasRiding = false;
    double lastObserved = -1;
    AutoPlayerStrikes strikes;
    AutoPlayerLog log;
};
