/*
 * Drives the rating prompt from the level rule that opens it to the thanks page or the store. A
 * test boots a world at a chosen level with Start, then OpenHud lets the HUD decide whether to
 * ask; taps or direct handler calls follow from there. Outcomes are read from the panel objects,
 * the saved UserData flags, the recorded analytics calls and the URLs caught in opened. The rule's
 * settings are StaticData globals that outlive a world, so TearDown puts them back.
 */
#include <string>
#include <vector>

#include "PanelWorld.h"
#include "data/StaticData.h"
#include "data/UserData.h"
#include "platform/services/RecordingAnalytics.h"
#include "ui/UI_Rate.h"
#include "ui/UI_Rate_Star_Item.h"

namespace {

// A null from GetUi counts as not showing, and a panel under an inactive parent does too, so
// callers need no separate existence check.
bool Showing(UIID id) {
    platform::SceneObject* obj = UIManager::GetUi(id);
    return obj && obj->ActiveInHierarchy();
}

// The real panel templates without the game. The store opener records instead of launching.
class RateTest : public PanelWorld {
protected:
    void TearDown() override {
        StaticData::isOpenRate = 1;
        StaticData::firstRateLevel = 1;
        StaticData::rateLevelInterval = 1;
        PanelWorld::TearDown();
    }

    // Boot must come first: it replaces the platform and its prefs, so the URL opener and the
    // recent level have to be set on the new one. It can be called repeatedly within a test to
    // give each table row an empty save.
    void Start(int level) {
        Boot();
        p->App().SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // Shutdown does not know about this list, so URLs from an earlier row would otherwise leak
        // into the next one.
        opened.clear();
        MakePanelRoot()->SetEnabled(false);  // no start-up loading: each test opens what it needs
        UserData::SetRecentLevel(level);
    }
    // Opening the HUD runs its rate rule.
    void OpenHud() {
        UIManager::OpenUI(UIID::UI_Main, UIID::UI_None);
        Frames(2);
    }
    UI_Rate* Rate() { return UIManager::GetPanel<UI_Rate>(UIID::UI_Rate); }
    platform::SceneObject* Star(int i) { return Rate()->m_Start_List_Tra->Child(i); }
    // Returns the zero-based indexes of stars whose second child, the lit image, is active. Rate()
    // is dereferenced directly, so the prompt must have been opened first.
    std::vector<int> LitStars() {
        std::vector<int> lit;
        for (int i = 0; i < Rate()->m_Start_List_Tra->ChildCount(); ++i)
            if (Star(i)->Child(1)->ActiveInHierarchy()) lit.push_back(i);
        return lit;
    }
    // Keeps the values of the OnClick_Rate events in the order they were sent. The list grows for
    // the life of the world, so later checks in a test see earlier clicks as well.
    std::vector<std::string> RateEvents() {
        std::vector<std::string> out;
        auto* rec = dynamic_cast<platform::RecordingAnalytics*>(&p->Analytics());
        if (rec)
            for (const platform::AnalyticsCall& c : rec->CallsOf(platform::AnalyticsCallKind::LogString))
                if (c.name == "OnClick_Rate" && c.param == "Rate") out.push_back(c.value);
        return out;
    }

