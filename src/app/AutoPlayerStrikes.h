#pragma once
#include <glm/glm.hpp>

namespace platform {
class SceneObject;
}  // namespace platform

// The built-in player's use of the two strikes, read off the HUD as a person reads it: the
// gunship and nuclear buttons show when a strike is there, their look tells a free use from an
// offer paid with ad gold or a video. While the gunship is in the air the joystick steers it,
// so in flight mode this also says where to drag: over the enemy group nearest to the ship,
// letting go once it hovers close enough to open fire.
class AutoPlayerStrikes {
public:
    // The strike button worth tapping now, or nothing. A free use is taken in any fight; an
    // offer (ad gold or a video) only when the stage is `hard`.
    // A button that was tapped is left alone for a while: a use that did not start (a gunship
    // with nothing to fly) must not hold the player at the button for the rest of the fight.
    platform::SceneObject* ButtonToTap(bool hard, double now);

    // The HUD steers the gunship (from take-off to the moment it hands the stick back).
    static bool Flying();
    // In flight: where the ship is and where to fly it. False when the finger should be up:
    // the ship is taking off, firing, flying home, or already over its target.
    bool FlightGoal(glm::vec3& ship, glm::vec3& target) const;

    // Watches the strikes for the uses that started since the last call (from the HUD, the
    // pad, the launch area or an offer), for the player's record.
    void Observe();
    int GunshipSorties() const { return gunshipSorties; }
    int NuclearStrikes() const { return nuclearStrikes; }

    // Within this ground distance of the group the ship hovers: it opens fire within 3.
    static constexpr float kHoverDistance = 1.5f;

private:
    static constexpr double kRetapSeconds = 10;
    double tappedAt[2] = {-1e9, -1e9};
    bool wasFlying = false;
    bool wasFiring = false;
    int gunshipSorties = 0;
    int nuclearStrikes = 0;
};
