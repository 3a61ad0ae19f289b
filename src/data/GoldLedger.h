#pragma once
#include <string>

#include "platform/services/PrefsBatch.h"

// Running totals that let a save be audited. For each carried kind (1 and 2): every unit that
// came into the player's reach ("GoldEarned_<n>": dropped by a unit, handed over by a pile,
// the exchange or the shop) and every unit that left it ("GoldSpent_<n>": paid out of the
// stack into a zone, a station or the exchange, or left behind when a level ends). What he can
// still collect is what he carries ("Gold_<n>") plus what lies on the ground
// ("FallGoldPos_<n>"), so earned - spent == carried + dropped. Each total moves in the same
// store batch as the gold it accounts for (Move), so a killed process leaves them in step.
class GoldLedger {
public:
    static std::string EarnedKey(int type);
    static std::string SpentKey(int type);
    static void Earn(int type, int num);
    static void Spend(int type, int num);
    static int Earned(int type);
    static int Spent(int type);
    // Carried plus dropped, as saved.
    static int Held(int type);
    // A save from before the totals existed starts them at what it holds now. Idempotent.
    static void Adopt();

    // One gold move saved as one batch: declare it before the first write of the move.
    class Move {
    public:
        Move();
        Move(const Move&) = delete;
        Move& operator=(const Move&) = delete;

    private:
        platform::PrefsBatch batch;
    };
};