    std::vector<std::string> opened;
};

TEST_F(RateTest, TheHudOpensThePromptAtTheLevelsOfItsRule) {
    struct Case {
        const char* name;
        int level, first, interval;
        bool rated, shownHere, enabled;
        bool opens;
    };
    // The first prompt comes at level first + 1. With first 1 and interval 2, level 4 is 2 past
    // level 2 and opens, while level 5 is 3 past it and does not. Interval 0 leaves just level
    // first + 1.
    const Case cases[] = {
        {"level 1 is before the first prompt", 1, 1, 1, false, false, true, false},
        {"the level after the first", 2, 1, 1, false, false, true, true},
        {"every level after that", 3, 1, 1, false, false, true, true},
        {"a rated player is never asked", 2, 1, 1, true, false, true, false},
        {"already asked at this level", 2, 1, 1, false, true, true, false},
        {"the prompt switched off", 2, 1, 1, false, false, false, false},
        {"interval 0: only the first time", 2, 1, 0, false, false, true, true},
        {"interval 0: not later", 3, 1, 0, false, false, true, false},
        {"interval 2: on the beat", 4, 1, 2, false, false, true, true},
        {"interval 2: off the beat", 5, 1, 2, false, false, true, false},
        {"later first level", 3, 3, 1, false, false, true, false},
        {"later first level, the level after it", 4, 3, 1, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.level);
        // The settings and saved flags must be in place before OpenHud, because the rule is
        // evaluated when the HUD opens.
        StaticData::firstRateLevel = c.first;
        StaticData::rateLevelInterval = c.interval;
        StaticData::isOpenRate = c.enabled ? 1 : 0;
        if (c.rated) UserData::SetIsRate(1);
        if (c.shownHere) UserData::SetIsOpenRate(c.level, 1);
        OpenHud();
        EXPECT_EQ(Showing(UIID::UI_Rate), c.opens);
        if (c.opens) {
            // IsOpenRate turns false once the level has been asked, so false here means that
            // opening the prompt saved its mark.
            EXPECT_FALSE(UserData::IsOpenRate(c.level)) << "the level is marked as asked";
            EXPECT_GT(UIManager::GetUi(UIID::UI_Rate)->SiblingIndex(),
                      UIManager::GetUi(UIID::UI_Top)->SiblingIndex())
                << "the prompt is drawn over the HUD's top bar, which opens after it";
        }
    }
}

// Runs in one world without rebooting, because the mark saved for level 2 has to survive until the
// second OpenHud.
TEST_F(RateTest, ClosingWithoutRatingAsksAgainOnlyAtTheNextLevel) {
    Start(2);
    OpenHud();
    ASSERT_TRUE(Showing(UIID::UI_Rate));
    EXPECT_FALSE(Rate()->m_Confirm_Btn_Obj->ActiveInHierarchy()) << "no confirm before a star";
    EXPECT_TRUE(LitStars().empty());
    Tap(*Rate()->m_Close_Btn_Obj_1);
    EXPECT_FALSE(Showing(UIID::UI_Rate));
    EXPECT_FALSE(UserData::IsRate());
    EXPECT_TRUE(RateEvents().empty());

    OpenHud();
    EXPECT_FALSE(Showing(UIID::UI_Rate)) << "once per level";
    UserData::SetRecentLevel(3);
    OpenHud();
    EXPECT_TRUE(Showing(UIID::UI_Rate));
    EXPECT_TRUE(Rate()->m_Panel_Obj_1->ActiveInHierarchy());
}

// Star indexes start at 0, so the store begins at index 3, the fourth star. Confirm reports Rate_
// plus the index, and a trip to the store adds a plain Rate after it. In the last row taps 3 then
// 0 send just Rate_0: changing the choice reports nothing and dims the stars above it.
TEST_F(RateTest, ConfirmingARatingSendsLowRatingsToThanksAndHighOnesToTheStore) {
    struct Case {
        const char* name;
        std::vector<int> taps;  // stars tapped, in order
        bool toStore;
        std::vector<std::string> events;
        std::vector<int> lit;
    };
    const Case cases[] = {
        {"one star", {0}, false, {"Rate_0"}, {0}},
        {"three stars", {2}, false, {"Rate_2"}, {0, 1, 2}},
        {"four stars", {3}, true, {"Rate_3", "Rate"}, {0, 1, 2, 3}},
        {"five stars", {4}, true, {"Rate_4", "Rate"}, {0, 1, 2, 3, 4}},
        {"four, then changed to one", {3, 0}, false, {"Rate_0"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(2);
        OpenHud();
        ASSERT_TRUE(Showing(UIID::UI_Rate));
        for (int star : c.taps) Tap(*Star(star));
        EXPECT_EQ(LitStars(), c.lit);
        ASSERT_TRUE(Rate()->m_Confirm_Btn_Obj->ActiveInHierarchy()) << "a chosen star offers the confirm";
        Tap(*Rate()->m_Confirm_Btn_Obj);

        EXPECT_EQ(RateEvents(), c.events);
        EXPECT_TRUE(UserData::IsRate()) << "either branch ends the prompts";
        if (c.toStore) {
            // Comparing with a one-element list checks both the address and that the store was
            // opened exactly once.
            EXPECT_EQ(opened, std::vector<std::string>{StaticData::rateUrl});
            EXPECT_FALSE(Showing(UIID::UI_Rate));
            EXPECT_EQ(UIManager::GetCurUIID(), UIID::UI_Main);
            continue;
        }
        EXPECT_TRUE(opened.empty()) << "a low rating never goes to the store";
        ASSERT_TRUE(Showing(UIID::UI_Rate)) << "the thanks page stays up";
        EXPECT_FALSE(Rate()->m_Panel_Obj_1->ActiveInHierarchy());
        EXPECT_TRUE(Rate()->m_Panel_Obj_2->ActiveInHierarchy());
        Tap(*Rate()->m_Close_Btn_Obj_2);
        EXPECT_FALSE(Showing(UIID::UI_Rate));
        // An unrated player is asked again at level 3, as the closing test shows, so here the
        // saved rating is what keeps the prompt away.
        UserData::SetRecentLevel(3);
        OpenHud();
        EXPECT_FALSE(Showing(UIID::UI_Rate)) << "a rated player is not asked again";
    }
}

// Calls the handlers directly because the confirm button is hidden until a star is chosen, so a
// tap could not reach this path.
TEST_F(RateTest, ControlsWithoutAStarOrAfterRatingDoNotReachTheStoreTwice) {
    Start(2);
    OpenHud();
    ASSERT_TRUE(Showing(UIID::UI_Rate));
    // A confirm bound to a control before any star: reported as such, taken as the editor's star.
    Rate()->OnClick_Confirm_Btn();
    EXPECT_EQ(RateEvents(), std::vector<std::string>{"NoClickStar"});
    // This flag sets up the second half: the evaluate click below comes from a player who already
    // counts as rated.
    EXPECT_TRUE(UserData::IsRate());
    EXPECT_TRUE(Rate()->m_Panel_Obj_2->ActiveInHierarchy()) << "the editor's star is one star";
    EXPECT_TRUE(opened.empty());

    // Going to the store once rated reports the click but opens nothing.
    Rate()->OnClick_Evaluate_Btn();
    EXPECT_EQ(RateEvents(), (std::vector<std::string>{"NoClickStar", "Rate"}));
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(Showing(UIID::UI_Rate));
}

}  // namespace
