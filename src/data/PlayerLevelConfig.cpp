/*
 * Fills the commander level list from a parsed document: records sit under "levelDatas" and are
 * keyed by "level".
 */
#include "data/PlayerLevelConfig.h"

#include "data/TableReader.h"

bool PlayerLevelConfig::FromJson(const nlohmann::json& document, const std::string& file,
                                 PlayerLevelConfig& out, std::string& error) {
    TableReader reader(file, "PlayerLevelConfig", "levelDatas", "level");
    return reader.ReadAll(document, out.levelDatas, error);
}
