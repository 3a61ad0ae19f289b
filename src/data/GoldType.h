#pragma once
#include <string>

// The gold kinds. 1 and 2 are carried as pieces; ADsGold is only a saved balance.
enum class GoldType : int { None = 0, Gold_1 = 1, Gold_2 = 2, ADsGold = 3 };

// The value's name as save keys spell it ("Gold_" + name); a value outside the
// enumeration is written as its number, so such a key stays distinct and readable.
inline std::string GoldTypeName(GoldType type) {
    switch (type) {
        case GoldType::None:
            return "None";
        case GoldType::Gold_1:
            return "Gold_1";
        case GoldType::Gold_2:
            return "Gold_2";
        case GoldType::ADsGold:
            return "ADsGold";
    }
    return std::to_string(static_cast<int>(type));
}
