// The save's "/"-joined lists (dropped-gold positions, the soldiers at their posts): a damaged
// save may hold anything, which must read without harm, and what is read must save and read
// back unchanged, or every reload would drift.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/GameTools.h"
#include "data/UserData.h"

namespace {

bool SamePoints(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b) {
    if (a.size() != b.size()) return false;
    // Bit for bit: a float that comes back as its neighbour is a drift too.
    return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)) == 0;
}

// Coordinates are kept to 7 significant digits, so one write may round them that far.
bool WithinSevenDigits(const std::vector<glm::vec3>& read, const std::vector<glm::vec3>& written) {
    if (read.size() != written.size()) return false;
    for (size_t i = 0; i < read.size(); ++i)
        for (int axis = 0; axis < 3; ++axis) {
            const double a = read[i][axis], b = written[i][axis];
            if (std::fabs(a - b) > 6e-7 * std::fabs(a) + 1e-44) return false;
        }
    return true;
}

bool SameSoldiers(const std::vector<SoldierPosData>& a, const std::vector<SoldierPosData>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].itemID != b[i].itemID || a[i].posID != b[i].posID || a[i].soldierID != b[i].soldierID)
            return false;
    return true;
}

}  // namespace

GARRISON_FUZZ_START()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    size_t joined = 0;
    for (std::string_view part : GameTools::Split(text)) joined += part.size() + 1;
    if (joined != text.size() + 1) fuzzsupport::Finding("Split lost or invented bytes", text);

    // The first write rounds; from then on a reload changes nothing.
    const std::vector<glm::vec3> points = UserData::DecodePoints(text);
    const std::string pointsText = UserData::EncodePoints(points);
    const std::vector<glm::vec3> reread = UserData::DecodePoints(pointsText);
    if (!WithinSevenDigits(points, reread))
        fuzzsupport::Finding("a saved point list reads back beyond its 7 digits", text + "\n" + pointsText);
    if (!SamePoints(UserData::DecodePoints(UserData::EncodePoints(reread)), reread))
        fuzzsupport::Finding("a saved point list drifts on every save", text + "\n" + pointsText);

    const std::vector<SoldierPosData> soldiers = UserData::DecodeSoldiers(text);
    const std::string soldiersText = UserData::EncodeSoldiers(soldiers);
    if (!SameSoldiers(UserData::DecodeSoldiers(soldiersText), soldiers))
        fuzzsupport::Finding("a saved soldier list does not read back as written", text + "\n" + soldiersText);
    return 0;
}
