/*
 * Hands the parsed document to a TableReader set up for this table, which fills the vector.
 */
#include "data/BulletConfig.h"

#include "data/TableReader.h"

bool BulletConfig::FromJson(const nlohmann::json& document, const std::string& file, BulletConfig& out,
                            std::string& error) {
    TableReader reader(file, "BulletConfig", "bullets", "id");
    return reader.ReadAll(document, out.bullets, error);
}
