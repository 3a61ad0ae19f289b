/*
 * Hands a parsed document to a TableReader, which fills the weapon list or the error text.
 */
#include "data/WeaponConfig.h"

#include "data/TableReader.h"

bool WeaponConfig::FromJson(const nlohmann::json& document, const std::string& file, WeaponConfig& out,
                            std::string& error) {
    TableReader reader(file, "WeaponConfig", "weapons", "id");
    return reader.ReadAll(document, out.weapons, error);
}
