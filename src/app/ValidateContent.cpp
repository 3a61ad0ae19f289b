/*
 * Checks a whole asset folder without playing it and gathers one text line per problem. Run sets
 * up a platform, then goes through settings, sprites, tables, panels, object files, levels and
 * languages in that order, because later steps use what earlier ones left: which tables loaded,
 * which scenes hold a base, which text keys were named. Object files are really built by the
 * loader; a broken one is repaired in memory and built again, so that one fault does not hide the
 * next. The built objects are then checked, leaving out problems a template already reported.
 */
#include "app/ValidateContent.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>

#include "app/AppBehaviours.h"
#include "app/CommandLine.h"
#include "data/GameTools.h"
#include "data/StaticData.h"
#include "data/TableReader.h"
#include "data/TextNode.h"
#include "data/TextNode_2.h"
#include "data/UI_Config.h"
#include "data/UserData.h"
#include "economy/MM_CreateSoldier.h"
#include "economy/MM_SoldierPosItem.h"
#include "economy/MM_SoldierPos_Manager.h"
#include "economy/MM_UpgradeSoldier.h"
#include "game/MM_LevelManager.h"
#include "game/MM_SceneTra.h"
#include "platform/core/ObjectLoader.h"
#include "platform/core/Platform.h"
#include "platform/core/SceneObject.h"
#include "render/SpriteLibrary.h"
#include "strikes/MM_SupportWeapon.h"
#include "ui/UIManager.h"
#include "ui/UI_Loading.h"
#include "units/MM_Soldier.h"
#include "units/MM_Weapon.h"

namespace fs = std::filesystem;
using platform::SceneObject;

