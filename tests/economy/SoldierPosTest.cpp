/*
 * Builds small bases through the barracks world and checks which standing positions a manager
 * lists, in what order, and how its cursor moves over them. Levels and paid progress go into the
 * save first, then the manager with its tiers is built, and Enable() initialises it, so the
 * starting list reflects what the save held at that moment. Later payments go through a position's
 * own zone and extend the list while the base is running. The remaining tests cover the tier text
 * itself: parsing it, rejecting it in the content check, and coping with a number that has no
 * child.
 */
#include <algorithm>

#include "economy/BarracksWorld.h"
#include "platform/core/PlatformResources.h"

class SoldierPos : public BarracksWorld {
protected:
    // Shares its name with the case field and with a bool inside the loop below; the call after
    // that loop reaches this helper because the bool is out of scope by then.
    static bool offered(const std::vector<int>& list, int i) {
        return std::find(list.begin(), list.end(), i) != list.end();
    }
};

TEST_F(SoldierPos, TiersAreOfferedInOrderUpToTheHighestOneWhoseThresholdsHold) {
    struct Case {
        const char* name;
        int recentLevel, playerLevel;
        std::vector<int> offered;  // posList, in order
    };
    // Tier 1 needs campaign level 3, tier 2 commander level 2 (and nothing of the campaign).
    const Case cases[] = {
        {"only tier 0", 1, 1, {0, 1}},
        {"tier 1", 3, 1, {0, 1, 2}},
        {"tier 2 without tier 1's thresholds still offers tier 1", 1, 2, {0, 1, 2, 4, 3}},
        {"everything", 5, 3, {0, 1, 2, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case boots afresh, so positions and levels from the previous case cannot leak into
        // this one.
        NewBaseAt(c.recentLevel, c.playerLevel);
        // Each tier reads campaign level, commander level, positions. At levels 1 and 2, tier 1
        // fails its own campaign threshold of 3, but tier 2 holds and brings it along: 0/1, then
        // 2, then 4/3, giving 0, 1, 2, 4, 3. Child 5 is in no tier, so it must stay hidden in
        // every case.
        MM_SoldierPos_Manager* m =
            AddManager(0, {{}, {}, {}, {}, {}, {}}, {{0, 1, "0/1"}, {3, 1, "2"}, {0, 2, "4/3"}});
        Enable();
        EXPECT_TRUE(m->IsStart());
        EXPECT_EQ(PosIDs(m), c.offered);
        for (int i = 0; i < 6; ++i) {
            const bool offered = std::find(c.offered.begin(), c.offered.end(), i) != c.offered.end();
            EXPECT_EQ(m->Object().Child(i)->ActiveSelf(), offered) << "position " << i;
        }
        // A position gets its name, the manager's name plus its child number, only once it is
        // offered; until then it stays empty.
        EXPECT_EQ(m->Object().Child(4)->Get<MM_SoldierPosItem>()->itemName,
                  offered(c.offered, 4) ? "SoldierPos_Manager_1_4" : "");
    }
}

TEST_F(SoldierPos, BoughtPositionsJoinTheListInTheOrderTheyArePaid) {
    // Must be written before Enable(), which reads it. The 10 equals the default price, so
    // position 3 counts as fully paid.
    UserData::SetUnlockProgress("SoldierPos_Manager_1_3", 10);  // paid on an earlier visit
    NewBase();
    MM_SoldierPos_Manager* m = AddManager(0, {{}, {false}, {false}, {false}}, {{0, 0, "0/1/2/3"}});
    Enable();
    // Free and already-paid positions at once, in tier order; the others wait for gold.
    EXPECT_EQ(PosIDs(m), (std::vector<int>{0, 3}));
    // Looks items up by child number, which differs from their index in posList once positions are
    // bought out of order.
    auto item = [&](int i) { return m->Object().Child(i)->Get<MM_SoldierPosItem>(); };
    EXPECT_TRUE(Shown(item(1)->m_NoUnlock_Obj));
    EXPECT_FALSE(Shown(item(1)->m_Unlock_Obj));
    EXPECT_TRUE(item(1)->subGoldCollider->Object().ActiveSelf());
    // The zone's name is also its save key, so it has to match the key form used for position 3
    // above.
    EXPECT_EQ(item(2)->subGoldCollider->updateName, "SoldierPos_Manager_1_2");
    EXPECT_FALSE(item(3)->subGoldCollider->Object().ActiveSelf());

    // Paying 2 before 1 shows that purchases are appended as they happen, not sorted into tier
    // order.
    Pay(item(2)->subGoldCollider.Get());
    Pay(item(1)->subGoldCollider.Get());
    EXPECT_EQ(PosIDs(m), (std::vector<int>{0, 3, 2, 1}));
    EXPECT_TRUE(Shown(item(1)->m_Unlock_Obj));
    EXPECT_FALSE(Shown(item(1)->m_NoUnlock_Obj));
    EXPECT_FALSE(item(1)->subGoldCollider->Object().ActiveSelf());
    // A paid zone calls again whenever it is entered: the position is listed once.
    item(1)->subGoldCollider->OnShowCurProgress();
    EXPECT_EQ(PosIDs(m), (std::vector<int>{0, 3, 2, 1}));

    // The base re-evaluated in mid level (soldiers may stand in slots 0..3): the order holds,
    // so no later slot is given a position someone already stands on.
    m->OnInit();
    EXPECT_EQ(PosIDs(m), (std::vector<int>{0, 3, 2, 1}));
    // A new visit to the base lists everything bought in tier order.
    Restart();
    NewBase();
    // The manager is taken again from the new base. All three paid positions are now known from
    // the save at initialisation, so the purchase order 3, 2, 1 no longer matters.
    m = AddManager(0, {{}, {false}, {false}, {false}}, {{0, 0, "0/1/2/3"}});
    Enable();
    EXPECT_EQ(PosIDs(m), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(SoldierPos, TheCursorWalksTheBoughtPositionsAndResetsOnlyWhenAllowed) {
    NewBase();
    MM_SoldierPos_Manager* m = AddManager(0, {{}, {}}, {{0, 0, "0/1"}});
    Enable();
    EXPECT_EQ(m->GetCurItemPos(), m->Object().Child(0)->Position());
    m->OnAddPosID();
    EXPECT_EQ(m->GetCurItemPos(), m->Object().Child(1)->Position());
    EXPECT_TRUE(m->IsHasItemPos());
    m->OnAddPosID();
    EXPECT_FALSE(m->IsHasItemPos());
    // Past the end the result is the zero vector, which is also where child 0 of manager 0 stands,
    // so only IsHasItemPos() tells the two apart.
    EXPECT_EQ(m->GetCurItemPos(), glm::vec3(0.0f));
    // While isGoAttack is false a reset is ignored and the cursor stays at 2, one past the last of
    // the two positions.
    m->isGoAttack = false;
    m->OnResetPosID();
    EXPECT_EQ(m->GetCurPosID(), 2);
    m->isGoAttack = true;
    m->OnResetPosID();
    EXPECT_EQ(m->GetCurPosID(), 0);
}

TEST_F(SoldierPos, TierStringsParseAsChildNumbers) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> numbers;
    };
    // Only digits separated by single slashes pass. Empty parts, signs, spaces, letters and other
    // separators fail, and so does 99999999999, which does not fit a 32-bit int.
    const Case cases[] = {
        {"0/1/2", true, {0, 1, 2}}, {"7", true, {7}},  {"3/0", true, {3, 0}},      {"", false, {}},
        {"0//1", false, {}},        {"0/", false, {}}, {"-1", false, {}},          {"1x", false, {}},
        {"0,1", false, {}},         {" 1", false, {}}, {"99999999999", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> numbers;
        std::string error;
        EXPECT_EQ(ParseSoldierPosTier(c.text, numbers, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(numbers, c.numbers);
        } else {
            // A failed parse must quote the offending text in its message; the contents of numbers
            // are not checked in that case.
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
}

TEST_F(SoldierPos, AMalformedTierStopsTheContentCheckNamingFileAndPlace) {
    Write("Scenes/BadTier.json", R"([
  {"name": "Base", "children": [
    {"name": "Manager", "components": [{"type": "MM_SoldierPos_Manager",
        "unlockGameLevelList": [0, 1], "unlockPlayerLevelList": [0, 1], "unlockPosTraList": ["0/1", "2;3"]}]}]}
])");
    std::string error;
    EXPECT_FALSE(p->Resources().ValidateAll(error));
    EXPECT_NE(error.find("Scenes/BadTier"), std::string::npos) << error;
    // The path counts from zero: first root, its first child, that child's first component, second
    // tier string.
    EXPECT_NE(error.find("/0/children/0/components/0/unlockPosTraList/1"), std::string::npos) << error;
    EXPECT_NE(error.find("\"2;3\""), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;

    // The same manager with good tiers loads.
    Write("Scenes/BadTier.json", R"([
  {"name": "Base", "children": [
    {"name": "Manager", "components": [{"type": "MM_SoldierPos_Manager",
        "unlockGameLevelList": [0, 1], "unlockPlayerLevelList": [0, 1], "unlockPosTraList": ["0/1", "2/3"]}]}]}
])");
    // Only the separator in the second tier changed, so the earlier failure came from that string
    // and not from the rest of the scene.
    EXPECT_TRUE(p->Resources().ValidateAll(error)) << error;
}

TEST_F(SoldierPos, ATierNamingAMissingPositionOffersTheOthers) {
    NewBase();
    // The text is well formed, so it parses; 5 has no child among the two and is skipped without
    // losing the 1 that follows it.
    MM_SoldierPos_Manager* m = AddManager(0, {{}, {}}, {{0, 0, "0/5/1"}});
    Enable();
    EXPECT_EQ(PosIDs(m), (std::vector<int>{0, 1}));
}
