#include "support/GameWorld.h"

// The fixture boots the real start scene and carries the save over a restart.
class GameWorldBoot : public GameWorld {};

TEST_F(GameWorldBoot, RestartKeepsTheSaveAndWipeDropsIt) {
    Seconds(1);
    EXPECT_GT(GameTime(), 0.9);
    Prefs().SetInt("fixtureProbe", 7);
    Restart();
    EXPECT_EQ(Prefs().GetInt("fixtureProbe", 0), 7);
    EXPECT_LT(GameTime(), 0.1);
    Restart(false);
    EXPECT_FALSE(Prefs().HasKey("fixtureProbe"));
}
