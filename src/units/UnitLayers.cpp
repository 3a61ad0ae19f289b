/*
 * Fills a UnitLayers by asking the layer table for the number behind each StaticData name. The
 * result is a copy, so later table changes do not reach it.
 */
#include "units/UnitLayers.h"

#include "data/StaticData.h"
#include "platform/physics/PhysicsLayers.h"

UnitLayers UnitLayers::Of(const platform::PhysicsLayers& table) {
    UnitLayers l;
    l.player = table.LayerOf(StaticData::PLAYER);
    l.playerSoldier = table.LayerOf(StaticData::PLAYERSOLDIER);
    l.enemySoldier = table.LayerOf(StaticData::ENEMYSOLDIER);
    l.wall = table.LayerOf(StaticData::WALL);
    l.gold = table.LayerOf(StaticData::GOLD);
    l.gameWin = table.LayerOf(StaticData::GAMEWIN);
    return l;
}
