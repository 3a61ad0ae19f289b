/*
 * Tests the camera show, in which the rig travels to a point, stays there and goes back to the
 * commander. The tests follow it through moveState, where 1 is the stay and 2 the way back, and
 * through isMove, which is true until the show ends. Further requests wait in movePosList, and the
 * game is paused meanwhile if it was in play. StartLevel supplies the commander; without it the
 * rig has nowhere to return to.
 */
#include <glm/geometric.hpp>

#include "game/FlowWorld.h"

class CameraShow : public FlowWorld {
protected:
    // Runs until the show ends; the positions the rig stayed at (stays longer than a frame).
    std::vector<glm::vec3> RunShow(double maxSeconds = 30) {
        std::vector<glm::vec3> stays;
        // The limit turns seconds into frames at 60 per second, 1800 by default, so a show that
        // never ends can't hang the test.
        for (int i = 0; i < static_cast<int>(maxSeconds * 60) && camera->isMove; ++i) {
            const int before = camera->moveState;
            Frames(1);
            // Records the change into state 1, so a stay of many frames gives one position. A stay
            // that starts and ends within one frame is not seen.
            if (before != 1 && camera->moveState == 1) stays.push_back(camera->Object().Position());
        }
        return stays;
    }
    glm::vec3 Rig() { return camera->Object().Position(); }
    // The rig counts as arrived within 0.1 of a point.
    static bool Near(const std::vector<glm::vec3>& got, const std::vector<glm::vec3>& want) {
        // The number of stops must match too, so an extra or a missing stop fails even if the
        // others are right.
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (glm::distance(got[i], want[i]) >= 0.1f) return false;
        return true;
    }
    static bool Near(glm::vec3 got, glm::vec3 want) { return glm::distance(got, want) < 0.1f; }
};

TEST_F(CameraShow, StartPlacesTheRigAndItsCamera) {
    EXPECT_EQ(Rig(), glm::vec3(0));
    EXPECT_EQ(camera->m_Camera_Obj->LocalPosition(), glm::vec3(0, 14, -11));
    EXPECT_NEAR(camera->m_Camera_Obj->LocalEulerAngles().x, 52, 1e-3);
}

TEST_F(CameraShow, ASecondShowWhileStayingIsVisitedThenTheRigReturnsOnce) {
    StartLevel(1);
    const glm::vec3 home = gm->m_Player_Obj->Position();
    camera->SetMoveFirstUnlock({10, 0, 0}, 1, MM_CameraMove::kDefaultSpeed);
    // Waits for the first stay, so the second request arrives while the rig stands at (10, 0, 0).
    ASSERT_TRUE(RunUntil([&] { return camera->moveState == 1; }, 5));
    camera->SetMoveFirstUnlock({0, 0, 10}, 0.5f, MM_CameraMove::kDefaultSpeed);
    EXPECT_EQ(camera->endPos, glm::vec3(10, 0, 0));  // the current target does not change
    camera->SetMovePos({50, 0, 50});                 // ignored while showing
    int returns = 0;
    std::vector<glm::vec3> stays;
    // The first stay began before this loop, so the one new arrival expected here is the second
    // point.
    while (camera->isMove) {
        const int before = camera->moveState;
        Frames(1);
        if (before != 1 && camera->moveState == 1) stays.push_back(Rig());
        if (before != 2 && camera->moveState == 2) ++returns;
        // The frame that ends the show also puts the game back into play, so the pause is required
        // only while isMove is still true.
        EXPECT_TRUE(!camera->isMove || gm->gameState == GameState::Pause);
    }
    EXPECT_TRUE(Near(stays, {{0, 0, 10}}));
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(Near(Rig(), home));
    EXPECT_EQ(gm->gameState, GameState::Playing);
    EXPECT_TRUE(camera->movePosList.empty());
    // The second request's stay of 0.5 has replaced the first one's 1.
    EXPECT_FLOAT_EQ(camera->stayTime, 0.5f);
}

