/*
 * Fills the unit list from a parsed document: records sit under "soldiers" and are keyed by "id".
 */
#include "data/SoldierConfig.h"

#include "data/TableReader.h"

bool SoldierConfig::FromJson(const nlohmann::json& document, const std::string& file, SoldierConfig& out,
                             std::string& error) {
    TableReader reader(file, "SoldierConfig", "soldiers", "id");
    return reader.ReadAll(document, out.soldiers, error);
}
