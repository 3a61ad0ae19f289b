#pragma once
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "data/TableCheck.h"
#include "data/Tables.h"

namespace platform {
class Behaviour;
class Platform;
class SceneObject;
}  // namespace platform

// `garrison validate`: reads the whole of an asset folder with the game's own readers (the
// tables, the sprite library, the template and scene loader, the language reader) and lists
// every problem it finds, one line each: "<file>: <place>: <reason>". Start-up stops at the
// first broken thing; a designer fixing content wants the whole list at once, so every check
// here goes on past a problem, and a broken object in a template or scene is stubbed out and
// the file read again, to reach the problems behind it.
// The six tables it reads are held under their own names.
class ValidateContent : private Tables {
public:
    explicit ValidateContent(std::filesystem::path assetDir);
    ~ValidateContent();

    // Runs every check once; the problems in a stable order (empty: the content is sound).
    const std::vector<std::string>& Run();
    // One line for a clean run: what was read.
    std::string Summary() const;

    // The command: `validate [--assets DIR]`. Problems and the summary go to `out`; status 2
    // when there is any problem (or the arguments are wrong), 0 otherwise.
    static int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

private:
    struct Mapped {
        std::string pointer;       // JSON pointer of the object in its file
        std::string templatePath;  // set when the object is an instance of a template
    };
    struct FileWalk;  // the state of checking one template or scene file

    void CheckSettings();
    void LoadSprites();
    void LoadTables();
    void CheckPanels();
    void CheckObjectFiles();
    // Returns the set of "relative path|problem" keys found in a template, for instances to skip.
    const std::set<std::string>& CheckTemplateFile(const std::string& path);
    void CheckSceneFile(const std::string& name);
    // Builds a template or scene from its JSON, stubbing out what breaks and building again.
    void CheckObjectFile(const std::string& resourcePath, bool isScene, std::set<std::string>& keys);
    void MapObjects(const nlohmann::json& node, platform::SceneObject* object, const std::string& pointer,
                    FileWalk& walk);
    void CheckTree(platform::SceneObject& object, FileWalk& walk);
    void CheckBehaviour(platform::SceneObject& object, platform::Behaviour& behaviour,
                        std::vector<std::string>& found);
    void NoteKeyUse(const std::string& key, const std::string& where);
    void CheckLevels();
    void CheckLanguages();

    void Problem(const std::string& line) { problems.push_back(line); }
    std::string FileOf(const std::string& resourcePath) const;

    std::filesystem::path assetDir;
    std::unique_ptr<platform::Platform> platform;
    std::vector<std::string> problems;
    bool ran = false;

    bool tablesLoaded[6] = {};  // by start-up's order of the tables
    TableCheck::Files files;

    std::map<std::string, std::set<std::string>> templateKeys;  // checked templates
    std::set<std::string> templatesChecking;                    // against instance cycles
    std::map<std::string, bool> sceneHasBase;    // scenes that built, and whether they hold a base
    std::map<std::string, std::string> keyUses;  // language key -> first place naming it
    size_t templateFiles = 0, sceneFiles = 0, languageFiles = 0;
};
