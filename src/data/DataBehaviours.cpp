/*
 * Registers four behaviour classes with the platform, each under a text equal to its class name,
 * which scene files must spell exactly.
 */
#include "data/DataBehaviours.h"

#include "data/ObjPool.h"
#include "data/TextNode.h"
#include "data/TextNode_2.h"
#include "data/UI_Config.h"

void RegisterDataBehaviours() {
    platform::BehaviourTypes::Register<UI_Config>("UI_Config");
    platform::BehaviourTypes::Register<TextNode>("TextNode");
    platform::BehaviourTypes::Register<TextNode_2>("TextNode_2");
    platform::BehaviourTypes::Register<ObjPool>("ObjPool");
}