TEST_F(CameraShow, AShowAskedForOnTheWayBackEndsOnArrivalAndLeavesNothingQueued) {
    StartLevel(1);
    camera->SetMoveFirstUnlock({10, 0, 0}, 0.2f, MM_CameraMove::kDefaultSpeed);
    ASSERT_TRUE(RunUntil([&] { return camera->moveState == 2; }, 10));
    camera->SetMoveFirstUnlock({-10, 0, 0}, 1, MM_CameraMove::kDefaultSpeed);
    const std::vector<glm::vec3> stays = RunShow();
    // The rig turns towards the new point but does not stay there: it ends on arrival, so no stay
    // is recorded and the rig is left at (-10, 0, 0) instead of at the commander.
    EXPECT_TRUE(stays.empty());
    EXPECT_TRUE(Near(Rig(), {-10, 0, 0}));
    EXPECT_TRUE(camera->movePosList.empty());
    EXPECT_EQ(gm->gameState, GameState::Playing);

    // The next show goes to its own point, not to the one shown early.
    camera->SetMoveFirstUnlock({0, 0, 20}, 0.2f, MM_CameraMove::kDefaultSpeed);
    // A point left in the queue would be taken first, and endPos would be (-10, 0, 0).
    EXPECT_EQ(camera->endPos, glm::vec3(0, 0, 20));
    EXPECT_TRUE(Near(RunShow(), {{0, 0, 20}}));
}

TEST_F(CameraShow, TheSpeedMarkerMeansTheConfiguredSpeed) {
    struct Case {
        float asked;
        float expected;
    };
    for (const Case& c : {Case{MM_CameraMove::kDefaultSpeed, 10}, Case{60, 60}}) {
        SCOPED_TRACE(c.asked);
        // Each case starts from a new world with the rig at 0, so its x after one frame is the
        // distance covered.
        Boot();
        camera->SetMoveFirstUnlock({100, 0, 0}, 1, c.asked);
        Frames(1);
        // One frame is 1/60 s, so speed 10 gives about 0.167 and speed 60 gives 1. The target is
        // 100 away, too far to be reached in that frame.
        EXPECT_NEAR(Rig().x, c.expected / 60.0f, 1e-3);
    }
}

TEST_F(CameraShow, WithoutACommanderTheShowEndsAfterTheStayWhereItIs) {
    // No level has been started, so there is no commander and the rig stays at the point it
    // showed.
    camera->SetMoveFirstUnlock({6, 0, 0}, 0.5f, 60);
    EXPECT_TRUE(Near(RunShow(), {{6, 0, 0}}));
    EXPECT_TRUE(Near(Rig(), {6, 0, 0}));
    // With the show over, SetMovePos places the rig at once; during a show the same call has no
    // effect.
    camera->SetMovePos({1, 0, 1});
    EXPECT_EQ(Rig(), glm::vec3(1, 0, 1));
}

// A show during the win or the fail sequence must not put the game back into play.
TEST_F(CameraShow, EndingAShowReturnsToPlayOnlyFromThePause) {
    StartLevel(1);
    // Set before the request, so the show starts outside play and must neither pause the game nor
    // resume it.
    gm->gameState = GameState::Result;
    camera->SetMoveFirstUnlock({5, 0, 0}, 0.2f, 60);
    EXPECT_EQ(gm->gameState, GameState::Result);
    RunShow();
    EXPECT_EQ(gm->gameState, GameState::Result);
}

TEST_F(CameraShow, AShowStopsTheCommander) {
    StartLevel(1);
    MM_Player* player = gm->m_Player_Obj->Get<MM_Player>();
    // Set by hand to stand for a commander on the move; the request itself must clear it, before
    // any frame has run.
    player->isMove = true;
    camera->SetMoveFirstUnlock({5, 0, 0}, 0.2f, 60);
    EXPECT_FALSE(player->isMove);
}
