#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SoldierWorld.h"
#include "platform/core/MathUtil.h"

namespace {

constexpr float kSpeed = 4.0f;  // the commander's row in SoldierWorld
constexpr float kWallX = 3.0f;  // the near face of the long wall the cases walk against

class WallSlideTest : public SoldierWorld {
protected:
    // A wall along z whose face towards the commander is the plane x = kWallX.
    void LongWall() { walls.push_back(Wall(glm::vec3(kWallX + 0.5f, 1, 0), glm::vec3(1, 2, 60))); }
    // Clears the field for the next case of a table.
    void Clear(MM_Player* player) {
        Scene().Destroy(&player->Object());
        for (platform::SceneObject* w : walls) Scene().Destroy(w);
        walls.clear();
        Steps(1);
    }
    std::vector<platform::SceneObject*> walls;

    // The commander at `pos` already facing yaw `yaw` (degrees, 0 = +z, 90 = +x), held on a
    // drag the same way, so he walks straight without turning.
    MM_Player* Facing(glm::vec3 pos, float yaw) {
        MM_Player* player = Commander(pos);
        player->Object().SetRotation(platform::EulerToQuat(glm::vec3(0, yaw, 0)));
        return player;
    }
    static glm::vec3 Drag(float yaw) {
        const float r = glm::radians(yaw);
        return glm::vec3(std::sin(r), std::cos(r), 0) * 200.0f;
    }
    // Holds the finger for `seconds`; the greatest x the commander reached on any frame.
    float Hold(MM_Player* p, float yaw, double seconds) {
        p->SetSoldierState(SoldierState::Move, 0);
        float maxX = p->Object().Position().x;
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5); ++i) {
            p->SetMoveDir(Drag(yaw), 1);
            Steps(1);
            maxX = std::max(maxX, p->Object().Position().x);
        }
        return maxX;
    }
};

// Steered at an angle into a wall he keeps the part of his step that runs along it: the
// rate along the wall is speed x cos(angle to the wall), and he never reaches its face.
// Straight into it (90 degrees) he stops.
TEST_F(WallSlideTest, SlidesAlongAWallAtTheShareOfTheStepThatRunsAlongIt) {
    for (const float angle : {30.0f, 45.0f, 60.0f, 90.0f}) {
        SCOPED_TRACE("angle to the wall " + std::to_string(angle));
        LongWall();
        MM_Player* player = Facing(glm::vec3(1.5f, 0, 0), angle);  // yaw = angle to the wall along +z
        float maxX = Hold(player, angle, 1.0);  // reach the wall
        const glm::vec3 start = player->Object().Position();
        EXPECT_GT(start.x, kWallX - 1.0f);  // he did get to the wall
        maxX = std::max(maxX, Hold(player, angle, 1.0));
        const glm::vec3 end = player->Object().Position();
        const float expected = kSpeed * std::cos(glm::radians(angle));
        EXPECT_NEAR(end.z - start.z, expected, 0.05f * kSpeed);
        EXPECT_NEAR(end.x, start.x, 1e-3f);  // pressed against it, not creeping into it
        EXPECT_LT(maxX, kWallX - player->wallDistance * 0.5f);
        EXPECT_NEAR(platform::QuatToEuler(player->Object().Rotation()).y, angle, 1.0f);  // facing kept
        Clear(player);
    }
}

// Walking parallel to a wall close enough that a flank ray skims its face costs nothing.
TEST_F(WallSlideTest, WalkingAlongAWallWithAFlankSkimmingItKeepsTheFullStep) {
    struct Case {
        const char* name;
        float gap;  // centre to wall face
    };
    const std::vector<Case> cases = {{"at the distance a slide leaves him", 0.5f},
                                     {"flank ray just outside the face", 0.45f},
                                     {"flank ray starting inside the wall", 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LongWall();
        // Two counter blocks end to end: the seam between them must not catch him either.
        walls.push_back(Wall(glm::vec3(kWallX + 0.5f, 1, 6.0f), glm::vec3(1, 2, 2)));
        MM_Player* player = Facing(glm::vec3(kWallX - c.gap, 0, 0), 0);
        const float maxX = Hold(player, 0, 1.0);
        const glm::vec3 end = player->Object().Position();
        EXPECT_NEAR(end.z, kSpeed, 0.05f * kSpeed);
        EXPECT_NEAR(end.x, kWallX - c.gap, 1e-3f);
        EXPECT_LE(maxX, kWallX - c.gap + 1e-3f);
        Clear(player);
    }
}

// Into an inside corner the slide itself meets the second wall: he comes to rest in the
// corner, short of both faces, and stays there while the finger is held.
TEST_F(WallSlideTest, StopsInAnInsideCorner) {
    LongWall();
    Wall(glm::vec3(0, 1, 5.5f), glm::vec3(20, 2, 1));  // its face at z = 5
    MM_Player* player = Facing(glm::vec3(0, 0, 0), 45);
    float maxX = Hold(player, 45, 3.0);
    const glm::vec3 rest = player->Object().Position();
    EXPECT_GT(rest.x, kWallX - 1.0f);
    EXPECT_GT(rest.z, 5.0f - 1.0f);
    maxX = std::max(maxX, Hold(player, 45, 1.0));
    const glm::vec3 still = player->Object().Position();
    EXPECT_NEAR(glm::length(still - rest), 0.0f, 1e-3f);
    EXPECT_LT(maxX, kWallX - player->wallDistance * 0.5f);
    EXPECT_LT(still.z, 5.0f - player->wallDistance * 0.5f);
}

// The exchange counter's desk in the second base scene, with the commander at its west end
// steering north-north-east for the start-attack pad: he used to stay pinned there for good.
TEST_F(WallSlideTest, GetsRoundTheExchangeCounterFromItsWestEnd) {
    const glm::vec3 desk(-4, 0.5f, -2.6f), deskSize(2.4f, 1, 1);
    walls.push_back(Wall(desk, deskSize));
    const float yaw = glm::degrees(std::atan2(0.0f - -5.68f, 12.5f - -4.96f));
    MM_Player* player = Facing(glm::vec3(-5.68f, 0, -4.96f), yaw);
    bool inside = false;
    player->SetSoldierState(SoldierState::Move, 0);
    for (int i = 0; i < static_cast<int>(6.0 / kStep); ++i) {
        player->SetMoveDir(Drag(yaw), 1);
        Steps(1);
        const glm::vec3 at = player->Object().Position();
        inside = inside || (std::abs(at.x - desk.x) < deskSize.x / 2 && std::abs(at.z - desk.z) < deskSize.z / 2);
    }
    EXPECT_FALSE(inside);
    EXPECT_GT(player->Object().Position().z, desk.z + deskSize.z / 2);  // past the desk's far side
}

}  // namespace
