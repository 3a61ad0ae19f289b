/*
 * Plays short effects on a real Platform and checks when their objects vanish or switch off. The
 * fixture turns real seconds into 60 Hz frames, while the scene clock's time scale decides how
 * much game time each frame gives the effect. A Ref watches the object, because the raw pointer
 * must not be used once a finished effect has destroyed it.
 */
#include <gtest/gtest.h>

#include "platform/core/Platform.h"
#include "platform/core/Ref.h"
#include "platform/visual/Effect.h"

using namespace platform;

namespace {

class EffectFixture : public ::testing::Test {
protected:
    void RealSeconds(double s) {
        // Adding 0.5 rounds to the nearest frame, so a product just under a whole number loses
        // none: 0.45 s gives 27 frames.
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) p.Frame(1.0 / 60.0);
    }
    Platform p{Platform::Options{}};
};

// An effect plays over its duration of game time, then its object is removed, or only switched
// off when it is pooled; a slowed game (a video playing) makes it last longer in real time.
TEST_F(EffectFixture, EndsAfterItsDurationInScaledTime) {
    struct Case {
        const char* name;
        bool destroyWhenDone;
        float timeScale;
        double lastAliveAt, goneAt;  // real seconds
    };
    const Case cases[] = {
        {"DestroyedAtFullSpeed", true, 1.0f, 0.45, 0.55},
        {"DeactivatedAtFullSpeed", false, 1.0f, 0.45, 0.55},
        {"DestroyedAtHalfSpeed", true, 0.5f, 0.95, 1.05},
        {"DeactivatedAtTenthSpeed", false, 0.1f, 4.9, 5.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.Scene().GetClock().SetTimeScale(c.timeScale);
        SceneObject* o = p.Scene().CreateObject(c.name);
        Effect* effect = o->Add<Effect>();
        effect->duration = 0.5f;
        effect->destroyWhenDone = c.destroyWhenDone;
        Ref<SceneObject> ref(o);
        RealSeconds(c.lastAliveAt);
        ASSERT_TRUE(ref);
        EXPECT_TRUE(o->ActiveSelf()) << "still playing";
        EXPECT_LT(effect->Age(), 1.0f);
        // Age is the played fraction of the duration: 0.45 s of 0.5 s gives 0.9, and 4.9 s at a
        // tenth speed gives 0.98.
        EXPECT_GT(effect->Age(), 0.8f);
        RealSeconds(c.goneAt - c.lastAliveAt);
        if (c.destroyWhenDone) {
            EXPECT_FALSE(ref) << "removed once played";
        } else {
            ASSERT_TRUE(ref) << "a pooled effect is kept";
            EXPECT_FALSE(o->ActiveSelf()) << "but switched off";
            p.Scene().Destroy(o);
        }
    }
}

TEST_F(EffectFixture, APooledEffectPlaysInFullEachTimeItIsSwitchedOnAgain) {
    SceneObject* o = p.Scene().CreateObject("Impact");
    Effect* effect = o->Add<Effect>();
    effect->duration = 0.5f;
    effect->destroyWhenDone = false;
    RealSeconds(0.6);
    ASSERT_FALSE(o->ActiveSelf());
    o->SetActive(true);  // handed out again by the pool
    EXPECT_EQ(effect->Age(), 0.0f) << "starts from the beginning";
    RealSeconds(0.45);
    EXPECT_TRUE(o->ActiveSelf()) << "and gets its whole duration";
    // 27 + 6 frames make 0.55 s since the restart, just past the duration.
    RealSeconds(0.1);
    EXPECT_FALSE(o->ActiveSelf());
}

}  // namespace