namespace {

constexpr int kLanguageCount = 7;
// Keys the code asks for by name (the loading tips are counted by the loading panel's infoSum).
const char* const kCodeKeys[] = {"txt_level"};
// A file that keeps breaking after this many stubs is reported no further.
constexpr int kMaxRepairs = 64;

// The key is a pointer to a member, such as &SoldierData::id, so one search serves records of
// different types. An empty table finds nothing.
template <class Record, class Key>
bool Has(const std::vector<Record>& records, Key key, int value) {
    for (const Record& r : records)
        if (r.*key == value) return true;
    return false;
}

std::string Sizes(std::initializer_list<std::pair<const char*, size_t>> arrays) {
    std::string text;
    for (const auto& [name, size] : arrays)
        text += (text.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(size);
    return text;
}

bool SameSize(std::initializer_list<std::pair<const char*, size_t>> arrays) {
    for (const auto& a : arrays)
        if (a.second != arrays.begin()->second) return false;
    return true;
}

// The per-level arrays of a level item: one entry each per level, and at least one level.
void CheckLevelArrays(const char* type, std::initializer_list<std::pair<const char*, size_t>> arrays,
                      std::vector<std::string>& found) {
    if (!SameSize(arrays))
        found.push_back(std::string(type) + ": the per-level arrays differ in length (" + Sizes(arrays) +
                        ")");
    else if (arrays.begin()->second == 0)
        found.push_back(std::string(type) + ": no levels (" + Sizes(arrays) + ")");
}

// A level item's schedule: it is raised one level at a time, so no level may open before the
// one below it, and a level that opens past the campaign's last level or its last commander
// level is never offered. A limit of 0 (its table did not load) is not checked.
void CheckSchedule(const char* type, const std::vector<int>& gameLevels, const std::vector<int>& playerLevels,
                   int lastLevel, int lastCommander, std::vector<std::string>& found) {
    const struct {
        const std::vector<int>& values;
        const char* what;
        int last;
    } columns[] = {{gameLevels, "campaign level", lastLevel}, {playerLevels, "commander level", lastCommander}};
    for (const auto& col : columns)
        for (size_t i = 0; i < col.values.size(); ++i) {
            const std::string at = std::string(type) + ": level " + std::to_string(i) + " opens at " + col.what +
                                   " " + std::to_string(col.values[i]);
            // Equal values are allowed. With 1, 4, 3 the entry at index 2 is reported: it opens at
            // 3, before level 1, which opens at 4.
            if (i > 0 && col.values[i] < col.values[i - 1])
                found.push_back(at + ", before level " + std::to_string(i - 1) + " (" +
                                std::to_string(col.values[i - 1]) + ")");
            if (col.last > 0 && col.values[i] > col.last)
                found.push_back(at + ", past the last one (" + std::to_string(col.last) + "): it is never offered");
        }
}

// Names from below `ancestor` down to `object`. Built objects hang under nothing or under the
// engine's template holder, which is no part of any file.
std::string PathBelow(const SceneObject* ancestor, const SceneObject* object, const SceneObject* holder) {
    // Walks from the object up and puts each name in front. For Icon under Zone under Base, the
    // path below Base is "Zone/Icon"; with no ancestor given it is "Base/Zone/Icon", and an object
    // that is itself the ancestor gives an empty path.
    std::string path;
    for (const SceneObject* o = object; o && o != ancestor && o != holder; o = o->Parent())
        path = path.empty() ? o->Name() : o->Name() + "/" + path;
    return path;
}

// The object a loader error points into, and what remains of the pointer below it.
struct Owner {
    nlohmann::json::json_pointer pointer;
    std::vector<std::string> rest;
};

// Splits a pointer at the last object it passes through. In a scene,
// /objects/2/children/0/components/1/speed gives the owner /objects/2/children/0 and the rest
// components, 1, speed.
Owner OwnerOf(const std::vector<std::string>& tokens, bool isScene) {
    size_t start = 0;
    // A scene is either an object with an "objects" list or a bare list, so its root takes two
    // tokens or one; a template is its own root and takes none.
    if (isScene) start = !tokens.empty() && tokens[0] == "objects" ? 2 : 1;
    for (size_t i = start; i + 1 < tokens.size(); ++i)
        if (tokens[i] == "children" && std::all_of(tokens[i + 1].begin(), tokens[i + 1].end(), ::isdigit))
            start = i + 2;
    Owner owner;
    for (size_t i = 0; i < std::min(start, tokens.size()); ++i) owner.pointer.push_back(tokens[i]);
    owner.rest.assign(tokens.begin() + static_cast<std::ptrdiff_t>(std::min(start, tokens.size())),
                      tokens.end());
    return owner;
}

// Takes the broken part out of a template or scene document so the loader can go on to what
// lies behind it: a bad field or key is dropped, a bad component removed, an object whose
// template does not load becomes an empty object of the same name. False when nothing could be
// taken out (a dangling reference names no place), so the caller stops.
bool Repair(nlohmann::json& document, const std::string& pointerText, bool isScene) {
    if (pointerText.empty() || pointerText[0] != '/') return false;
    nlohmann::json::json_pointer pointer;
    try {
        pointer = nlohmann::json::json_pointer(pointerText);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    std::vector<std::string> tokens;
    for (nlohmann::json::json_pointer p = pointer; !p.empty(); p.pop_back())
        tokens.insert(tokens.begin(), p.back());
    const Owner owner = OwnerOf(tokens, isScene);
    // Must come before the indexing below, which would add a missing place to the document instead
    // of failing.
    if (!document.contains(owner.pointer)) return false;
    nlohmann::json& object = document[owner.pointer];
    auto stub = [&](bool keepChildren) {
        // The name is kept, because paths in problem lines are made of names; without a usable one
        // it becomes "?".
        nlohmann::json replacement = {
            {"name", object.is_object() && object.contains("name") && object["name"].is_string()
                         ? object["name"]
                         : nlohmann::json("?")}};
        if (keepChildren && object.is_object() && object.contains("children") &&
            object["children"].is_array())
            replacement["children"] = object["children"];
        // An object that is already a stub does not change, and the false this gives ends the
        // caller's loop instead of reporting the same fault over again.
        const bool changed = replacement != object;
        object = std::move(replacement);
        return changed;
    };
    const std::vector<std::string>& rest = owner.rest;
    // The fault is the object as a whole, so nothing inside it can be singled out and its children
    // go too.
    if (!object.is_object() || rest.empty()) return stub(false);
    const std::string& key = rest[0];
    // An object without its template loses its components and overrides, but the children written
    // in this file are kept, so the next build still reaches them.
    if (key == "template") return stub(true);
    if (key == "components" && rest.size() >= 2 && object["components"].is_array()) {
        nlohmann::json& list = object["components"];
        size_t index = 0;
        try {
            index = std::stoul(rest[1]);
        } catch (const std::exception&) {
            return false;
        }
        if (index >= list.size()) return false;
        nlohmann::json& component = list[index];
        // The whole component goes when the pointer names it, its type or class, or a field that
        // is not there to remove. /components/1/speed with a speed present takes out just that
        // field.
        if (rest.size() == 2 || rest[2] == "type" || rest[2] == "class" || !component.is_object() ||
            !component.contains(rest[2])) {
            list.erase(index);
            return true;
        }
        component.erase(rest[2]);
        return true;
    }
    if (key == "overrides" && rest.size() >= 2 && object["overrides"].is_object() &&
        object["overrides"].contains(rest[1])) {
        object["overrides"].erase(rest[1]);
        return true;
    }
    if (key == "name") {
        object["name"] = "?";
        return true;
    }
    // A key that is not there, such as a missing one the loader asked for, leaves nothing to
    // erase, and the caller gives up on the file.
    if (!object.contains(key)) return false;
    object.erase(key);
    return true;
}

}  // namespace

// What is known of one file while its objects are checked. The mapped objects are plain pointers
// into the scene, so a walk is of use only until CheckObjectFile destroys the roots.
struct ValidateContent::FileWalk {
    std::string file;  // the file as problem lines name it
    std::map<const SceneObject*, Mapped> mapped;
    std::set<std::string>* keys = nullptr;  // "relative path|problem" found in this file
    SceneObject* fileRoot = nullptr;        // templates: the root, for relative paths
};

ValidateContent::ValidateContent(fs::path dir) : assetDir(std::move(dir)) {}

ValidateContent::~ValidateContent() = default;

// An unresolved path still gives a name for the problem line: the asset folder joined with the
// resource path. Needs the platform, so it can be used only once Run has made it.
std::string ValidateContent::FileOf(const std::string& resourcePath) const {
    const auto file = platform->Resources().Resolve(resourcePath);
    return file ? file->string() : (assetDir / resourcePath).string();
}

// A second call returns the problems of the first without checking again, so the counters in
// Summary are not doubled. The reference lives as long as this object.
const std::vector<std::string>& ValidateContent::Run() {
    if (ran) return problems;
    ran = true;
    std::error_code ec;
    if (!fs::is_directory(assetDir, ec)) {
        Problem(assetDir.string() + ": the asset folder is missing");
        return problems;
    }
    platform::Platform::Options options;
    options.assetRoot = assetDir;
    platform = std::make_unique<platform::Platform>(options);
    RegisterAppBehaviours();
    try {
        CheckSettings();
        LoadSprites();
        LoadTables();
        CheckPanels();
        // Must run before CheckLevels, which asks sceneHasBase and the loaded templates, and
        // before CheckLanguages, which goes through the text keys noted on the way.
        CheckObjectFiles();
        CheckLevels();
        CheckLanguages();
    } catch (const nlohmann::json::exception& e) {
        // Every reader gives its own line; this is the backstop for one that missed a case.
        Problem(assetDir.string() + ": broken content: " + platform::PlatformResources::JsonReason(e));
    }
    UI_Config::langtxt.clear();
    return problems;
}

// The table count is fixed text, so this holds only after a Run without problems, the one case in
// which RunCommand prints it.
std::string ValidateContent::Summary() const {
    return "content OK: " + assetDir.string() + ": 6 tables, " + std::to_string(templateFiles) +
           " templates, " + std::to_string(sceneFiles) + " scenes, " + std::to_string(languageFiles) +
           " languages, " + std::to_string(levels.levels.size()) + " levels";
}

void ValidateContent::CheckSettings() {
    std::string error;
    if (!platform->LoadProjectSettings(error)) return Problem(error);
    // The layers the game gives its objects and projectiles by name.
    for (const std::string* name :
         {&StaticData::GOLD, &StaticData::PLANE, &StaticData::WALL, &StaticData::PLAYER,
          &StaticData::PLAYERSOLDIER, &StaticData::PLAYERBULLET, &StaticData::ENEMY,
          &StaticData::ENEMYSOLDIER, &StaticData::ENEMYBULLET, &StaticData::GAMEWIN})
        if (platform->Layers().LayerOf(*name) < 0)
            Problem(FileOf("Settings/Project") + ": /layers: no layer \"" + *name +
                    "\", which the game puts objects on");
}

// Each sprite file on its own, so one broken file hides none of the others.
void ValidateContent::LoadSprites() {
    auto sprites = std::make_shared<platform::SpriteLibrary>();
    std::vector<fs::path> paths;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(assetDir / "Sprites", ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") paths.push_back(entry.path());
    if (ec) Problem((assetDir / "Sprites").string() + ": the sprite folder is missing");
    // A directory is listed in no set order; sorting gives the same order of problem lines on
    // every machine.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        std::string error;
        const auto definition = platform->Resources().ReadJson("Sprites/" + path.filename().string(), error);
        if (!definition || !sprites->Add(path.stem().string(), *definition, path.string(), error))
            Problem(error);
    }
    // The lambda holds a shared pointer to the library, which keeps it alive after this method has
    // returned.
    platform->Resources().SetSpriteCheck(
        [sprites](const std::string& name) { return sprites->HasSprite(name); });
}

void ValidateContent::LoadTables() {
    std::string error;
    size_t slot = 0;
    // Every table is read, whatever the one before it did: each broken one gets its line.
    ForEach([&](const std::string& path, auto& table) {
        // slot follows the order in which ForEach hands out the tables. Other methods use the same
        // numbers: 0 levels, 1 enemies, 2 weapons, 4 soldiers, 5 commander levels.
        tablesLoaded[slot] = GameTools::readJson(path, table, error);
        if (!tablesLoaded[slot++]) Problem(error);
        return true;
    });
    files = FilesOf([this](const std::string& path) { return FileOf(path); });
    // With a table missing every id into it would dangle: its own line says enough.
    if (std::all_of(std::begin(tablesLoaded), std::end(tablesLoaded), [](bool b) { return b; }))
        for (const std::string& line :
             TableCheck::ReferenceProblems(levels, enemies, weapons, bullets, soldiers, playerLevels, files))
            Problem(line);
    // Runs even when a table is missing: a path in a record is looked up among the resources, not
    // in another table.
    for (const std::string& line : TableCheck::PathProblems(enemies, weapons, bullets, soldiers, playerLevels,
                                                            files, platform->Resources()))
        Problem(line);
}

void ValidateContent::CheckPanels() {
    for (UIID id : UIManager::RequiredPanels()) {
        const std::string path = UIManager::PrefabPath(id);
        if (!platform->Resources().Resolve(path))
            Problem((assetDir / path).string() + ".json: panel template missing (the game opens this panel)");
    }
}

void ValidateContent::CheckObjectFiles() {
    std::vector<std::string> prefabs, scenes;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(assetDir, ec);
         !ec && it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        fs::path rel = it->path().lexically_relative(assetDir);
        // The path takes the form the resources are asked by: Prefabs/UI/Shop.json under the asset
        // folder becomes Prefabs/UI/Shop.
        const std::string path = rel.replace_extension().generic_string();
        // Only files directly in Scenes count as scenes: 7 is the length of "Scenes/", so a
        // further slash after it means a subfolder. Prefabs are taken at any depth.
        if (path.rfind("Prefabs/", 0) == 0)
            prefabs.push_back(path);
        else if (path.rfind("Scenes/", 0) == 0 && path.find('/', 7) == std::string::npos)
            scenes.push_back(path.substr(7));
    }
    std::sort(prefabs.begin(), prefabs.end());
    std::sort(scenes.begin(), scenes.end());
    for (const std::string& path : prefabs) CheckTemplateFile(path);
    for (const std::string& name : scenes) CheckSceneFile(name);
}

// Checks a template once and returns the keys of its problems, which its instances are compared
// with. It calls itself through CheckObjectFile and MapObjects for a template inside a template,
// so the inner one is finished first.
const std::set<std::string>& ValidateContent::CheckTemplateFile(const std::string& path) {
    static const std::set<std::string> none;
    if (auto it = templateKeys.find(path); it != templateKeys.end()) return it->second;
    // A template that holds itself is the loader's to report; its instances are skipped here.
    if (!templatesChecking.insert(path).second) return none;
    std::set<std::string> keys;
    if (platform->Resources().Resolve(path)) {
        ++templateFiles;
        CheckObjectFile(path, false, keys);
    }
    templatesChecking.erase(path);
    return templateKeys[path] = std::move(keys);
}

void ValidateContent::CheckSceneFile(const std::string& name) {
    ++sceneFiles;
    std::set<std::string> keys;
    CheckObjectFile("Scenes/" + name, true, keys);
}

// Builds one file into the scene, repairing a copy until it loads, then pairs the built objects
// with their JSON nodes, checks them and destroys them. keys receives the problems by path and
// text.
void ValidateContent::CheckObjectFile(const std::string& resourcePath, bool isScene,
                                      std::set<std::string>& keys) {
    platform::PlatformResources& resources = platform->Resources();
    platform::PlatformScene& scene = platform->Scene();
    std::string error;
    std::optional<nlohmann::json> document = resources.ReadJson(resourcePath, error);
    if (!document) return Problem(error);
    const std::string file = FileOf(resourcePath);

    std::vector<SceneObject*> roots;
    bool built = false;
    // Each failed build gives one problem line and one repair. The changes are made to the
    // document in memory, never to the file.
    for (int attempt = 0; attempt <= kMaxRepairs && !built; ++attempt) {
        platform::ObjectLoader loader(scene, resources, file);
        error.clear();
        if (isScene) {
            built = loader.BuildScene(*document, roots, error);
        } else if (SceneObject* root = loader.BuildTemplate(*document, error)) {
            roots = {root};
            built = true;
        }
        if (built) break;
        // "<file>: <pointer>: <reason>"; anything else (bad syntax) has no place to stub out.
        std::string pointer, reason = error;
        // An error "a.json: /components/1/speed: not a number" is cut into the pointer
        // /components/1/speed and the reason "not a number". An error without these parts leaves
        // the pointer empty, and Repair then ends the attempts.
        if (error.rfind(file + ": ", 0) == 0) {
            const std::string rest = error.substr(file.size() + 2);
            const size_t colon = rest.find(": ");
            if (colon != std::string::npos) {
                pointer = rest.substr(0, colon);
                reason = rest.substr(colon + 2);
            }
        }
        // A template that does not load has its own line; an instance of it (or a field naming
        // it) just says so instead of repeating that line.
        if (!pointer.empty() && pointer[0] == '/') {
            nlohmann::json::json_pointer at;
            try {
                at = nlohmann::json::json_pointer(pointer);
            } catch (const nlohmann::json::exception&) {
            }
            const std::string named = !at.empty() && document->contains(at) && (*document)[at].is_string()
                                          ? (*document)[at].get<std::string>()
                                          : std::string();
            // Nine is the length of "/template"; the pointer must be longer, so this is a template
            // key below the root.
            const bool templateKey =
                pointer.size() > 9 && pointer.compare(pointer.size() - 9, 9, "/template") == 0;
            const auto target = named.empty() ? std::nullopt : resources.Resolve(named);
            // The reason then starts with the template's own file, which means the fault lies
            // there and not in this file.
            if (target && named.rfind("Prefabs/", 0) == 0 && reason.rfind(target->string() + ": ", 0) == 0)
                error = file + ": " + pointer + ": template \"" + named +
                        "\" does not load (its own line says why)";
            else if (!named.empty() && !target &&
                     (templateKey || reason.find(": missing") != std::string::npos))
                error = file + ": " + pointer + ": template \"" + named + "\" does not exist";
        }
        // The line is written before the repair, so a fault that cannot be taken out is still
        // reported, and the file's objects are then left unchecked.
        Problem(error);
        if (!Repair(*document, pointer, isScene)) return;
    }
    if (!built) return;

    FileWalk walk;
    walk.file = file;
    walk.keys = &keys;
    const nlohmann::json& list = isScene && document->is_object() ? (*document)["objects"] : *document;
    if (isScene) {
        // Roots and nodes are paired by index. Repair puts stubs in place of root objects and does
        // not remove them, so the indexes still agree.
        for (size_t i = 0; i < roots.size() && i < list.size(); ++i)
            MapObjects(list[i], roots[i], (document->is_object() ? "/objects/" : "/") + std::to_string(i),
                       walk);
    } else {
        walk.fileRoot = roots[0];
        MapObjects(*document, roots[0], "", walk);
    }
    bool hasBase = false;
    for (SceneObject* root : roots) {
        CheckTree(*root, walk);
        hasBase = hasBase || root->GetInChildren<MM_SceneTra>(true) != nullptr;
    }
    // Whether any root holds an MM_SceneTra is kept under the scene's bare name, "GameScene_3" for
    // Scenes/GameScene_3, as CheckLevels looks it up.
    if (isScene) sceneHasBase[resourcePath.substr(7)] = hasBase;
    // Last, because the walk points at these objects; without it they would still be in the scene
    // when the next file is built.
    for (SceneObject* root : roots) scene.Destroy(root);
}

// Records for each object written in the file where it stands and which template it was made from.
// Objects that came out of a template's inside get no entry, which is how CheckTree tells the two
// apart.
void ValidateContent::MapObjects(const nlohmann::json& node, SceneObject* object, const std::string& pointer,
                                 FileWalk& walk) {
    if (!object || !node.is_object()) return;
    Mapped& m = walk.mapped[object];
    m.pointer = pointer;
    if (node.contains("template") && node["template"].is_string()) {
        m.templatePath = node["template"].get<std::string>();
        CheckTemplateFile(m.templatePath);  // first, so its problems are known when the instance is checked
    }
    if (!node.contains("children") || !node["children"].is_array()) return;
    const nlohmann::json& children = node["children"];
    const std::vector<SceneObject*>& built = object->Children();
    // Fewer built children than written ones cannot be paired, so those below get no entry and
    // count to the nearest mapped object above.
    if (built.size() < children.size()) return;
    // An instance's own children come first, the file's children after them.
    const size_t offset = built.size() - children.size();
    // With five built children and two in the file the offset is 3: the file's child 0 is built
    // child 3, while 0 to 2 came with the template.
    for (size_t i = 0; i < children.size(); ++i)
        MapObjects(children[i], built[offset + i], pointer + "/children/" + std::to_string(i), walk);
}

void ValidateContent::CheckTree(SceneObject& object, FileWalk& walk) {
    // The nearest object written in this file, and whether that one is an instance of a template.
    const SceneObject* anchor = &object;
    while (anchor && !walk.mapped.count(anchor)) anchor = anchor->Parent();
    const Mapped* mapped = anchor ? &walk.mapped.at(anchor) : nullptr;
    const SceneObject* holder = platform->Scene().TemplateHolder();
    // Path from the anchor down, empty for the anchor itself. For an instance it is the path
    // inside its template, which makes it comparable with that template's keys.
    const std::string below = PathBelow(anchor, &object, holder);
    const std::string where = mapped ? (mapped->pointer.empty() ? "/" : mapped->pointer) : "/";
    const std::string objectText = PathBelow(nullptr, &object, holder);

    for (const auto& behaviour : object.Behaviours()) {
        std::vector<std::string> found;
        CheckBehaviour(object, *behaviour, found);
        // The object's name serves as the text key here, so it is noted as one that each language
        // must have.
        if (dynamic_cast<TextNode*>(behaviour.get()) || dynamic_cast<TextNode_2*>(behaviour.get()))
            NoteKeyUse(object.Name(), walk.file + " at " + where + " (object \"" + objectText + "\")");
        // An infoSum of 3 asks for txt_loading_info_0 to txt_loading_info_2.
        if (const auto* loading = dynamic_cast<UI_Loading*>(behaviour.get()))
            for (int i = 0; i < loading->infoSum; ++i)
                NoteKeyUse("txt_loading_info_" + std::to_string(i),
                           walk.file + " at " + where + " (the loading tips, infoSum " +
                               std::to_string(loading->infoSum) + ")");
        for (const std::string& what : found) {
            // Problem lines show the path from the top, but the stored key starts below the
            // template's root, because an instance may give that root another name.
            const std::string fromRoot =
                walk.fileRoot ? PathBelow(walk.fileRoot, &object, holder) : objectText;
            // Stored before the inherited ones are skipped, so that instances of this file know
            // those problems as well.
            walk.keys->insert(fromRoot + "|" + what);
            // Inherited unchanged from a template: that template's own line covers it.
            if (mapped && !mapped->templatePath.empty()) {
                // A problem stored for Icon in the template matches the same text on Icon inside
                // the instance. An override that changes the text no longer matches and is
                // reported here.
                const auto it = templateKeys.find(mapped->templatePath);
                if (it != templateKeys.end() && it->second.count(below + "|" + what)) continue;
            }
            Problem(walk.file + ": " + where + ": object \"" + objectText + "\": " + what);
        }
    }
    for (SceneObject* child : object.Children()) CheckTree(*child, walk);
}

// Adds the problems of one component to found, as text without a place; CheckTree adds file,
// pointer and path. A component of another type passes without a test.
void ValidateContent::CheckBehaviour(SceneObject& object, platform::Behaviour& behaviour,
                                     std::vector<std::string>& found) {
    // Ids are compared only with a table that loaded; otherwise each id would be reported as
    // unknown.
    const bool haveSoldiers = tablesLoaded[4], haveWeapons = tablesLoaded[2];
    const int lastLevel = tablesLoaded[0] ? static_cast<int>(levels.levels.size()) : 0;
    const int lastCommander = tablesLoaded[5] ? static_cast<int>(playerLevels.levelDatas.size()) : 0;
    if (auto* c = dynamic_cast<MM_CreateSoldier*>(&behaviour)) {
        CheckLevelArrays("MM_CreateSoldier",
                         {{"unlockLevels", c->unlockLevels.size()},
                          {"unlockPlayerLevels", c->unlockPlayerLevels.size()},
                          {"unlockGolds", c->unlockGolds.size()},
                          {"createSoldierIDs", c->createSoldierIDs.size()},
                          {"m_UnlockCollider_Objs", c->m_UnlockCollider_Objs.size()},
                          {"m_Create_Objs", c->m_Create_Objs.size()}},
                         found);
        CheckSchedule("MM_CreateSoldier", c->unlockLevels, c->unlockPlayerLevels, lastLevel, lastCommander, found);
        for (size_t i = 0; haveSoldiers && i < c->createSoldierIDs.size(); ++i)
            if (!Has(soldiers.soldiers, &SoldierData::id, c->createSoldierIDs[i]))
                found.push_back("MM_CreateSoldier: createSoldierIDs entry " + std::to_string(i) + " (" +
                                std::to_string(c->createSoldierIDs[i]) + ") is not an id of SoldierConfig");
    } else if (auto* u = dynamic_cast<MM_UpgradeSoldier*>(&behaviour)) {
        CheckLevelArrays("MM_UpgradeSoldier",
                         {{"unlockLevels", u->unlockLevels.size()},
                          {"unlockPlayerLevels", u->unlockPlayerLevels.size()},
                          {"unlockGolds", u->unlockGolds.size()},
                          {"m_UnlockCollider_Objs", u->m_UnlockCollider_Objs.size()},
                          {"m_Upgrade_Objs", u->m_Upgrade_Objs.size()}},
                         found);
        CheckSchedule("MM_UpgradeSoldier", u->unlockLevels, u->unlockPlayerLevels, lastLevel, lastCommander, found);
    } else if (auto* s = dynamic_cast<MM_SupportWeapon*>(&behaviour)) {
        CheckLevelArrays("MM_SupportWeapon",
                         {{"unlockLevels", s->unlockLevels.size()},
                          {"unlockPlayerLevels", s->unlockPlayerLevels.size()},
                          {"unlockGolds", s->unlockGolds.size()},
                          {"m_UnlockCollider_Objs", s->m_UnlockCollider_Objs.size()}},
                         found);
        CheckSchedule("MM_SupportWeapon", s->unlockLevels, s->unlockPlayerLevels, lastLevel, lastCommander, found);
        // Weapon levels run from 0 (before the first purchase) to the number of pay zones.
        const size_t levelsOwned = s->unlockLevels.size() + 1;
        // Three pay zones make four weapon levels, 0 to 3, so both arrays need four entries.
        if (s->m_Weapon_Prefabs.size() != levelsOwned || s->attackNums.size() != levelsOwned)
            found.push_back(
                "MM_SupportWeapon: m_Weapon_Prefabs and attackNums need one entry per weapon level, " +
                std::to_string(levelsOwned) + " (" +
                Sizes({{"m_Weapon_Prefabs", s->m_Weapon_Prefabs.size()},
                       {"attackNums", s->attackNums.size()},
                       {"unlockLevels", s->unlockLevels.size()}}) +
                ")");
    } else if (auto* m = dynamic_cast<MM_SoldierPos_Manager*>(&behaviour)) {
        CheckLevelArrays("MM_SoldierPos_Manager",
                         {{"unlockPosTraList", m->unlockPosTraList.size()},
                          {"unlockGameLevelList", m->unlockGameLevelList.size()},
                          {"unlockPlayerLevelList", m->unlockPlayerLevelList.size()}},
                         found);
        CheckSchedule("MM_SoldierPos_Manager", m->unlockGameLevelList, m->unlockPlayerLevelList, lastLevel,
                      lastCommander, found);
        // Kept over all tiers, so a position offered twice is found even when the two are in
        // different tiers.
        std::set<int> offered;
        for (size_t tier = 0; tier < m->unlockPosTraList.size(); ++tier) {
            std::vector<int> numbers;
            std::string error;
            if (!ParseSoldierPosTier(m->unlockPosTraList[tier], numbers, error)) {
                found.push_back("MM_SoldierPos_Manager: unlockPosTraList " + std::to_string(tier) + ": " +
                                error);
                continue;
            }
            const std::vector<SceneObject*>& children = object.Children();
            for (int n : numbers) {
                const std::string at = "MM_SoldierPos_Manager: unlockPosTraList " + std::to_string(tier) +
                                       " \"" + m->unlockPosTraList[tier] + "\": position " +
                                       std::to_string(n);
                // The position is an index into the manager's children. The sign is tested before
                // the cast to an unsigned type, and the range before the tests that read that
                // child.
                if (n < 0 || static_cast<size_t>(n) >= children.size())
                    found.push_back(at + " does not exist (the manager has " +
                                    std::to_string(children.size()) + " children)");
                else if (!children[static_cast<size_t>(n)]->Get<MM_SoldierPosItem>())
                    found.push_back(at + " (\"" + children[static_cast<size_t>(n)]->Name() +
                                    "\") carries no MM_SoldierPosItem");
                else if (!offered.insert(n).second)
                    found.push_back(at + " is offered by an earlier tier too");
            }
        }
    } else if (auto* w = dynamic_cast<MM_Weapon*>(&behaviour)) {
        if (haveWeapons && !Has(weapons.weapons, &WeaponData::id, w->weaponID))
            found.push_back("MM_Weapon: weaponID " + std::to_string(w->weaponID) +
                            " is not an id of WeaponConfig");
    } else if (auto* unit = dynamic_cast<MM_Soldier*>(&behaviour)) {
        // 0: the kind is given when the unit is made (player soldiers).
        if (haveSoldiers && unit->soldierID != 0 &&
            !Has(soldiers.soldiers, &SoldierData::id, unit->soldierID))
            found.push_back(behaviour.Type().name + ": soldierID " + std::to_string(unit->soldierID) +
                            " is not an id of SoldierConfig");
    }
}

// Keys gather here while the object files are checked; CheckLanguages then looks up each one per
// language and names the place.
void ValidateContent::NoteKeyUse(const std::string& key, const std::string& where) {
    keyUses.emplace(key, where);
}

// The chain of levels a player walks through: every number from 1 to the count has its record,
// its scene and its bases; past the last record the game replays drawn table levels.
void ValidateContent::CheckLevels() {
    if (tablesLoaded[0]) {
        const int count = static_cast<int>(levels.levels.size());
        std::map<int, size_t> first;
        for (size_t i = 0; i < levels.levels.size(); ++i) {
            const LevelData& l = levels.levels[i];
            const std::string idText = "level " + std::to_string(l.level);
            auto fail = [&](const char* field, const std::string& reason) {
                Problem(
                    TableReader::RecordError(files.level, "LevelConfig", "levels", i, idText, field, reason));
            };
            // With level 5 in records 4 and 9, record 9 is reported and skipped, so its scene is
            // not checked.
            if (!first.emplace(l.level, i).second) {
                fail("level", "level " + std::to_string(l.level) + " is there twice: record " +
                                  std::to_string(first[l.level]) + " is the one played");
                continue;
            }
            if (l.level < 1 || l.level > count)
                fail("level", "level " + std::to_string(l.level) +
                                  " is never played: the campaign plays levels 1 to " +
                                  std::to_string(count));
            // A drawn scene can be any number from startLoadID to loadSum, so each of them must
            // exist, and sceneID is not looked at.
            if (l.sceneType != 0) {
                for (int n = StaticData::startLoadID; n <= StaticData::loadSum; ++n) {
                    const std::string name = "GameScene_" + std::to_string(n);
                    if (!platform->Resources().Resolve("Scenes/" + name))
                        fail("sceneType", "the level plays in a drawn scene, and the draw can give " + name +
                                              ", which does not exist");
                }
                continue;
            }
            const std::string name = "GameScene_" + std::to_string(l.sceneID);
            // A scene that exists but could not be built has no entry here; its own line was
            // written, so no missing base is claimed.
            const auto scene = sceneHasBase.find(name);
            if (!platform->Resources().Resolve("Scenes/" + name))
                fail("sceneID", "field \"sceneID\" " + std::to_string(l.sceneID) +
                                    " names no scene: Scenes/" + name + ".json does not exist");
            else if (scene != sceneHasBase.end() && !scene->second)
                fail("sceneID", "scene " + name + " has no base (no MM_SceneTra)");
        }
        // With records for levels 1, 2 and 4 the count is 3: level 4 was reported above as out of
        // range, and here level 3 is missing, so play stops after level 2.
        for (int n = 1; n <= count; ++n)
            if (!first.count(n))
                Problem(files.level + ": /levels: LevelConfig has no level " + std::to_string(n) +
                        ": the campaign stops after level " + std::to_string(n - 1));
        if (count > 0 && (StaticData::startRandomLevel < 1 || StaticData::startRandomLevel > count))
            Problem(files.level + ": /levels: past the last level the game replays levels " +
                    std::to_string(StaticData::startRandomLevel) + " to " + std::to_string(count) +
                    ", and there is no level " + std::to_string(StaticData::startRandomLevel));
    }
    if (tablesLoaded[5]) {
        const int count = static_cast<int>(playerLevels.levelDatas.size());
        std::set<int> seen;
        // A repeated commander level leaves a gap: levels 1, 2, 2 make a count of 3 with no level
        // 3, which is reported as a stop at level 2.
        for (const PlayerLevelData& p : playerLevels.levelDatas) seen.insert(p.level);
        for (int n = 1; n <= count; ++n)
            if (!seen.count(n))
                Problem(files.playerLevel + ": /levelDatas: PlayerLevelConfig has no commander level " +
                        std::to_string(n) + ": the commander stops at level " + std::to_string(n - 1));
    }
    // An enemy base must be a level object, or the level it is fought in never ends.
    if (tablesLoaded[1]) {
        for (size_t i = 0; i < enemies.enemies.size(); ++i) {
            const EnemyData& e = enemies.enemies[i];
            // Finds templates the object check has loaded. One that is not there gives null and is
            // passed over; this loop adds no line for it.
            const platform::Template* t = platform->Resources().FindLoadedTemplate(e.prefab);
            if (t && !t->Root()->Get<MM_LevelManager>())
                Problem(TableReader::RecordError(
                    files.enemy, "EnemyConfig", "enemies", i, "id " + std::to_string(e.id), "prefab",
                    "template \"" + e.prefab + "\" is no enemy base: it has no MM_LevelManager"));
        }
    }
}

// Every key the content names, in each of the seven languages, read by the game's own reader.
void ValidateContent::CheckLanguages() {
    for (const char* key : kCodeKeys) NoteKeyUse(key, "the game's code");
    for (int lang = 0; lang < kLanguageCount; ++lang) {
        const std::string resource = UI_Config::LangResource(lang);
        std::string error;
        // A file that cannot be read gets its one line and is not counted, and no missing keys are
        // listed for it.
        if (!GameTools::readTxt(resource, error)) {
            Problem(error);
            continue;
        }
        ++languageFiles;
        // Without this, a key left from the language before would hide that it is missing in this
        // one.
        UI_Config::langtxt.clear();
        // LoadLang takes no language and works from the current setting, so SetLang must come
        // first.
        UserData::SetLang(lang);
        UI_Config::LoadLang();
        const std::string file = FileOf(resource);
        for (const auto& [key, where] : keyUses)
            if (!UI_Config::langtxt.count(key))
                Problem(file + ": " + key + ": no text for this key, named by " + where);
    }
}

int ValidateContent::RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App cli{"Checks every table, template, scene, sprite and language file of an asset folder.",
                 "garrison validate"};
    std::string assets;
    cli.add_option("--assets", assets, "the asset folder (default: the assets beside the binary)");
    // CLI11 takes a vector of arguments in reverse order, the first one at its end.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // A request for help is thrown as a ParseError as well, with exit code 0; every real error
        // becomes 2.
        return cli.exit(e, out, err) == 0 ? 0 : 2;
    }
    if (assets.empty()) assets = DefaultAssetDir();
    ValidateContent validate(assets);
    const std::vector<std::string>& found = validate.Run();
    for (const std::string& line : found) out << line << '\n';
    // The problem lines go to out and the count to err, so the list can be piped on alone. Status
    // 2 is shared with wrong arguments.
    if (!found.empty()) {
        err << "garrison validate: " << found.size() << (found.size() == 1 ? " problem\n" : " problems\n");
        return 2;
    }
    out << validate.Summary() << '\n';
    return 0;
}
