/*
 * Keeps earned and spent totals per gold kind in the platform's preferences, and compares with
 * what UserData has saved. Earn and Spend ignore kinds other than 1 and 2 and zero amounts.
 */
#include "data/GoldLedger.h"

#include <limits>

#include "data/UserData.h"
#include "platform/core/Platform.h"

namespace {

platform::PlatformPrefs& Store() { return platform::Platform::Current().Prefs(); }

bool Carried(int type) { return type == 1 || type == 2; }

void AddTo(const std::string& key, int num) {
    // Added in 64 bits so the sum cannot overflow, then held at the int maximum: 2147483600 + 100
    // is stored as 2147483647.
    const long long sum = static_cast<long long>(Store().GetInt(key)) + num;
    Store().SetInt(key, sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                              : static_cast<int>(sum));
}

}  // namespace

std::string GoldLedger::EarnedKey(int type) { return "GoldEarned_" + std::to_string(type); }
std::string GoldLedger::SpentKey(int type) { return "GoldSpent_" + std::to_string(type); }

void GoldLedger::Earn(int type, int num) {
    if (Carried(type) && num != 0) AddTo(EarnedKey(type), num);
}

void GoldLedger::Spend(int type, int num) {
    if (Carried(type) && num != 0) AddTo(SpentKey(type), num);
}

int GoldLedger::Earned(int type) { return Store().GetInt(EarnedKey(type)); }
int GoldLedger::Spent(int type) { return Store().GetInt(SpentKey(type)); }

int GoldLedger::Held(int type) {
    // Each saved ground position counts as one unit.
    return UserData::GetGold(type) + static_cast<int>(UserData::GetFallGoldPosList(type).size());
}

void GoldLedger::Adopt() {
    // Opened before the writes so both totals land in one batch.
    Move move;
    for (int type = 1; type <= 2; ++type) {
        // Either key shows the kind is already tracked; starting again would wipe its history.
        // Otherwise 5 carried and 3 dropped start as earned 8, spent 0.
        if (Store().HasKey(EarnedKey(type)) || Store().HasKey(SpentKey(type))) continue;
        const int held = Held(type);
        if (held == 0) continue;  // a fresh save needs no key: both totals read 0
        Store().SetInt(EarnedKey(type), held);
        Store().SetInt(SpentKey(type), 0);
    }
}

GoldLedger::Move::Move() : batch(Store()) {}
